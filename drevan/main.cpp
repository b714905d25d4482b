// drevan: a flight along an endless random valley behind a craft that climbs and dives
// to pass the bars set across it, into a sunset.
#include "drevan.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>

int SDL_main(int, char **)
{
    srand(unsigned(time(nullptr)));  // a new valley and new bars every run
    SDL_Init(SDL_INIT_VIDEO);        // a failure here shows at the display mode
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    // The flight moves one row per shown frame: swap on the blank so that it flies at
    // the screen's rate.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    if (!SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        fprintf(stderr, "drevan: cannot set the 640x480 OpenGL display mode: %s\n", SDL_GetError());
        exit(3);
    }
    start();
    for (;;) {
        SDL_Event e;
        if (SDL_PollEvent(&e) && e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)
            return 0;  // Escape only; one event a frame, the rest dropped
        frame();
        if (n <= 10)
            continue;  // the first ten frames are drawn but never shown
        SDL_GL_SwapBuffers();
        SDL_Delay(4);
    }
}
