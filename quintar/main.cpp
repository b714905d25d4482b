// quintar: five picture stages and a second showing of the first, paced at 30 ms a frame, to a looping sine tune.
#include "quintar.h"
#include <cstdio>
#include <cstdlib>

// Without its screen or its texture the show cannot run at all: say why in one line and
// end with status 3, so that whoever started it learns it did not play.
static void fail(const char *what)
{
    fprintf(stderr, "quintar: cannot %s: %s\n", what, SDL_GetError());
    exit(3);
}

// The tick clock counted on where its 32 bits wrap (after 49.7 days): read at least once
// a frame, it keeps the pacing's difference right however long the run or a stall.
static int64_t ticks()
{
    static int64_t t;
    t += Uint32(SDL_GetTicks() - Uint32(t));
    return t;
}

int SDL_main(int, char **)
{
    SDL_AudioSpec a = {};
    a.freq = 22050;
    a.format = AUDIO_S16LSB;
    a.channels = 1;
    a.samples = 8192;
    a.callback = cb;
    SDL_OpenAudio(&a, nullptr);  // without a sound card the show runs silent
    SDL_PauseAudio(0);           // the tune starts before the window exists

    SDL_Init(SDL_INIT_VIDEO);
    SDL_Surface *screen = SDL_SetVideoMode(400, 300, 32, SDL_SWSURFACE);
    if (!screen)
        fail("set the 400x300 display mode");
    SDL_PixelFormat *pf = screen->format;
    G = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 32, pf->Rmask, pf->Gmask, pf->Bmask, pf->Amask);
    if (!G)
        fail("create the 256x256 texture surface");

    int stage = 0;     // the picture shown, 0-4; 5 only for the frame before the second showing
    int frame = 0;     // frames since the stage began
    int total = 0;     // frames since the loop began: the pacing clock
    int figs = 1;      // ball figures drawn by stage 0, 1-5
    int ending = 0;    // 0 in the first showing, 1-6 in the second
    double ph = 0.0;   // drift phase of the figures and discs
    double an = 0.0;   // turn of the figures, scale of the zoom
    float zd = 1.0f;   // the zoom's direction, +1 or -1
    tables();
    int64_t start = ticks();
    texture();

    for (;;) {
        SDL_Event e;
        if (SDL_PollEvent(&e) && e.type == SDL_KEYDOWN)
            break;  // any key; the close button does nothing
        frame++;
        total++;
        if (ending == 0 && stage > 4) {  // one frame without drawing, then stage 0 again
            stage = 0;
            ending = 1;
            figs = 5;
            an = 0.0;
            zd = 1.0f;
        } else {
            draw(screen, stage, frame, figs, ph, an, zd);
            bool next = false;
            if (stage == 0) {
                if (frame % 200 == 0) {  // one more figure every 200 frames
                    figs++;
                    if (ending != 0) {   // the second showing counts down to its end
                        if (++ending == 6)
                            break;
                        figs--;
                    }
                    next = ending == 0 && figs == 6;
                }
            } else {
                next = frame % 500 == 0;
            }
            if (next) {  // the next stage starts afresh
                if (stage < 2)
                    ph = 0.0;  // the discs' drift runs on from one disc to the next
                stage++;
                frame = 0;
                figs = 1;
                an = 0.0;
                zd = 1.0f;
            }
        }
        SDL_Flip(screen);
        int64_t wait = 30 * int64_t(total) - (ticks() - start);
        if (wait > 0)
            SDL_Delay(Uint32(wait));  // a late frame is not made up for
    }
    SDL_Quit();
    return 0;  // the run ended normally, by a key or by itself
}
