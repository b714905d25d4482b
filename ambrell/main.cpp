// ambrell: a borderless 256x256 window cycling through thirteen scenes of pixel operations.
#include "ambrell.h"
#include <SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static uint32_t fb[65536];      // feedback: the square scenes' picture, kept from frame to frame
static uint32_t grey[65536];    // panel frame around a grey ramp
static uint32_t colour[65536];  // panel frame around a colour ramp
static uint32_t cred[65536];    // the credit picture
static uint32_t sgn[65536];     // the sign picture
static uint32_t scratch[65536]; // the second noise field of the blend

// The bits of a scene word pick the operations: 0x1 noise alone, 0x2 grey blend with noise,
// 0x4 square block, 0x8 its stripes by AND, 0x10 panel block, 0x20 bars follow the roll,
// 0x40 moving wave, 0x80 wave P1, 0x100 colour panel with P0, slow roll and AND bars,
// 0x200 zoom, 0x400 zoom shows the credit, 0x800 panel block starts from the grey panel.
static const int list[13] = {0x1,   0x6,   0x4,   0xC,   0xFC,  0xBC, 0x3C,
                             0x110, 0x830, 0x8F0, 0x600, 0x200, 0xF0};
static const double P0[6] = {48, 18, 2, 4, 0.8, 10};   // wave of the colour panel, wide
static const double P1[6] = {22, 8, 1, 8, 1.2, 18};    // wave of the grey panels, narrow

// T follows the ticks and counts on where their 32 bits wrap (after 49.7 days), so that
// every time compared or added below is plain arithmetic, however long the run.
static void tick() { T += uint32_t(SDL_GetTicks() - uint32_t(T)); }

int SDL_main(int, char **)
{
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Surface *screen = SDL_SetVideoMode(256, 256, 32, SDL_NOFRAME);
    // The drawing writes 256 rows of 1024 bytes straight into the pixels.
    if (!screen || screen->pitch != 1024 || screen->format->BytesPerPixel != 4) {
        fprintf(stderr, "ambrell: cannot set the 256x256 display mode: %s\n",
                screen ? "no 32-bit surface with 1024-byte rows" : SDL_GetError());
        exit(3);
    }
    uint32_t *p = (uint32_t *)screen->pixels;

    memset(fb, 0xFF, sizeof fb);
    J(grey, 0xB0B0B0);
    for (int r = 0, v = 176; r < 256; r++) {
        for (int x = 40; x < 192; x++)
            grey[r * 256 + x] = uint32_t(v) * 0x01010101;
        v += r <= 175 ? -1 : 1;
    }
    J(colour, 0xD080D0);
    for (uint32_t r = 0, c = 0xD080D0; r < 256; r++) {
        for (int x = 40; x < 192; x++)
            colour[r * 256 + x] = c;
        c -= r <= 127 ? 0x000100 : 0x010001;
    }
    A(cred, credit, 0x000206);
    A(sgn, sign, 0x060600);

    int si = 0, word = list[0];     // scene index and its word
    int64_t st = 3000;              // switch time: the scene may change once the clock passes it
    int force = 0;                  // set by the zoom when it has run its course
    int n = 0;                      // blend counter, restarted with the list
    int64_t next = 0;               // pacing target, 10 ms per frame
    int a = 32, da = 1, lo = 8, hi = 64;  // square half-size, its step and where it turns
    int64_t gate = 0;               // size changes at most every 35 ms; also the zoom's pause
    double th = 0;                  // square angle
    uint32_t sc = 0x00FFFFFF;       // stripe colour
    uint8_t ro = 0, bc = 0;         // roll offset and bar counter
    int speed = 0, burst = 0;       // roll rows per frame, frames left of a fast burst
    double z = 0.03125, ph = -31.0; // zoom factor and angle

    for (;;) {
        SDL_Event e;
        if (SDL_PollEvent(&e) && e.type == SDL_KEYDOWN)
            return 0;  // any key ends it; the close request is dropped
        tick();
        SDL_LockSurface(screen);
        if (word & 0x1) {
            E(p);
        } else {
            if (word & 0x4) {
                memcpy(p, fb, sizeof fb);
                if (T > gate) {
                    a += da;
                    if (a <= lo || a >= hi) {
                        da = -da;
                        lo = (rnd() & 7) + 15;
                        hi = (rnd() & 31) + 42;
                    }
                    gate = T + 35;
                }
                L(p);
                G(p, a, th);
                memcpy(fb, p, sizeof fb);
                F(p, sc, word & 0x8);
                th += 0.015625;
            }
            if (word & 0x10) {
                if (word & 0x900)
                    memcpy(p, word & 0x100 ? colour : grey, sizeof fb);
                else
                    J(p, 0xB0B0B0);
                K(p, (word & 0x100) || !(word & 0x80) ? P0 : P1, word & 0x40);
                if (burst == 0) {
                    if ((rnd() & 127) == 0) {
                        speed = 31;
                        burst = (rnd() & 7) + 8;
                    } else {
                        speed = word >> 8 & 1;
                    }
                } else {
                    burst--;
                }
                H(p, ro);
                ro += speed;
                bc++;
                I(p, word & 0x20 ? 256 - ro : bc, word >> 8 & 1);
            }
            if (word & 0x200) {
                B(p, word & 0x400 ? cred : sgn, z, ph, z >= 1);
                F(p, sc, true);
                zoom_update(z, ph, gate, force);
            }
            if (word & 0x2) {
                E(scratch);
                n++;
                D(p, scratch, std::fabs(std::sin(n / 100.0)));
            }
        }
        SDL_UnlockSurface(screen);
        SDL_Flip(screen);

        // Scene 1 leaves only in the frame its blend has come round to full picture.
        bool allowed = !(si == 1 && n != 785);
        if ((st < T && allowed) || force) {
            if (si++ == 12) {
                si = 0;
                n = 0;
            }
            word = list[si];
            st += 6000;
            force = 0;
        }
        while (next > T) {
            SDL_Delay(1);
            tick();
        }
        next += 10;
    }
}
