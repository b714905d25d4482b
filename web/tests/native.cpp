// native: the web build's generator, fill and blend against glibc and the desktop SDL
// library on this machine. Prints one line per case and ends with "N passed, N failed".
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// the web build's generator, under names of its own beside glibc's
#define random_data web_random_data
#define random_r web_random_r
#define srandom_r web_srandom_r
#define initstate_r web_initstate_r
#define rand web_rand
#define srand web_srand
#include "glibc_random.h"
#undef random_data
#undef random_r
#undef srandom_r
#undef initstate_r
#undef rand
#undef srand
#include "pixels.h"

static int passed, failed;  // cases so far

static void check(bool ok, const char *what)
{
    printf("%s %s\n", ok ? "ok  " : "FAIL", what);
    (ok ? passed : failed)++;
}

// rand after srand, and random_r on tables of every kind, for a table of seeds.
static void generator()
{
    static const unsigned seeds[] = {0, 1, 2, 7, 42, 1000, 12345, 65535, 65536, 123456789,
                                     946684800, 2147483646, 2147483647, 2147483648u, 4294967295u};
    char what[128];
    for (unsigned seed : seeds) {
        srand(seed);
        web_srand(seed);
        bool same = true;
        for (int i = 0; i < 100000 && same; i++)
            same = rand() == web_rand();
        snprintf(what, sizeof what, "rand after srand(%u): 100000 draws as glibc's", seed);
        check(same, what);
    }
    static const size_t sizes[] = {8, 31, 32, 63, 64, 127, 128, 255, 256, 400};
    for (size_t n : sizes)
        for (unsigned seed : {1u, 99u, 4000000000u}) {
            char a[400] = {}, b[400] = {};
            random_data ra{};
            web_random_data rb{};
            initstate_r(seed, a, n, &ra);
            web_initstate_r(seed, b, n, &rb);
            bool same = memcmp(a, b, n) == 0;
            for (int i = 0; i < 20000 && same; i++) {
                int32_t x, y;
                random_r(&ra, &x);
                web_random_r(&rb, &y);
                same = x == y;
                if (i == 9999) {  // and reseeding the same table mid-way
                    srandom_r(seed + 1, &ra);
                    web_srandom_r(seed + 1, &rb);
                }
            }
            snprintf(what, sizeof what, "random_r on a %zu-byte table seeded %u: as glibc's", n, seed);
            check(same, what);
        }
}

static SDL_Surface *surface(int w, int h, Uint32 am)
{
    return SDL_CreateRGBSurface(am ? SDL_SRCALPHA : SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, am);
}

static px_pic pic(SDL_Surface *s)
{
    px_pic p = {(uint8_t *)s->pixels, s->pitch, s->w, s->h, {0, 0, 0, 0}};
    memcpy(&p.clip, &s->clip_rect, sizeof p.clip);
    return p;
}

// Fills of rectangles inside, across and outside the picture: the same pixels and the same
// rectangle handed back. An empty rectangle comes back from the desktop library with
// whatever its stack held, so only its pixels are compared.
static void fills()
{
    static const SDL_Rect cases[] = {
        {5, 5, 10, 10},   {-5, -3, 10, 10}, {35, 25, 10, 10},  {50, 5, 10, 10},
        {-20, 5, 10, 10}, {5, 40, 10, 10},  {5, -20, 10, 10},  {39, 29, 1, 1},
        {40, 30, 1, 1},   {-10, -10, 10, 10}, {30, 20, 20, 20}, {-32768, -32768, 65535, 65535},
        {0, 0, 40, 30},   {5, 5, 0, 10},    {5, 5, 10, 0},
    };
    SDL_Surface *a = surface(40, 30, 0), *b = surface(40, 30, 0);
    char what[128];
    for (const SDL_Rect &c : cases) {
        memset(a->pixels, 0x11, 40 * 30 * 4);
        memset(b->pixels, 0x11, 40 * 30 * 4);
        SDL_Rect ra = c;
        px_rect rb;
        memcpy(&rb, &c, sizeof rb);
        SDL_FillRect(a, &ra, 0x00ABCDEF);
        px_pic p = pic(b);
        px_fill(&p, &rb, 0x00ABCDEF);
        bool empty = c.w == 0 || c.h == 0;
        bool same = memcmp(a->pixels, b->pixels, 40 * 30 * 4) == 0 &&
                    (empty || (ra.x == rb.x && ra.y == rb.y && ra.w == rb.w && ra.h == rb.h));
        snprintf(what, sizeof what, "fill {%d,%d,%u,%u}: pixels%s as the desktop's", c.x, c.y, c.w, c.h,
                 empty ? "" : " and the rectangle handed back");
        check(same, what);
    }
    SDL_FillRect(a, nullptr, 0x00123456);
    px_pic p = pic(b);
    px_fill(&p, nullptr, 0x00123456);
    check(memcmp(a->pixels, b->pixels, 40 * 30 * 4) == 0, "fill of the whole picture");
}

