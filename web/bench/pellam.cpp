// pellam's heaviest frame: the ray-cast maze with its label.
#include "harness.h"
#include "pellam.h"

const char *what = "maze";
static Uint32 ms = 32000;  // the maze's clock

void setup()
{
    b = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    V = static_cast<Uint32 *>(b->pixels);
}

void frame()
{
    maze(ms);
    label("doom", 4, 0);
    ms += 16;
}
