// vistel: a turning lattice of cubes sized by three circling blobs, under a soft glow or
// zoom streaks that a fixed pattern switches between, until a key is pressed.
#include "vistel.h"
#include <cstdio>
#include <cstdlib>

static const float LA[4] = {0.75, 0.75, 0.75, 1.0};  // light 0's ambient
static const float LD[4] = {1.0, 1.0, 1.0, 0.0};     // light 0's diffuse
static const float LQ[4] = {0, 24, 0, 0};            // light 0 shines from the top of the screen

int SDL_main(int, char **)
{
    SDL_Init(SDL_INIT_VIDEO);  // a failure here shows at the display mode
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, 1);  // swap on the blank: the pictures follow the clock, not the swap rate
    if (!SDL_SetVideoMode(640, 480, 32, SDL_HWSURFACE | SDL_OPENGL | SDL_ASYNCBLIT | SDL_HWPALETTE)) {
        fprintf(stderr, "vistel: cannot set the 640x480 OpenGL display mode: %s\n", SDL_GetError());
        exit(3);
    }

    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);  // stays on: the cubes bind texture 0, which has no image
    glEnable(GL_LIGHTING);
    glShadeModel(GL_FLAT);
    // Given while the view matrix is the identity: the light stays fixed to the viewer.
    glLightfv(GL_LIGHT0, GL_AMBIENT, LA);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LD);
    glLightfv(GL_LIGHT0, GL_POSITION, LQ);
    glEnable(GL_LIGHT0);
    normals();
    textures();
    u = h = SDL_GetTicks();
    g = 0;
    s = 1;

    for (;;) {
        SDL_Event e;
        if (SDL_PollEvent(&e) && e.type == SDL_KEYDOWN)
            break;  // any key; every other event is dropped, one a frame
        tick();
        step();
        blobs(t);
        if (s)
            glow();
        else
            zoom();
        angles();  // after the drawing: each frame turns as the clock stood a frame before
        glFlush();
        SDL_GL_SwapBuffers();
    }
    SDL_Quit();
    return 0;
}
