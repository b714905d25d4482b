// sornel: a lit chain of small prisms for 45 seconds, then a tumbling surface whose
// heights change on the drum's loud beats, with a tone and a noise drum.
#include "sornel.h"
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>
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
    noise();

    // Additive blending without a depth test: overlapping pieces glow.
    glEnable(GL_BLEND);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_FLAT);

    // Every colour call sets the ambient and diffuse of both faces; one white
    // directional light from (1, 1, 1), set with the identity view.
    static const float white[4] = {1, 1, 1, 0}, from[4] = {1, 1, 1, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glLightfv(GL_LIGHT0, GL_POSITION, from);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);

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
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(65, X / Y, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
        if (o < 45000) {  // the chain, turning ten degrees a second
            glRotatef(o / 100, 0, 0.1, 1);
            glTranslatef(0, 0, 7);
            C();
        } else {          // the surface, tumbling; its heights change on the loud beats
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glShadeModel(GL_SMOOTH);
            o = o / 300;
            glTranslatef(0, -5, -8);
            glScalef(0.2, 0.2, 0.2);
            glRotatef(o, -1, 1, 0);
            glTranslatef(-50, -50, 0);
            if (dp[step] == '|')
                ihm();
            surface();
        }
        SDL_GL_SwapBuffers();
    }
}
