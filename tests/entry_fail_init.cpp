// entry_fail_init: preloaded into a show, makes the library refuse to start.
#include <SDL.h>

extern "C" int SDL_Init(Uint32)
{
    SDL_SetError("no devices here");
    return -1;
}
