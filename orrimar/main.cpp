// orrimar: two chains of lit spheres winding round a circling camera, with a looping song.
#include "scene.h"
#include "song.h"
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

static Uint32 S;  // tick at which the clock starts

int SDL_main(int, char **)
{
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0)
        exit(1);
    atexit(SDL_Quit);
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);  // swap on the blank: the pictures follow the clock, not the swap rate
    if (!SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        fprintf(stderr, "orrimar: cannot set the 640x480 OpenGL display mode: %s\n", SDL_GetError());
        exit(3);
    }

    // With no structure for the obtained format the library converts to what the
    // device takes, so G can always write mono 16-bit samples at 22050 Hz.
    SDL_AudioSpec a = {};
    a.freq = 22050;
    a.format = AUDIO_S16LSB;
    a.channels = 1;
    a.samples = 4096;
    a.callback = G;
    if (SDL_OpenAudio(&a, nullptr) < 0)
        exit(2);
    SDL_PauseAudio(0);

    B();

    // Additive blending on black: the drawing order does not matter, so no depth test.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);

    S = SDL_GetTicks();
    T = 0;
    for (;;) {
        SDL_Event e;
        if (SDL_PollEvent(&e) && ((e.type == SDL_KEYDOWN && e.key.keysym.sym == 27) || e.type == SDL_QUIT))
            break;  // Escape or the window's close request; one event a frame
        T = 0.75 * T + 0.25 * (SDL_GetTicks() - S);  // follows the ticks a few frames behind

        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glViewport(0, 0, 640, 480);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 1.3333333333333333, 0.5, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        float c = T * 0.0001;  // the camera circles the origin once in about 63 s
        gluLookAt(3 * std::cos(double(c)), 0, 3 * std::sin(double(c)), 0, 0, 0, 0, 1, 0);

        I(0);
        K(100, 1.0, L);
        glDisable(GL_COLOR_MATERIAL);
        I(1);
        K(1000, 15.0, L + 1);
        glDisable(GL_COLOR_MATERIAL);

        SDL_GL_SwapBuffers();
        SDL_Delay(1);
    }
    SDL_CloseAudio();
    return 0;
}
