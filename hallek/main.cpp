// hallek: a loading picture fades to black, then a drifting two-source interference
// pattern fades in and plays until a key is pressed.
#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "wave.h"

SDL_Surface *s;  // the screen
SDL_Surface *f;  // the fade surface: solid black with an alpha, blitted over the screen

// Veils the screen with black of the given alpha; the fade's first and last steps
// reach 257 and -2, which are held at full black and at no veil.
static void veil(int alpha)
{
    alpha = alpha > 255 ? 255 : alpha < 0 ? 0 : alpha;
    SDL_FillRect(f, nullptr, Uint32(alpha) << 24);
    SDL_BlitSurface(f, nullptr, s, nullptr);
}

// Draws the wave as it stands at time T.
static void wave(float T)
{
    show(std::cos(T * std::sin(double(T))), std::sin(T * std::cos(double(T))),
         (std::cos(double(T)) + 1) * 30 + 5);
}

int SDL_main(int, char **)
{
    // The phases advance once per presented frame: present in step with the screen
    // (unless the user chose otherwise) so they play at its speed.
    setenv("SDL12COMPAT_SYNC_TO_VBLANK", "1", 0);
    s = SDL_SetVideoMode(w, h, 32, 0);
    if (!s) {
        fprintf(stderr, "hallek: cannot set the %dx%d display mode: %s\n", w, h, SDL_GetError());
        exit(3);
    }
    f = SDL_CreateRGBSurface(SDL_SRCALPHA, w, h, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!f) {
        fprintf(stderr, "hallek: cannot create the fade surface: %s\n", SDL_GetError());
        exit(3);
    }
    v = (uint32_t *)s->pixels;
    p = s->pitch >> 2;
    SDL_ShowCursor(0);
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_FillRect(s, nullptr, 0);
    SDL_FillRect(f, nullptr, 0);
    init();
    Uint32 t0 = SDL_GetTicks();
    float T = 0;
    for (;;) {
        SDL_Event e;
        if (SDL_PollEvent(&e) && e.type == SDL_KEYDOWN)
            return 0;
        if (d <= 100) {                 // loading: the bar grows 2 px a frame after 100 ms
            load();
            if (SDL_GetTicks() - t0 >= 100)
                d += 2;
        } else if (d <= 354) {          // fade-out: the loading picture darkens to black
            if (SDL_GetTicks() - t0 >= 50)
                d += 5;
            veil(d - 100);
        } else if (d <= 609) {          // fade-in: the still first wave frame comes up
            T = 0;
            wave(T);
            if (SDL_GetTicks() - t0 >= 50)
                d += 5;
            veil(610 - d);
        } else {                        // the wave drifts and zooms
            SDL_LockSurface(s);
            wave(T);
            SDL_UnlockSurface(s);
        }
        SDL_Flip(s);
        T = T + 0.01;                   // a double step, rounded back to float each frame
    }
}
