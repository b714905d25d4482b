// quintar's heaviest frame: the rotating zoom over the triangle texture.
#include "harness.h"
#include "quintar.h"

const char *what = "zoom";
static SDL_Surface *s;   // the screen stand-in
static int f;            // frame of the stage
static double ph, an;    // the stage's phase and angle
static float zd = 1;     // the zoom's direction

void setup()
{
    G = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    tables();
    texture();
    s = SDL_CreateRGBSurface(SDL_SWSURFACE, 400, 300, 32, 0xFF0000, 0xFF00, 0xFF, 0);
}

void frame()
{
    f = f % 500 + 1;
    draw(s, 1, f, 5, ph, an, zd);
}
