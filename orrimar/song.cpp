// orrimar's song: five voices read from pattern strings, each through its own echo line.
#include "song.h"
#include <cmath>
#include <cstring>

#define Z "................................................................"  // 64 steps of rest
#define LEAD "J..H..M.........J..H..E.........F..E..A.........F..E..J.........H..E..O.........H..E..C.........H..F..x.........H..F..L........."
#define BASS "j.jv.j.vj.jv.j.vj.jv.j.vj.jv.j.vf.fr.f.rf.fr.f.rf.fr.f.rf.fr.f.re.eq.e.qe.eq.e.qe.eq.e.qe.eq.e.qh.ht.h.th.ht.h.th.ht.h.th.ht.h.t"

// Unsigned so that the song and its echoes run on past 2^31 samples (about 27 hours):
// a signed counter would turn negative there and index outside the echo lines.
unsigned p = 0;  // samples played so far; also the phase of every oscillator
const char *l = Z Z Z Z LEAD LEAD;  // lead: silent for 256 steps, then its phrase twice
const char *b = Z Z BASS BASS Z Z;  // bass: plays in steps 128 to 383
const char *r[3] = {                // chords: the harmony changes every 32 steps
    "v..v..q.v..v..q.v..v..q.v..v..q.r..r..m.r..r..m.r..r..m.r..r..m.q..q..l.q..q..l.q..q..l.q..q..l.t..t..o.t..t..o.t..t..o.t..t..o.",
    "J.J.....J.J.....J.J.....J.J.....F.F.....F.F.....F.F.....F.F.....E.E.....E.E.....E.E.....E.E.....H.H.....H.H.....H.H.....H.H.....",
    "M.M.....M.M.....M.M.....M.M.....J.J.....J.J.....J.J.....J.J.....H.H.....H.H.....H.H.....H.H.....L.L.....L.L.....L.L.....L.L.....",
};
int R = strlen(l), U = strlen(b), D = strlen(r[0]);  // pattern lengths in steps
float F[5][32768];  // echo lines: the sample of counter p sits at p mod 16384 and 16384 later

// Radians per sample of note letter c, m times the lead's speed; the bass reads its
// letters an octave lower (o = 12). For the lead 'm' is 421.1 Hz and 'M' two octaves up.
static double W(int c, int o, double m)
{
    int n = c - (c <= 96 ? 53 : 109) - o;
    return 0.12 * std::pow(2.0, n / 12.0) * m;
}

// One sample through echo line f: mixed with its echo from 12288 samples ago,
// smoothed with the previous output, and stored at g twice.
static float E(float *f, unsigned g, float x)
{
    float y = (0.2f * x + 0.8f * f[g + 4096]) * 0.5f + 0.5f * f[g + 16383];
    f[g] = f[g + 16384] = y;
    return y;
}

void G(void *, Uint8 *o, int n)
{
    Sint16 *out = (Sint16 *)o;
    for (int i = 0; i < n / 2; i++, p++) {
        unsigned g = p % 16384, t = p >> 12;  // place in the echo rings; step of the song
        float e = (8192 - p % 8192) / 8192.0f;  // falls from 1 over two steps
        float x = 0, mix;
        char c = l[t % R];
        if (c != '.') {  // the squared upper caps of two beating sines
            double w = W(c, 0, 1);
            float a = std::sin(w * p);
            float a2 = std::sin(w * p * 1.0099999904632568);
            a = a > 0.6 ? a * a : 0;
            a2 = a2 > 0.6 ? a2 * a2 : 0;
            x = (0.5 * e + 0.5) * (a + a2);
        }
        mix = E(F[0], g, x);
        for (int j = 1; j <= 3; j++) {  // the whole sine but its top, squared
            c = r[j - 1][t % D];
            x = 0;
            if (c != '.') {
                float s = std::sin(W(c, 0, 0.25) * p);
                x = s < 0.3 ? s * s : 0;
            }
            mix += E(F[j], g, x);
        }
        c = b[t % U];
        x = 0;
        if (c != '.') {  // a high power of the sine, folded: trains of short pulses
            float q = std::sin(W(c, 12, 0.125) * p);
            q = q * q;
            q = q * q;
            q = q * q;
            q = q * q;
            x = std::fmod(double(20.0f * q), 4.0) * 4.0f;
        }
        float *f = F[4];
        float y = (0.25f * x + 0.75f * f[g + 10240]) * 0.5f + 0.5f * f[g + 16383];
        y = y < -0.75f ? -0.75f : y > 0.75f ? 0.75f : y;
        y = y * e;  // the enveloped value is what the echo feeds back
        f[g] = f[g + 16384] = y;
        mix += y;
        mix = mix * 0.6f;
        out[i] = Sint16(mix * 32767.0f);
    }
}
