// ambrell's heaviest frame: the square block with its trails, then a fresh noise field
// blended in (scene 1).
#include "ambrell.h"
#include "harness.h"
#include <cmath>
#include <cstring>

const char *what = "square+blend";
static uint32_t s[65536], fb[65536], o[65536];  // the screen, the feedback picture, the noise
static uint32_t sc = 0xFFFFFF;                  // stripe colour
static double th;                               // square angle
static int n;                                   // blend counter

void setup() { memset(fb, 0xFF, sizeof fb); }

void frame()
{
    T += 10;
    memcpy(s, fb, sizeof s);
    L(s);
    G(s, 73, th);
    memcpy(fb, s, sizeof fb);
    F(s, sc, false);
    th += 0.015625;
    E(o);
    n++;
    D(s, o, std::fabs(std::sin(n / 100.0)));
}
