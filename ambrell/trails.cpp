// ambrell: the noise field, the turning square with its fading trails, the stripes and the grey blend.
#include "ambrell.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

int64_t T;

static char state[128];  // the library's size for rand: its type word and 31 words of feedback
static random_data rd;   // the generator over that state, started as rand starts: seeded with 1
[[maybe_unused]] static int ready = initstate_r(1, state, sizeof state, &rd);

void srnd(unsigned seed) { srandom_r(seed, &rd); }

int rnd()
{
    int32_t r;
    random_r(&rd, &r);
    return r;
}

// Stamps wrap around the picture, so a stamp at an edge continues on the far side.
void C(uint32_t *p, int i, const uint32_t c[3])
{
    p[i & 0xFFFF] = c[0];
    p[(i + 1) & 0xFFFF] = c[1];
    p[(i - 1) & 0xFFFF] = c[1];
    p[(i + 256) & 0xFFFF] = c[2];
    p[(i - 256) & 0xFFFF] = c[2];
}

// Each row is reseeded from its number and the clock: sixteen patterns, one per 16 ms.
void E(uint32_t *p)
{
    static const uint32_t star[3] = {0xFFFFFF, 0x989898, 0xA0A0A0};
    memset(p, 0x30, 65536 * 4);
    for (int y = 0; y < 256; y++) {
        srnd(unsigned(y) << ((unsigned(T) >> 4) & 15));
        for (int x = 0; x < 256; x++) {
            int r = rnd();
            if ((r & 63) == 0)
                C(p, y * 256 + x, star);
            else if ((r & 15) == 0)
                p[y * 256 + x] = 0xC0C0C0;
        }
    }
}

// The comparison is signed: a pixel with its top bit set counts as dark.
void L(uint32_t *p)
{
    for (int i = 0; i < 65536; i++)
        p[i] = int32_t(p[i]) > 0x00EFEFEF ? 0x00FFFFFF : p[i] + 0x00101010;
}

// Twelve stamps per step trace the edges; the y terms shear with sin th rather than rotate.
void G(uint32_t *p, int a, double th)
{
    static const uint32_t ink[3] = {0x000000, 0x202020, 0x101010};
    double c = std::cos(th), s = std::sin(th);
    double P = a * c, Qm = a * c - a * s, Qp = a * c + a * s;
    for (int i = 0; i < 2 * a; i++) {
        int m = int((a - i) * c), ic = int(i * c), is = int(i * s);
        const double X[12] = {ic - Qp, ic - Qp, ic - Qm, ic - Qm, -Qp, Qm, -Qm, Qp,
                              -Qm - is, Qp - is, Qp - is, -Qm - is};
        const int Y[12] = {int(P - s * (is + Qm)), int(-P - s * (is + Qm)),
                           int(P + s * (Qp - is)), int(s * (Qp - is) - P),
                           int(m - s * Qm), int(m - s * Qp), int(m + s * Qp), int(m + s * Qm),
                           int(P + s * (Qp - ic)), int(P + s * (Qm - ic)),
                           int(s * (Qm - ic) - P), int(s * (Qp - ic) - P)};
        for (int k = 0; k < 12; k++)
            C(p, int(X[k] + 256 * Y[k] + 32896), ink);
    }
}

// The colour leaves the call changed by XOR 0x707070, so calls alternate two palettes.
void F(uint32_t *p, uint32_t &c, bool and_mode)
{
    for (int b = 0; b < 128; b++) {
        for (int i = b * 512; i < b * 512 + 512; i++)
            p[i] = and_mode ? (c & p[i]) : (c ^ p[i]);
        c ^= b == 0 ? 0x515151 : 0x747474;
    }
    c ^= 0x555555;
}

// Weight k on p's blue channel, 1 - k on o's, written back as grey.
void D(uint32_t *p, const uint32_t *o, double k)
{
    for (int i = 0; i < 65536; i++) {
        int v = int((p[i] & 0xFF) * k + (1 - k) * (o[i] & 0xFF));
        p[i] = uint32_t(v) * 0x010101;
    }
}
