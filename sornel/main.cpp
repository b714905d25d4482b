// sornel: a lit chain of small prisms for 45 seconds, then a tumbling surface whose
// heights change on the drum's loud beats, with a tone and a noise drum.
#include "sornel.h"
#include <SDL.h>
#include <cstdio>
#include <cstdlib>

int SDL_main(int, char **)
{
    // Without an audio driver the show runs silent; the display mode starts the video on its own.
    SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO);
    // The window keeps the library's default depth buffer: it is cleared but never used.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);  // swap on the blank: the motion follows the clock, not the swap rate
    if (!SDL_SetVideoMode(500, 400, 32, SDL_OPENGL)) {
        fprintf(stderr, "sornel: cannot set the 500x400 OpenGL display mode: %s\n", SDL_GetError());
        exit(3);
    }

    SDL_AudioSpec a = {};
    a.freq = 22050;
    a.format = AUDIO_S16LSB;
    a.channels = 2;
    a.samples = 4096;
    a.callback = s;
    noise();  // the drum's noise hit
    setup();

    SDL_OpenAudio(&a, nullptr);  // without a sound card the show runs silent
    SDL_PauseAudio(0);
    ihm();  // the time is still 0: a flat map until the surface's first loud beat

    for (;;) {
        SDL_Event e;
        if (SDL_PollEvent(&e) && e.type == SDL_KEYDOWN) {  // one event a frame; the close request is ignored
            SDL_Quit();
            return 0;
        }
        o = SDL_GetTicks();
        draw();
        SDL_GL_SwapBuffers();
    }
}
