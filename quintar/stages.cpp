// quintar: the pictures, ball figures, a rotating zoom over a triangle texture and three discs.
#include "quintar.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

// Angles use this ten-decimal pi. Values held in float variables are rounded there; the
// arithmetic between them is done in double.
static const double PI = 3.1415926535;

float s3[10000], c3[10000], s4[10000], c4[10000];
SDL_Surface *G;

static const double fx[8] = {10, 15, 20, 25, 30, 0, 0, 0};  // drift periods along x (5 used)
static const double fy[5] = {5, 10, 15, 20, 25};            // drift periods along y
static const Uint32 cl[5] = {0xFF0000, 0x00FF00, 0x000FF0, 0xFFFF00, 0xFF0FF0};  // figure colours

void tables()
{
    for (int k = 1; k < 10000; k++) s3[k] = std::sin(2 * k * PI / 300);
    for (int k = 1; k < 10000; k++) c3[k] = std::cos(2 * k * PI / 300);
    for (int k = 1; k < 10000; k++) s4[k] = std::sin(2 * k * PI / 400);
    for (int k = 1; k < 10000; k++) c4[k] = std::cos(2 * k * PI / 400);
}

// A flat triangle pointing down, its top edge h = size/2 wide at (x, y), then three
// half-size copies of the same below it: two side by side and one centred above them.
void ab(double x, double y, double size, int depth)
{
    double h = size / 2, t = -h * std::sqrt(3.0);
    if (depth <= 0)
        return;
    Uint32 c = SDL_MapRGB(G->format, Uint8(int(x)), Uint8(int(y)), Uint8(int(x + y)));
    for (int i = 0; i < int(h); i++) {
        SDL_Rect r = {Sint16(int(x) + i / 2), Sint16(int(y) + i), Uint16(int(h) - i), 1};
        SDL_FillRect(G, &r, c);
    }
    ab(x, y, h, depth - 1);
    ab(x + h, y, h, depth - 1);
    ab(x + h / 2, y + t / 2, h, depth - 1);
}

// Copies the 128x128 square at (sx, sy) of G to (dx, dy) of G.
static void copy(Sint16 sx, Sint16 sy, Sint16 dx, Sint16 dy)
{
    SDL_Rect a = {sx, sy, 128, 128}, b = {dx, dy, 0, 0};
    SDL_UpperBlit(G, &a, G, &b);
}

// The figure in the top-left quarter, copied round so that G tiles the plane modulo 256.
void texture()
{
    ab(0.0, 128.0, 128.0, 9);
    copy(0, 0, 128, 0);
    copy(64, 0, 0, 128);
    copy(0, 128, 128, 128);
}

// Stage 0: up to five pulsing balls of framed squares over a scrolling gradient.
static void balls(SDL_Surface *s, int f, int n, double &ph, double &an)
{
    an += 0.06;
    ph += 0.04;
    float cA = std::cos(an), sA = std::sin(an);
    Uint8 b = int(127 * std::sin(2 * f * PI / 1200) + 128);
    Uint32 *p = (Uint32 *)s->pixels;
    for (int y = 0; y < s->h; y++)
        for (int x = 0; x < s->w; x++)
            *p++ = SDL_MapRGB(s->format, (3 * f + x) % 256, (3 * f + y) % 256, b);
    for (int i = 0; i < n; i++) {
        float r = 10 * std::cos(i * PI / n + an) + 10;
        float ox = std::cos(2 * PI * ph / fx[i]), oy = std::cos(2 * PI * ph / fy[i]);
        for (int rb = 7; rb >= 0; rb--)
            for (int a = 1; a <= 16; a++) {
                float px = r * std::cos(2 * PI * a / 16) * std::sin(2 * PI * rb / 16);
                float py = r * std::sin(2 * PI * a / 16) * std::sin(2 * PI * rb / 16);
                float pz = r * std::cos(2 * PI * rb / 16);
                px = double(px) * cA - double(pz) * sA;
                pz = double(px) * sA + double(pz) * cA;  // the turned px: the ball shears
                Sint16 sx = int(double(px) * 150 / (150 - double(pz)) * 3 + 200 - 160 * double(ox) - 3);
                Sint16 sy = int(double(py) * 200 / (200 - double(pz)) * 3 + 150 + 100 * double(oy) - 3);
                // The fill clips the rectangle to the screen in place; the inner square
                // sits 3 pixels inside the clipped corner.
                SDL_Rect q = {sx, sy, 16, 16};
                SDL_FillRect(s, &q, 0);
                q.x += 3;
                q.y += 3;
                q.w = q.h = 10;
                SDL_FillRect(s, &q, cl[i]);
            }
    }
}

