// pellam: the ray-cast room, seen from a camera circling its middle.
#include "pellam.h"
#include <cmath>

const float m[64] = {  // the room, row-major; 1 and 2 the walls, 16 and 24 the pillars
    1, 2, 1, 2, 1, 2, 1, 2,
    2, 0, 0, 0, 0, 0, 0, 1,
    1, 0, 0, 0, 0, 0, 0, 2,
    2, 0, 0, 16, 0, 0, 0, 1,
    1, 0, 0, 0, 24, 0, 0, 2,
    2, 0, 0, 0, 0, 0, 0, 1,
    1, 0, 0, 0, 0, 0, 0, 2,
    1, 2, 1, 2, 1, 2, 1, 2,
};
const int B = 64;   // side of a map cell in map units
const int F2 = 90;  // field of view in degrees
const int F = 45;   // half of it

float rx, ry;  // unit direction of the current ray
float bx, by;  // the ray's sample point, relative to the camera
float s;       // half height of the current wall slice in pixels

static Uint32 colour(int v)
{
    switch (v) {
    case 1:  return 0x0000FF;
    case 2:  return 0x000FE0;
    case 16: return 0x00FF00;
    default: return 0xFF0000;  // 24
    }
}

void maze(Uint32 now)
{
    t = float(now / 20);  // one degree every 20 ms
    px = int(150 * std::sin(t * k) + 4 * B);
    py = int(150 * std::cos(t * k) + 4 * B);
    for (int j = 0; j < W * H / 2; j++)
        V[j] = 0x009900;  // ceiling
    for (int j = W * H / 2; j < W * H; j++)
        V[j] = 0x000063;  // floor
    for (int i = W - 1; i >= 0; i--) {
        float a = i * (float(F2) / W) - F + h[0];
        rx = float(std::sin(double(a) * k));
        ry = float(std::cos(double(a) * k));
        bx = rx;
        by = ry;
        do {
            bx += rx;
            by += ry;
            mx = int((px + bx) / B);
            my = int((py + by) / B);
            c = int(m[my * 8 + mx]);
        } while (c == 0);
        double d = std::sqrt(double(bx * bx + by * by));
        // i*F2/W is whole-number arithmetic here, so the correction steps every 7 or 8 columns.
        s = float(6000 / (std::cos((i * F2 / W - F) * k) * d));
        Uint32 col = colour(c);
        for (int y = int(240 - s); y < 240 + s; y++)  // s < 240 for this room: no clipping
            V[y * W + i] = col;
    }
    h[0] = t - 180;  // face the middle of the room next frame
}
