// orrimar tests: the lights, the sphere chains and the song, checked against their rules.
#include "scene.h"
#include "song.h"
#include "e2e.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- A recording stand-in for the few OpenGL calls I and K make ----
// Defined in the test program, these take the place of the library's own for the
// scene code linked into it, so the exact arguments of every call can be read back.

struct Call {
    std::string f;          // the function's name
    std::vector<double> a;  // its arguments; enums, list names and floats are exact as doubles
    bool operator==(const Call &o) const { return f == o.f && a == o.a; }
};
static std::vector<Call> gl;

static void rec(const char *f, std::vector<double> a) { gl.push_back({f, a}); }
static void rec4(const char *f, GLenum x, GLenum y, const GLfloat *v)
{
    rec(f, {double(x), double(y), v[0], v[1], v[2], v[3]});
}

extern "C" {
void glLightfv(GLenum l, GLenum n, const GLfloat *v) { rec4("glLightfv", l, n, v); }
void glMaterialfv(GLenum f, GLenum n, const GLfloat *v) { rec4("glMaterialfv", f, n, v); }
void glMaterialf(GLenum f, GLenum n, GLfloat v) { rec("glMaterialf", {double(f), double(n), v}); }
void glColorMaterial(GLenum f, GLenum m) { rec("glColorMaterial", {double(f), double(m)}); }
void glEnable(GLenum c) { rec("glEnable", {double(c)}); }
void glDisable(GLenum c) { rec("glDisable", {double(c)}); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { rec("glColor3f", {r, g, b}); }
void glPushMatrix() { rec("glPushMatrix", {}); }
void glPopMatrix() { rec("glPopMatrix", {}); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { rec("glTranslatef", {x, y, z}); }
void glRotatef(GLfloat d, GLfloat x, GLfloat y, GLfloat z) { rec("glRotatef", {d, x, y, z}); }
void glCallList(GLuint l) { rec("glCallList", {double(l)}); }
}

static std::string show(const Call &c)
{
    std::string s = c.f + "(";
    for (double v : c.a)
        s += std::to_string(v) + " ";
    return s + ")";
}

// ---- I: lights and material ----

TEST(Lights, FollowTheTableForEachChain)
{
    const double L0 = GL_LIGHT0, L1 = GL_LIGHT1, FR = GL_FRONT;
    auto light = [](double l, GLenum n, double x, double y, double z, double w) {
        return Call{"glLightfv", {l, double(n), x, y, z, w}};
    };
    const float r2 = 0.2f, g3 = 0.3f;  // the values as the single-precision tables hold them
    for (int f = 0; f < 2; f++) {
        std::vector<Call> want = {
            f ? light(L0, GL_POSITION, 0, 0, -2, 0) : light(L0, GL_POSITION, 1, 4, -2, 0),
            light(L0, GL_AMBIENT, r2, 0, 0, 1),
            f ? light(L0, GL_DIFFUSE, 0.5f, 0.75f, 1, 1) : light(L0, GL_DIFFUSE, 0.8f, g3, r2, 1),
            light(L0, GL_SPECULAR, 1, 1, 1, 1),
            Call{f ? "glDisable" : "glEnable", {L1}},
            light(L1, GL_POSITION, 0, -2, 0, 0),
            light(L1, GL_AMBIENT, 0, r2, g3, 1),
            light(L1, GL_DIFFUSE, 0, r2, g3, 1),
            light(L1, GL_SPECULAR, 0, 0, 0, 1),
            Call{"glMaterialfv", {FR, GL_AMBIENT, 0, 0, 0, 1}},
            Call{"glMaterialfv", {FR, GL_DIFFUSE, 1, 1, 1, 1}},
            Call{"glMaterialfv", {FR, GL_SPECULAR, 1, 1, 1, 1}},
            Call{"glMaterialfv", {FR, GL_EMISSION, 0, 0, 0, 1}},
            Call{"glMaterialf", {FR, GL_SHININESS, 60}},
            Call{"glColorMaterial", {FR, GL_DIFFUSE}},
            Call{"glEnable", {GL_COLOR_MATERIAL}},
        };
        gl.clear();
        I(f);
        ASSERT_EQ(gl.size(), want.size()) << "chain " << f;
        for (size_t i = 0; i < want.size(); i++)
            EXPECT_EQ(gl[i], want[i]) << "chain " << f << " call " << i << ": " << show(gl[i]);
    }
}

// ---- K: sphere chains ----

// Where sphere i of the chain of scale s sits at time t, worked out step by step
// with C's conversions written out.
static void place(float t, int i, float s, float v[3])
{
    const double w[3] = {0.00023, 0.0002, 0.00015}, f[3] = {0.0867, 0.2735, 0.1243};
    float k = 1.0f / float(s * s);
    float h = float(double(t) * 0.0001 + double(float(i) * s));
    for (int c = 0; c < 3; c++) {
        double a = double(k * h) * (0.05 * std::sin(w[c] * double(t) * double(k)) + f[c] * double(s));
        v[c] = s * float(c == 1 ? std::sin(a) : std::cos(a));
    }
}

struct ChainCase {
    float t;    // the smoothed clock
    int n;      // spheres
    float s;    // scale
    int list;   // the list each sphere calls
};
const ChainCase chains[] = {
    {0, 100, 1, 1},            // start: the curve's wobble terms are all zero
    {0, 1000, 15, 2},          // the coarse cloud: k = 1/225 is rounded to single precision
    {54321.7f, 100, 1, 7},     // later on, the frequencies have drifted
    {987654.3f, 1000, 15, 8},  // after 16 minutes: h is large, single-precision rounding shows
};

TEST(Chain, PlacesAndSpinsEverySphere)
{
    for (const ChainCase &c : chains) {
        T = c.t;
        gl.clear();
        K(c.n, c.s, c.list);
        ASSERT_EQ(gl.size(), size_t(1 + 6 * c.n)) << "T = " << c.t;
        EXPECT_EQ(gl[0], (Call{"glColor3f", {1, 1, 1}}));
        for (int i = 0; i < c.n; i++) {
            const Call *g = &gl[1 + 6 * i];
            float v[3];
            place(c.t, i, c.s, v);
            float spin = float(0.05 * double(c.t) + 20 * i);
            std::vector<Call> want = {
                {"glPushMatrix", {}},
                {"glTranslatef", {v[0], v[1], v[2]}},
                {"glRotatef", {50, 1, 0, 0}},
                {"glRotatef", {spin, 0, 1, 0}},
                {"glCallList", {double(c.list)}},
                {"glPopMatrix", {}},
            };
            for (int j = 0; j < 6; j++)
                ASSERT_EQ(g[j], want[j]) << "T = " << c.t << " sphere " << i << ": " << show(g[j]);
            for (int a = 0; a < 3; a++)
                ASSERT_LE(std::fabs(v[a]), c.s) << "spheres stay within the cube of the chain's scale";
        }
    }
}

TEST(Chain, StartsOnTheBareLissajousCurve)
{
    // At T = 0 sphere i of the fine chain is at (cos 0.0867i, sin 0.2735i, cos 0.1243i).
    T = 0;
    gl.clear();
    K(100, 1, 1);
    for (int i = 0; i < 100; i++) {
        const std::vector<double> &at = gl[2 + 6 * i].a;
        EXPECT_EQ(at[0], float(std::cos(0.0867 * i))) << "sphere " << i;
        EXPECT_EQ(at[1], float(std::sin(0.2735 * i))) << "sphere " << i;
        EXPECT_EQ(at[2], float(std::cos(0.1243 * i))) << "sphere " << i;
    }
    EXPECT_EQ(gl[2].a, (std::vector<double>{1, 0, 1}));
}

// ---- G: the song ----

// The song as written down: five patterns, pitches from letters, echo lines kept as
// plain rings. Computed sample by sample, apart from the show's own code and tables.
const std::string Z64(64, '.');
const std::string LEAD = "J..H..M.........J..H..E.........F..E..A.........F..E..J.........H..E..O.........H..E..C.........H..F..x.........H..F..L.........";
const std::string BASS = "j.jv.j.vj.jv.j.vj.jv.j.vj.jv.j.vf.fr.f.rf.fr.f.rf.fr.f.rf.fr.f.re.eq.e.qe.eq.e.qe.eq.e.qe.eq.e.qh.ht.h.th.ht.h.th.ht.h.th.ht.h.t";
const std::string CHORD[3] = {
    "v..v..q.v..v..q.v..v..q.v..v..q.r..r..m.r..r..m.r..r..m.r..r..m.q..q..l.q..q..l.q..q..l.q..q..l.t..t..o.t..t..o.t..t..o.t..t..o.",
    "J.J.....J.J.....J.J.....J.J.....F.F.....F.F.....F.F.....F.F.....E.E.....E.E.....E.E.....E.E.....H.H.....H.H.....H.H.....H.H.....",
    "M.M.....M.M.....M.M.....M.M.....J.J.....J.J.....J.J.....J.J.....H.H.....H.H.....H.H.....H.H.....L.L.....L.L.....L.L.....L.L.....",
};
const std::string LEADPAT = Z64 + Z64 + Z64 + Z64 + LEAD + LEAD;
const std::string BASSPAT = Z64 + Z64 + BASS + BASS + Z64 + Z64;

// Radians per sample of letter c: lead and chords count 'A' as 12 and 'm' as 0,
// the bass one octave lower; m is 1, 1/4 or 1/8 by voice.
static double omega(char c, bool bass, double m)
{
    int n = c <= 96 ? c - 53 : c - 109;
    if (bass)
        n -= 12;
    return 0.12 * std::pow(2.0, n / 12.0) * m;
}

struct Song {
    uint32_t p;
    std::vector<float> h[5];  // h[v][q % 16384]: what voice v produced at counter q

    explicit Song(uint32_t p0) : p(p0)
    {
        for (auto &v : h)
            v.assign(16384, 0.0f);
    }
    float ago(int v, uint32_t k) const { return h[v][(p - k) % 16384]; }
    float echo(int v, float x) const
    {
        return (0.2f * x + 0.8f * ago(v, 12288)) * 0.5f + 0.5f * ago(v, 1);
    }
    int16_t next()
    {
        uint32_t step = p >> 12;
        float e = float(8192 - p % 8192) / 8192.0f;
        float y[5], x = 0;
        char c = LEADPAT[step % 512];
        if (c != '.') {
            double w = omega(c, false, 1);
            float a = float(std::sin(w * double(p)));
            float a2 = float(std::sin(w * double(p) * double(1.01f)));
            a = a > 0.6 ? a * a : 0.0f;
            a2 = a2 > 0.6 ? a2 * a2 : 0.0f;
            x = float((0.5 * e + 0.5) * double(a + a2));
        }
        y[0] = echo(0, x);
        for (int j = 1; j <= 3; j++) {
            c = CHORD[j - 1][step % 128];
            x = 0;
            if (c != '.') {
                float s = float(std::sin(omega(c, false, 0.25) * double(p)));
                x = s < 0.3 ? s * s : 0.0f;
            }
            y[j] = echo(j, x);
        }
        c = BASSPAT[step % 512];
        x = 0;
        if (c != '.') {
            float q = float(std::sin(omega(c, true, 0.125) * double(p)));
            for (int k = 0; k < 4; k++)
                q = q * q;
            x = float(std::fmod(double(20.0f * q), 4.0) * double(4.0f));
        }
        float b = (0.25f * x + 0.75f * ago(4, 6144)) * 0.5f + 0.5f * ago(4, 1);
        b = std::min(0.75f, std::max(-0.75f, b));
        y[4] = b * e;
        float mix = y[0];
        for (int v = 1; v < 5; v++) {
            mix += y[v];
            h[v][p % 16384] = y[v];
        }
        h[0][p % 16384] = y[0];
        p++;
        return int16_t(mix * 0.6f * 32767.0f);
    }
};

const uint32_t STEP = 4096, LOOP = 512 * STEP;

// Starts the show's song afresh at counter p0, echo lines silent, patterns as shipped.
static void restart(uint32_t p0)
{
    p = p0;
    memset(F, 0, sizeof F);
}

// n samples from G, asked for in buffers of 4096 samples as the device does.
static std::vector<int16_t> play(uint32_t n)
{
    std::vector<int16_t> s(n);
    for (uint32_t i = 0; i < n; i += 4096)
        G(nullptr, (Uint8 *)&s[i], 2 * std::min(n - i, 4096u));
    return s;
}

// The shipped patterns, restored after each case that changes them.
struct Patterns : testing::Test {
    const char *l0 = l, *b0 = b, *r0[3] = {r[0], r[1], r[2]};
    void TearDown() override
    {
        l = l0;
        b = b0;
        for (int j = 0; j < 3; j++)
            r[j] = r0[j];
        restart(0);
    }
};

TEST(Score, PatternsAsWritten)
{
    EXPECT_EQ(R, 512);
    EXPECT_EQ(U, 512);
    EXPECT_EQ(D, 128);
    EXPECT_EQ(l, LEADPAT);
    EXPECT_EQ(b, BASSPAT);
    for (int j = 0; j < 3; j++)
        EXPECT_EQ(r[j], CHORD[j]);
}

TEST(Score, LettersGiveTheirPitches)
{
    // The pitches the song above is computed with are the ones the score is written in:
    // voice, letter, frequency in Hz at 22050 samples a second.
    struct { int v; char c; double hz; } notes[] = {
        {0, 'x', 795.0}, {0, 'A', 842.2}, {0, 'C', 945.4}, {0, 'M', 1684.5}, {0, 'O', 1890.8},
        {1, 'l', 99.4}, {1, 'm', 105.3}, {1, 'v', 177.1}, {2, 'E', 265.3}, {3, 'M', 421.1},
        {4, 'e', 16.6}, {4, 'j', 22.1}, {4, 'v', 44.3},
    };
    const double m[5] = {1, 0.25, 0.25, 0.25, 0.125};
    for (auto &n : notes)
        EXPECT_NEAR(omega(n.c, n.v == 4, m[n.v]) * 22050 / (2 * M_PI), n.hz, 0.05)
            << "voice " << n.v << " letter " << n.c;
}

// One whole loop and the first steps of the next, from the show and from the rules.
struct Loop : testing::Test {
    static std::vector<int16_t> show, rule;
    static void SetUpTestSuite()
    {
        const uint32_t n = LOOP + 4 * STEP;
        restart(0);
        show = play(n);
        Song s(0);
        rule.resize(n);
        for (auto &v : rule)
            v = s.next();
    }
};
std::vector<int16_t> Loop::show, Loop::rule;

TEST_F(Loop, EverySampleFollowsTheRules)
{
    ASSERT_EQ(show.size(), rule.size());
    for (size_t i = 0; i < show.size(); i++)
        ASSERT_EQ(show[i], rule[i]) << "sample " << i << ", step " << (i >> 12);
}

TEST_F(Loop, PeaksStayBelowTheSixteenBitLimit)
{
    int lo = 32767, hi = -32768;
    for (int16_t v : show) {
        lo = std::min<int>(lo, v);
        hi = std::max<int>(hi, v);
    }
    EXPECT_GE(lo, 0) << "every voice is non-negative";
    EXPECT_LT(hi, 32767);
    EXPECT_GT(hi, 29000) << "the loudest passages come near the limit";
}

TEST_F(Loop, EchoesCarryOverTheLoopPoint)
{
    // Played from a silent start at the loop point, the first steps lack the tails of
    // the lead's last notes that the running song still carries.
    restart(LOOP);
    std::vector<int16_t> fresh = play(4 * STEP);
    long more = 0;
    for (uint32_t i = 0; i < 4 * STEP; i++)
        more += show[LOOP + i] - fresh[i];
    EXPECT_GT(more / long(4 * STEP), 100) << "mean lift from the carried echoes";
    restart(0);
}

TEST_F(Patterns, VoicesEnterOnTheirSteps)
{
    // Silencing one voice's pattern changes nothing before that voice's first note.
    static const std::string rest(512, '.');
    struct { const char **pat; uint32_t step; } voices[] = {
        {&l, 256}, {&b, 128}, {&r[0], 0}, {&r[1], 0}, {&r[2], 0},
    };
    restart(0);
    std::vector<int16_t> all = play(257 * STEP);
    for (auto &v : voices) {
        const char *keep = *v.pat;
        *v.pat = rest.c_str();
        restart(0);
        std::vector<int16_t> without = play((v.step + 1) * STEP);
        *v.pat = keep;
        uint32_t first = 0;
        while (first < without.size() && without[first] == all[first])
            first++;
        EXPECT_EQ(first / STEP, v.step) << "first sample changed: " << first;
    }
}

TEST_F(Patterns, EveryLoopStartsWithTheChordsAlone)
{
    // At song position 0 (here the second loop, heard from a silent start) the lead
    // and the bass rest: taking them away changes nothing for 128 steps.
    static const std::string rest(512, '.');
    restart(LOOP);
    std::vector<int16_t> with = play(128 * STEP);
    l = b = rest.c_str();
    restart(LOOP);
    std::vector<int16_t> without = play(128 * STEP);
    EXPECT_EQ(with, without);
    EXPECT_GT(*std::max_element(with.begin(), with.end()), 1000) << "the chords sound";
}

// A lone note in step 0 and nothing after it, heard through the echo line of the
// voice: the smoothing tail dies away, then the echo comes back `delay` samples later.
struct EchoCase {
    int voice;       // 1 (first chord) or 4 (bass)
    uint32_t delay;  // samples until the echo returns
    float gain;      // how much of the sound the echo tap brings back
};
const EchoCase echoes[] = {
    {1, 12288, 0.4f},   // chords and lead: 0.8 of the line, halved by the smoothing
    {4, 6144, 0.375f},  // bass: 0.75 of the line, halved
};

TEST_F(Patterns, EchoReturnsAfterItsDelayAndNotBefore)
{
    static const std::string rest(512, '.');
    static const std::string chord = "v" + std::string(127, '.'), bass = "j" + rest.substr(1);
    for (const EchoCase &c : echoes) {
        l = b = r[0] = r[1] = r[2] = rest.c_str();
        if (c.voice == 4)
            b = bass.c_str();
        else
            r[0] = chord.c_str();
        restart(0);
        std::vector<float> y(c.delay + 2);
        for (uint32_t q = 0; q < y.size(); q++) {
            int16_t s;
            G(nullptr, (Uint8 *)&s, 2);
            y[q] = F[c.voice][q % 16384];
            for (int v = 0; v < 5; v++) {
                if (v != c.voice) {
                    ASSERT_EQ(F[v][q % 16384], 0.0f) << "voice " << v << " is silent";
                }
            }
        }
        EXPECT_GT(y[STEP - 1], 0.0f) << "the note sounds in its step";
        for (uint32_t q = STEP + 256; q <= c.delay; q++)
            ASSERT_EQ(y[q], 0.0f) << "voice " << c.voice << " sample " << q;
        float env = float(8192 - (c.delay + 1) % 8192) / 8192.0f;
        float want = c.voice == 4 ? c.gain * y[1] * env : c.gain * y[1];
        ASSERT_GT(y[1], 0.0f);
        EXPECT_FLOAT_EQ(y[c.delay + 1], want) << "voice " << c.voice;
    }
}

TEST(Echo, LinesHoldEachSampleTwice)
{
    restart(300 * STEP);
    play(5 * STEP);
    for (int v = 0; v < 5; v++)
        for (int g = 0; g < 16384; g++)
            ASSERT_EQ(F[v][g], F[v][g + 16384]) << "voice " << v << " index " << g;
    restart(0);
}

TEST(Echo, BassFollowsTheEnvelopeAndItsClamp)
{
    // In the bass's steps the bass line never exceeds 0.75 times the envelope, which
    // falls from 1 over two steps; the clamp is reached.
    restart(136 * STEP);
    float top = 0;
    for (uint32_t q = 0; q < 4 * STEP; q++) {
        uint32_t at = p;
        int16_t s;
        G(nullptr, (Uint8 *)&s, 2);
        float e = float(8192 - at % 8192) / 8192.0f, y = F[4][at % 16384];
        ASSERT_LE(y, 0.75f * e) << "sample " << at;
        ASSERT_GE(y, 0.0f);
        top = std::max(top, y / e);
    }
    EXPECT_EQ(top, 0.75f);
    restart(0);
}

TEST(Counter, RunsOnPastTwoToTheThirtyOne)
{
    // The counter keeps counting (and the song keeps its place) where a signed
    // counter would turn negative; at 2^32 it wraps onto a loop boundary.
    for (uint32_t p0 : {0x80000000u - 2 * STEP, 0u - 2 * STEP}) {
        restart(p0);
        std::vector<int16_t> got = play(4 * STEP);
        EXPECT_EQ(p, p0 + 4 * STEP);
        Song s(p0);
        for (size_t i = 0; i < got.size(); i++)
            ASSERT_EQ(got[i], s.next()) << "sample " << i << " after " << p0;
        EXPECT_GT(*std::max_element(got.begin(), got.end()), 1000);
    }
    restart(0);
}

// ---- The show itself, end to end ----

// Two seconds of the show under the capture tool: its first and last frames and sound.
struct Played : testing::Test {
    static ::Run run;
    static void SetUpTestSuite() { run = capture("orrimar", {"--seconds", "2", "--frames", "0,119"}); }
};
::Run Played::run;

TEST_F(Played, SoundIsTheSongFromItsStart)
{
    ASSERT_EQ(run.status, 0) << run.log;
    Wav w = sound(run);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    ASSERT_GE(w.samples.size(), 11 * STEP) << "two seconds of buffers of 4096 samples";
    EXPECT_EQ(w.samples.size() % STEP, 0u);
    restart(0);
    EXPECT_EQ(w.samples, play(w.samples.size()));
}

TEST_F(Played, FramesShowTwoLitChainsOnBlack)
{
    ASSERT_EQ(run.status, 0) << run.log;
    int w = 0, h = 0;
    std::vector<uint32_t> first = frame(run, 0), last = frame(run, 119, &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    ASSERT_EQ(first.size(), last.size());
    EXPECT_NE(first, last) << "the chains move";
    size_t black = 0, orange = 0, blue = 0, white = 0;
    for (uint32_t c : last) {
        int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
        black += c == 0;
        orange += r > g + 40 && r > b + 40;   // the fine chain under its orange light
        blue += b > r + 40;                  // the teal light below the fine chain, the coarse chain's pale blue
        white += r > 240 && g > 240 && b > 240;  // highlights, and spheres summed over each other
    }
    EXPECT_GT(black, last.size() / 2) << "a black background";
    EXPECT_GT(orange, 1000u);
    EXPECT_GT(blue, 1000u);
    EXPECT_GT(white, 20u);
}

// The smoothed clock of frame n on the capture's 60 Hz display: the n-th pass reads the
// ticks after n presents, each waiting for the next blank, and n delays of 1 ms.
static float smoothed(int n)
{
    float t = 0;
    for (int k = 0; k <= n; k++)
        t = float(0.75 * double(t) + 0.25 * double(k ? (50 * k + 3) / 3 : 0));
    return t;
}

// The pixel (column, row from the top) where a point of the world is drawn, seen from
// the circling camera at time t, and the point's distance in front of the camera.
static double project(float t, const float v[3], int *col, int *row)
{
    float a = float(double(t) * 0.0001);
    double e[3] = {3 * std::cos(double(a)), 0, 3 * std::sin(double(a))};
    double f[3] = {-e[0] / 3, 0, -e[2] / 3};  // looking at the origin
    double s[3] = {-f[2], 0, f[0]};            // f x (0, 1, 0)
    double d[3] = {v[0] - e[0], v[1] - e[1], v[2] - e[2]};
    double xe = s[0] * d[0] + s[2] * d[2], ye = d[1], ze = f[0] * d[0] + f[2] * d[2];
    double c = 1 / std::tan(22.5 * M_PI / 180);
    double x = (c / (640.0 / 480) * xe / ze + 1) * 320, y = (c * ye / ze + 1) * 240;
    *col = int(std::floor(x));
    *row = 479 - int(std::floor(y));
    return ze;
}

TEST_F(Played, SpheresSitWhereTheCameraSeesThem)
{
    // Frame 0 is drawn with the clock still at 0, frame 119 two seconds on, when the
    // chains have changed their shape. Each fine sphere covers the pixel its centre
    // projects to; each coarse sphere in front of the camera, most of them far off and
    // a few pixels wide, lights a pixel within two of its centre's.
    ASSERT_EQ(run.status, 0) << run.log;
    struct {
        int n;      // spheres
        float s;    // scale
        int r;      // how far from the centre's pixel to look
        int least;  // spheres of the chain in view
    } chains[] = {{100, 1, 0, 80}, {1000, 15, 2, 30}};
    for (int n : {0, 119}) {
        std::vector<uint32_t> px = frame(run, n);
        ASSERT_EQ(px.size(), 640u * 480u);
        float t = smoothed(n);
        for (auto &c : chains) {
            int seen = 0, lit = 0;
            for (int i = 0; i < c.n; i++) {
                float v[3];
                int col, row;
                place(t, i, c.s, v);
                if (project(t, v, &col, &row) < 0.7 || col < c.r || col >= 640 - c.r || row < c.r || row >= 480 - c.r)
                    continue;
                seen++;
                bool any = false;
                for (int y = row - c.r; y <= row + c.r; y++)
                    for (int x = col - c.r; x <= col + c.r; x++)
                        any |= px[y * 640 + x] != 0;
                lit += any;
            }
            EXPECT_EQ(lit, seen) << "frame " << n << ", chain of " << c.n;
            EXPECT_GE(seen, c.least) << "frame " << n << ", chain of " << c.n;
        }
    }
}

const std::vector<EndCase> ends = {
    {"escape@f30", 30},
    {"close@f30", 30},                   // the window's close request
    {"a@f20,space@f20,escape@f20", 24},  // one event a frame: a, space and their releases first
    {"motion*5@f10,return@f12,escape@f15", 17},  // each waits its turn behind those before it
};

TEST(End, EscapeOrCloseEndsItOneEventAFrame)
{
    expect_ends("orrimar", {"--seconds", "2"}, ends);
}

TEST(End, OtherKeysDoNot)
{
    expect_runs_on("orrimar", {"--seconds", "1", "--keys", "a@f5,space@f10,return@f15,q@f20,#282@f25"}, 60);
}

const std::vector<StartCase> starts = {
    {"SDL_VIDEODRIVER=nosuch SDL_AUDIODRIVER=dummy", 1, ""},   // no video: the library cannot start
    {"SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=nosuch", 1, ""},  // no audio driver either
    {"SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/out.raw", 2, ""},
    {"SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", 3, "orrimar: cannot set the 640x480 OpenGL display mode: "},
};

TEST(Start, FailuresEndWithTheirStatus)
{
    expect_start_failures("orrimar", starts);
}
