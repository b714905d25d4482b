// pellam: the bat-and-ball court and the winding road.
#include "pellam.h"
#include <cmath>

void court_start()
{
    mx = 99;
    px = 20;
    py = 350;
}

bool court()
{
    for (int j = 0; j < W * H; j++)
        V[j] = 0;
    Q(px, 50, 150, 10, 0xFFFFFF);   // left bat
    Q(py, 50, 150, 580, 0xFFFFFF);  // right bat
    Q(my, 10, 10, mx, 0xFFFFFF);    // ball
    mx += ix;
    my += iy;
    // The ball bounces off fixed limits; the bats are no obstacle.
    if (mx > 579 || mx <= 60)
        ix = -ix;
    if (my > 469 || my <= 0)
        iy = -iy;
    px += 1;  // the bats slide past each other, one row per frame
    py -= 1;
    return px <= 329;
}

void road(Uint32 t1, Uint32 t2)
{
    ix = int(t1 * 1000);
    c = int((800000 - t2) / 10);  // falls by one every 10 ms: the dashes stream down
    for (int y = 0; y < 240; y++)  // green sky, darkening towards the horizon
        for (int i = 0; i < W; i++)
            V[y * W + i] = Uint32((256 - y) * 256);
    for (int y = 240; y < H; y++)  // yellow ground, brightening towards the viewer
        for (int i = 0; i < W; i++)
            V[y * W + i] = Uint32((y + 20) * 65792);
    for (int y = 240; y < H; y++) {
        double S = std::sin((ix * k + 70 * y) / 5000);
        py = int(S * 50 + 50 + (480 - y));
        px = int(S * 50 + 550 - (480 - y));
        int mid = (px + py) / 2;
        for (int i = py; i < px; i++)
            V[y * W + i] = mid <= i && i <= mid + 10 && ((c + y) & 16) ? 0xFFFFFF : 0x999999;
    }
}
