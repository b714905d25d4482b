// sornel's sound: a tone of raw float bits with a noise drum added from a pattern.
#include "sornel.h"
#include <cmath>
#include <cstdlib>

const char *dp = "|...*...*...*...|...*...*...*...";  // drum pattern: "|" loud, "*" soft, "." rest
std::atomic<int> step{0};  // current step of dp; the callback advances it, the surface reads it
Sound snds[1];             // the sounds: only the noise hit
Voice voz[2];              // voice slots; the pattern starts slot 0 only
const float P = 3.1415f;   // the tone's phase step is P + P, just under a turn
static Sint16 hit[5000];   // the noise hit's samples

// 10000 bytes of rand() from its default seed, read back as 16-bit little-endian samples.
void noise()
{
    Uint8 *b = (Uint8 *)hit;
    for (int i = 0; i < 10000; i++)
        b[i] = rand() % 256;
    snds[0] = {hit, 10000};
}

// Starting a slot that is still playing starts it over.
void sp(int slot, int sound, float left, float right)
{
    voz[slot] = {snds[sound].d, snds[sound].n / 2, 0, int(left * 256), int(right * 256)};
}

// The phase is held in single precision: the step is added and rounded to float each time.
float rs(float, float ph, float *out, int n)
{
    for (int i = 0; i < n; i++) {
        out[i] = std::sin(double(ph));
        ph = ph + (P + P);
    }
    return ph;
}

// Adds v to the little-endian 16-bit sample at b, wrapping round (no clipping).
static void add(Uint8 *b, int v)
{
    unsigned x = (b[0] | b[1] << 8) + unsigned(v);
    b[0] = Uint8(x);
    b[1] = Uint8(x >> 8);
}

// Each stereo frame first holds the 4 bytes of one float of the tone (left sample its
// low half, right its high half); the drum is then added to both samples. Bytes past
// the last whole frame are left as they came.
void s(void *, Uint8 *stream, int len)
{
    int n = len / 4, t = step;
    if (dp[t] == '|')
        sp(0, 0, 0.8, 0.8);
    else if (dp[t] == '*')
        sp(0, 0, 0.3, 0.3);
    rs(800, std::sin(double(o)), (float *)stream, n);
    for (Voice &v : voz) {
        if (!v.d)
            continue;
        for (int j = 0; j < n; j++) {
            if (v.p >= v.n) {
                v.d = nullptr;
                break;
            }
            int d = v.d[v.p++];
            add(stream + 4 * j, d * v.l >> 8);      // the shift floors negative products
            add(stream + 4 * j + 2, d * v.r >> 8);
        }
    }
    step = (t + 1) % 32;
}
