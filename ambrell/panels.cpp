// ambrell: the panel frame, the row wave, the vertical roll and the colour bars.
#include "ambrell.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

int rs;  // row shift of the last row drawn by the wave; seeds the next row, also across frames

void J(uint32_t *p, uint32_t c)
{
    for (int y = 0; y < 256; y++) {
        uint32_t *r = p + y * 256;
        for (int x = 0; x < 12; x++) r[x] = 0x30303030;
        for (int x = 12; x < 40; x++) r[x] = 0xD0D0D0D0;
        for (int x = 192; x < 200; x++) r[x] = 0xD0D0D0D0;
        for (int x = 200; x < 256; x++) r[x] = c;
    }
}

// Each row moves right by a sine whose amplitude ramps up to the frame's random maximum
// and whose period jitters with the row's own seed.
void K(uint32_t *p, const double P[6], bool moving)
{
    uint32_t tmp[256];
    srnd((unsigned(T) << 2) | 3);
    int max = rnd() & 63;
    srnd(max * 4);
    int amp = rnd() & 31;
    for (int y = 0; y < 256; y++) {
        double t = moving ? (y + T) / 100.0 : y;
        srnd(unsigned(rs) + unsigned(T));
        if (amp < max)
            amp++;
        double A = P[0] - amp * std::cos(t / P[1]);
        double Bc = std::cos(y / P[2]);
        int r1 = rnd() & 3;
        double v = A * std::sin(t / (Bc / (r1 + P[3]) * P[4] + P[5]));
        int r2 = rnd() & 3;
        rs = int(v + r2 - 1);
        if (rs < 0)
            rs += 256;
        uint32_t *r = p + y * 256;
        memcpy(tmp, r, sizeof tmp);
        memcpy(r + rs, tmp, (256 - rs) * 4);
        memcpy(r, tmp + 256 - rs, rs * 4);
    }
}

// The rows overlap themselves on the way up, so the top n rows wait in a copy.
void H(uint32_t *p, int n)
{
    static uint32_t top[255 * 256];
    memcpy(top, p, n * 1024);
    memmove(p, p + n * 256, (256 - n) * 1024);
    memcpy(p + (256 - n) * 256, top, n * 1024);
}

// Three two-row bands from `row` down, and a second set always tinted by AND: at the top
// in OR mode, at 2 row + 42 in AND mode.
void I(uint32_t *p, int row, int and_mode)
{
    static const uint32_t c[3] = {0xFFAAAA, 0xAAFFAA, 0xAAAAFF};
    for (int k = 0; k < 3; k++)
        for (int j = 512 * k; j < 512 * k + 512; j++) {
            int i = (row * 256 + j) & 0xFFFF;
            p[i] = and_mode ? (p[i] & c[k]) : (p[i] | c[k]);
            int q = ((row * 512 + 10752) * and_mode + j) & 0xFFFF;
            p[q] &= c[k];
        }
}
