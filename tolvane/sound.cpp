// tolvane's sound: a gated buzz written byte by byte from the last byte of each buffer.
#include "tolvane.h"
#include <cmath>
#include <cstdlib>

std::atomic<int> h{4};   // phase number, written by the frame loop
int sj = 0;              // calls since its last reset
std::atomic<int> sm{0};  // calls since start, read by the drawing

// A value cut to a 16-bit integer toward zero, of which the low byte is kept.
static Uint8 T(double x)
{
    return Uint8(Sint16(x));
}

void M(void *, Uint8 *stream, int len)
{
    sj++;
    int m = sm + 1;
    sm = m;
    if (!(m & 8))
        return;  // half the calls stay silent: the buffer keeps what it was handed
    for (int n = len - 1; n >= 0; n--) {
        Uint8 B;
        if (m & 1) {
            B = n % 3;
            if (sj > 50)
                B = T(B - std::sin(double(40 * n)));
        } else {
            B = h > 2 ? T(2.5 * n) : 50;  // the ramp until phase 2, then a constant
            if (sj > 50)
                B = T(B - std::sin(double(4 * n)));
        }
        if (sj > 100)
            sj = 0;  // on the first byte of the call, so the rest of it gets no dent
        if (m & 0x14)
            B = T(B - std::sin(double(n)) * (rand() % 10));
        if ((m & 16) && (sj & 0x2D))
            B = rand() % 128;
        stream[n] = B;
    }
}
