// pellam: ten stages on absolute deadlines: six title words, a court, a road, a maze
// and the closing credits. Any key ends the current stage.
#include "pellam.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

int SDL_main(int, char **)
{
    static const char *const labels[9] = {"quorbel", "of", "mantu", "sork", "in", "bino_t",
                                          "pong", "vroom", "doom"};
    static const Uint32 deadlines[10] = {2000, 4000, 6000, 8000, 10000, 12000,
                                         25000, 32000, 50000, 130661};

    // The court moves one step per presented frame, so presentation has to wait for
    // the screen's refresh; a value the user set is kept.
    setenv("SDL12COMPAT_SYNC_TO_VBLANK", "1", 0);
    b = SDL_SetVideoMode(W, H, 32, 0);
    if (!b) {
        fprintf(stderr, "pellam: cannot set the %dx%d display mode: %s\n", W, H, SDL_GetError());
        exit(3);
    }
    V = static_cast<Uint32 *>(b->pixels);
    memset(V, 0, sizeof(Uint32) * W * H);  // the library does not always hand it over black

    for (int stage = 0; stage < 10; stage++) {
        if (stage < 9)
            strcpy(sf, labels[stage]);
        n = deadlines[stage];
        if (stage == 6)
            court_start();
        else if (stage == 9)
            scroll_start(SDL_GetTicks());

        for (;;) {
            SDL_Event e;
            if (SDL_PollEvent(&e) && e.type == SDL_KEYDOWN)
                break;  // any key ends the stage; every other event, closing included, is dropped
            if (SDL_GetTicks() >= n)
                break;
            SDL_LockSurface(b);
            bool on = true;  // false when the stage's picture says it is over
            if (stage == 6) {
                on = court();
            } else if (stage == 7) {
                Uint32 t1 = SDL_GetTicks();
                road(t1, SDL_GetTicks());
            } else if (stage == 8) {
                maze(SDL_GetTicks());
            } else if (stage == 9) {
                on = scroll(SDL_GetTicks());
            }
            if (!on) {
                SDL_UnlockSurface(b);
                break;
            }
            if (stage < 9)
                label(sf, int(strlen(sf)), 0);
            SDL_UnlockSurface(b);
            SDL_Flip(b);
        }
        if (stage < 6)
            memset(V, 0, sizeof(Uint32) * W * H);  // each title word starts on black
    }
    return 1;
}