// The alpha blend of a 256x256 source over the screen's format: every alpha (one a row)
// over every grey and random colours (with random top bytes), for black (what the fades
// use), white and random source colours.
static void blends()
{
    SDL_Surface *s = surface(256, 256, 0xFF000000), *d = surface(256, 256, 0), *e = surface(256, 256, 0);
    srand(5);
    char what[128];
    for (int c = 0; c < 12; c++) {
        Uint32 colour = c == 0 ? 0 : c == 1 ? 0xFFFFFF : Uint32(rand()) & 0xFFFFFF;
        Uint32 *sp = (Uint32 *)s->pixels, *dp = (Uint32 *)d->pixels, *ep = (Uint32 *)e->pixels;
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                sp[y * 256 + x] = colour | Uint32(y) << 24;
                dp[y * 256 + x] = ep[y * 256 + x] = y & 1 ? Uint32(rand()) ^ Uint32(rand()) << 16 : Uint32(x) * 0x010101;
            }
        SDL_BlitSurface(s, nullptr, d, nullptr);
        px_pic ps = pic(s), pe = pic(e);
        px_blit(&ps, nullptr, &pe, nullptr, 1);
        snprintf(what, sizeof what, "blend of %06X at every alpha: as the desktop's", colour);
        check(memcmp(d->pixels, e->pixels, 256 * 256 * 4) == 0, what);
    }
}

// Copy blits cut by either picture, and one within a picture, as quintar's texture does.
static void blits()
{
    struct Case {
        SDL_Rect src, dst;
        bool same;  // within one picture
    };
    static const Case cases[] = {
        {{0, 0, 128, 128}, {128, 0, 0, 0}, true}, {{64, 0, 128, 128}, {0, 128, 0, 0}, true},
        {{0, 128, 128, 128}, {128, 128, 0, 0}, true}, {{10, 10, 100, 100}, {20, 30, 0, 0}, true},
        {{20, 30, 100, 100}, {10, 10, 0, 0}, true}, {{-20, -10, 50, 50}, {5, 5, 0, 0}, false},
        {{200, 200, 100, 100}, {-30, 250, 0, 0}, false}, {{0, 0, 300, 300}, {-100, -100, 0, 0}, false},
        {{0, 0, 64, 64}, {300, 0, 0, 0}, false},
    };
    char what[160];
    for (const Case &c : cases) {
        SDL_Surface *a = surface(256, 256, 0), *a2 = surface(256, 256, 0);
        SDL_Surface *b = c.same ? a : surface(256, 256, 0), *b2 = c.same ? a2 : surface(256, 256, 0);
        for (int i = 0; i < 65536; i++) {
            ((Uint32 *)a->pixels)[i] = ((Uint32 *)a2->pixels)[i] = Uint32(i) * 2654435761u;
            ((Uint32 *)b->pixels)[i] = ((Uint32 *)b2->pixels)[i] = Uint32(i) * 40503u;
        }
        SDL_Rect sr = c.src, dr = c.dst;
        px_rect psr, pdr;
        memcpy(&psr, &c.src, sizeof psr);
        memcpy(&pdr, &c.dst, sizeof pdr);
        SDL_UpperBlit(a, &sr, b, &dr);
        px_pic s = pic(a2), d = pic(b2);
        px_blit(&s, &psr, &d, &pdr, 0);
        bool same = memcmp(b->pixels, b2->pixels, 65536 * 4) == 0 && dr.x == pdr.x && dr.y == pdr.y &&
                    dr.w == pdr.w && dr.h == pdr.h;
        snprintf(what, sizeof what, "blit {%d,%d,%u,%u} to (%d,%d)%s: pixels and rectangle as the desktop's",
                 c.src.x, c.src.y, c.src.w, c.src.h, c.dst.x, c.dst.y, c.same ? " within one picture" : "");
        check(same, what);
    }
}

int main()
{
    SDL_Init(0);
    generator();
    fills();
    blends();
    blits();
    printf("%d passed, %d failed\n", passed, failed);
    return failed != 0;
}
