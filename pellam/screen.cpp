// pellam: the frame buffer, the globals the stages share and the rectangle fill.
#include "pellam.h"

const int W = 640, H = 480;
SDL_Surface *b;
Uint32 *V;
char sf[16];
Uint32 n;
const double k = 3.14 / 180;

int mx, my = 99;
int ix = 10, iy = 10;
int px, py;
int c;
float t;
float h[8] = {45};
float t0;

void Q(int top, int width, int height, int left, int colour)
{
    SDL_Rect r;
    r.x = Sint16(left);
    r.y = Sint16(top);
    r.w = Uint16(width);
    r.h = Uint16(height);
    SDL_FillRect(b, &r, Uint32(colour));
}
