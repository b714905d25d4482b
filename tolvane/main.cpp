// tolvane: a bending textured tunnel with a turning wireframe object and its glow,
// stepped through four phases by Escape, over a gated byte-wise buzz.
#include "tolvane.h"
#include <cstdio>
#include <cstdlib>

int SDL_main(int, char **)
{
    SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO);
    srand(0);
    // Kept for the whole run: phase 2 opens the device again with this same record.
    SDL_AudioSpec a = {};
    a.freq = 22500;
    a.format = AUDIO_S16LSB;
    a.channels = 1;
    a.samples = 512;
    a.callback = M;
    SDL_OpenAudio(&a, nullptr);  // without a sound card the show runs silent
    SDL_PauseAudio(0);           // the sound starts before the window exists

    // Every motion steps once a frame: swap on the blank so it plays at the screen's rate.
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);
    if (!SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        fprintf(stderr, "tolvane: cannot set the 640x480 OpenGL display mode: %s\n", SDL_GetError());
        exit(3);
    }
    lights();
    textures();
    glEnable(GL_TEXTURE_2D);
    q = gluNewQuadric();
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1.3, 0.1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    cur = i1;

    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {  // every pending event before the frame
            bool esc = e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE;
            if (e.type == SDL_QUIT || (esc && h <= 1)) {
                SDL_Quit();  // the close request, or Escape in the last phase
                exit(0);
            }
            if (esc)
                h = h - 1;
        }
        draw();
        clocks(&a);
        glMatrixMode(GL_TEXTURE);  // the tube's pattern and the end word slide along s
        glTranslated(0.02, 0, 0);
        glMatrixMode(GL_MODELVIEW);
        SDL_GL_SwapBuffers();
    }
}
