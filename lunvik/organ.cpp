// lunvik's organ: nine-partial drawbar voices of integrated sine oscillators, two-voice score.
#include "organ.h"
#include <cmath>

// Unsigned, so the row index stays in the score after 2^31 samples (13.5 hours); at
// 2^32 it wraps onto the start of a pattern pass.
unsigned t = 0;
double num = 1.0;
double a;
Osc os[20];
#define Z {{0, 0}, {0, 0}},
#define Z7 Z Z Z Z Z Z Z
Note ch[65][2] = {  // rows not given here (and every row after 30) are zero
    {{2.996614, 2.5}, {5.993228, 1.0}},  // row 0: D2 + D3
    Z7 Z7 Z7
    {{3.174802, 2.5}, {4.756828, 1.5}},  // row 22: D#2 + A#2
    Z7
    {{2.378414, 2.5}, {3.563594, 1.0}},  // row 30: A#1 + F2
};
#undef Z7
#undef Z

static const int mul[9] = {1, 3, 2, 4, 16, 12, 10, 8, 6};                   // multiple of the fundamental
static const double lev[9] = {1, 0.1, 0.5, 0.1, 0, 0, 0.1, 0, 0.1};       // drawbar base level

// A sine about x = 1 integrated step by step (39.478... is 6.2831853 squared); from the
// all-zero start it is at the bottom of its swing. x never goes below 0.
double osc(Osc &s, double amp, double period)
{
    s.v += s.x - 1;
    s.x -= s.v * 39.4784175141361 / (period * period);
    if (s.x < 0)
        s.x = 0;
    s.amp = (s.amp + amp) / 2;
    return (s.x - 1) * s.amp;
}

// The wobble steps once per partial: nine times a sample, about 2.65 Hz.
double hammond(double p, int base)
{
    double sum = 0;
    for (int k = 8; k >= 0; k--) {
        double w = osc(os[base + 9], 0.1, 150000) + 0.9;
        sum += osc(os[base + k], (0.1 * k * a + lev[k]) * w, 1800 / (p * mul[k]));
    }
    return sum;
}

// A row whose pitch is below 1 is given the note of the row before it as that row plays.
double play()
{
    unsigned row = t / 8192 % 64;
    double sum = 0;
    for (int i = 0; i < num; i++) {
        Note e = ch[row][i];
        sum += hammond(e.pitch, 10 * i) * e.amp;
        if (ch[row + 1][i].pitch < 1)
            ch[row + 1][i] = e;
    }
    return sum;
}

void aud(void *, Uint8 *stream, int len)
{
    Sint16 *out = (Sint16 *)stream;
    for (int k = 0; k < len / 2; k++) {
        a = 0.3 - 0.3 * std::cos(2e-7 * t) - 0.05 * std::cos(0.0004 * t);
        out[k] = Sint16(std::atan(play()) * 131072 / 6.2831853);
        num = t & 1048576 ? 2.0 : 1.0;  // decided after the mix: it counts from the next sample
        t += 1;
    }
}
