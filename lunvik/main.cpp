// lunvik: flat red figures and black cube groups over yellow, played from a job table on
// a frame clock that runs forwards and backwards, with a drifting drawbar-organ drone.
#include "jobs.h"
#include "organ.h"
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdio>
#include <cstdlib>

static double W = 640, H = 480;  // the window's size, which also gives the view's aspect
static SDL_AudioSpec as = {44100, AUDIO_S16LSB, 1, 0, 4096, 0, 0, aud, nullptr};  // the organ's output

int SDL_main(int, char **)
{
    SDL_Init(SDL_INIT_VIDEO);  // the audio open brings audio up itself
    // The timeline advances one unit per presented frame: swap on the blank, so it
    // plays at the screen's rate.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    if (!SDL_SetVideoMode(int(W), int(H), 32, SDL_OPENGL)) {
        fprintf(stderr, "lunvik: cannot set the 640x480 OpenGL display mode: %s\n", SDL_GetError());
        exit(3);
    }
    SDL_OpenAudio(&as, nullptr);  // without a device the show plays silent

    // The view goes onto the model-view matrix; the projection stays the identity, so
    // the figures at z = 0 lie on the near plane, about 2.76 by 2.07 units each way.
    gluPerspective(45, W / H, 5, 100);
    glTranslated(0, 0, -5);
    glClearColor(1, 1, 0, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SDL_PauseAudio(0);

    for (;;) {
        SDL_Event e;
        if (SDL_PollEvent(&e) && e.type == SDL_KEYDOWN)
            break;  // any key; the close request and all else are taken and ignored, one a frame
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        SDL_GL_SwapBuffers();
        advance();
    }
    puts("lunvik: red figures and black cubes over yellow, with a drawbar organ\n"
         "thanks for watching");
    return 0;
}