// Stage 1: the texture turning and breathing in scale; empty texels show a grey moire.
static void zoom(SDL_Surface *s, int f, double &an, float &zd)
{
    an += zd * 0.1;
    float dx = 0, dy = 0;
    if (an > 0) {
        dx = std::cos(f * PI / 20) * an;
        dy = std::sin(f * PI / 20) * an;
    }
    if (an > 5.0 || an < -1.0)
        zd = -zd;
    int q = f / 9;
    float u = (125 - q) * double(dy) - (q + 175) * double(dx);
    float v = (q - 125) * double(dx) - (q + 175) * double(dy);
    Uint32 *p = (Uint32 *)s->pixels;
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) {
            int tu = int(u) & 255, tv = int(v) & 255;
            Uint32 t = ((Uint32 *)((Uint8 *)G->pixels + tv * G->pitch))[tu];
            if (!t) {
                int c = (6 * f - 2 * x * y) & 255;
                if (c <= 127)
                    c = 255 - c;
                t = SDL_MapRGB(s->format, c, c, c);
            }
            *p++ = t;
            u += dx;
            v += dy;
        }
        u = u - (s->w * double(dx) + dy);
        v = v - (s->w * double(dy) - dx);
    }
}

// Stages 2, 3 and 4: a plasma disc, a shaded disc and a grey relief in a moving box.
static void discs(SDL_Surface *s, int st, int f, double &ph)
{
    int W = s->w, H = s->h, rs = s->pitch >> 2;
    ph += 0.17;
    float A = 100 * std::cos(2 * PI * ph / fy[2]);
    float B = 160 * std::cos(2 * PI * ph / fx[2]);
    SDL_FillRect(s, nullptr, 0);
    auto P = [](double v) { return v > 0 ? int(v + 1) : 1; };  // never row or column 0
    int y0 = st < 4 ? P(A + 50.0) : P(50.0 - A);
    int x0 = st < 4 ? P(100.0 - B) : P(100.0 + B);
    double ye = std::min(A + 250.0, double(H)), xe = std::min(300.0 - B, double(W));
    SDL_PixelFormat *fm = s->format;
    for (int y = y0; y < ye; y++) {
        float q1 = c3[3 * (y + f)], q2 = s3[2 * (y + f)];
        float ry = ((y - 150) - double(A)) * ((y - 150) - double(A));
        Uint32 *p = (Uint32 *)s->pixels + y * rs + x0;
        for (int x = x0; x < xe; x++, p++) {
            float s1 = st == 2 ? s4[200 + (3 * f + x) % 200] : s4[3 * f + x];
            float s2 = st == 2 ? c4[200 + (3 * (f + x)) % 200] : c4[3 * (f + x)];
            int n = int(128 * (double(s1) + q1 + s2 + q2) + 128) & 255;
            Uint32 pc = SDL_MapRGB(fm, (n + f) % 256, n, n);
            float d = std::sqrt((x - 200 + double(B)) * (x - 200 + double(B)) + ry);
            if (st == 2) {
                *p = d <= 80 ? pc : 0;
            } else if (st == 3) {
                Uint8 r, g, bl, bu;
                SDL_GetRGB(p[-1], fm, &r, &g, &bl);
                SDL_GetRGB(p[-rs], fm, &r, &g, &bu);
                int e1 = (n - bl) & 255, e2 = (bu - n) & 255;
                int k = d > 100 ? 0 : int(100 - double(d)) & 255;
                *p = d > 90 ? 0 : SDL_MapRGB(fm, (std::abs(e1 * k) + std::abs(k - e2)) % 256,
                                             (std::abs(k - e1) + std::abs(k - e2)) % 256, 50);
            } else {
                int32_t l = int32_t(pc - p[-1]), u = int32_t(p[-rs] - pc);
                int g = (std::abs(100 - l) % 128 + std::abs(100 - u) % 128) % 256;
                *p = SDL_MapRGB(fm, g, g, g);
            }
        }
    }
}

void draw(SDL_Surface *s, int st, int f, int n, double &ph, double &an, float &zd)
{
    if (st == 0)
        balls(s, f, n, ph, an);
    else if (st == 1)
        zoom(s, f, an, zd);
    else
        discs(s, st, f, ph);
}
