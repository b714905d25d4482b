// sornel tests: the prism, the chain, the height map, the surface and the sound, checked
// against their rules; the show itself run end to end, its frames drawn again here.
#include "sornel.h"
#include "e2e.h"
#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// ---- A stand-in for the OpenGL calls the scene makes ----
// Defined in the test program, these take the place of the library's own for the scene
// code linked into it. While `recording` they note the exact arguments of every call;
// otherwise they pass the call on to the library, for the frames drawn here.

struct Call {
    std::string f;          // the function's name
    std::vector<double> a;  // its arguments; enums and floats are exact as doubles
    bool operator==(const Call &o) const { return f == o.f && a == o.a; }
};
static std::vector<Call> gl;
static bool recording = false;

template <class... A>
static void pass(const char *name, void *&real, A... a)
{
    if (recording) {
        gl.push_back({name, {double(a)...}});
        return;
    }
    if (!real)
        real = dlsym(RTLD_NEXT, name);
    ((void (*)(A...))real)(a...);
}

extern "C" {
void glBegin(GLenum m) { static void *f; pass("glBegin", f, m); }
void glEnd() { static void *f; pass("glEnd", f); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { static void *f; pass("glNormal3f", f, x, y, z); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { static void *f; pass("glVertex3f", f, x, y, z); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { static void *f; pass("glColor4f", f, r, g, b, a); }
void glRotatef(GLfloat d, GLfloat x, GLfloat y, GLfloat z) { static void *f; pass("glRotatef", f, d, x, y, z); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { static void *f; pass("glTranslatef", f, x, y, z); }
}

// Runs f with the stand-in noting its calls, and returns them.
template <class F>
static std::vector<Call> record(F f)
{
    gl.clear();
    recording = true;
    f();
    recording = false;
    return gl;
}

static std::string show(const Call &c)
{
    std::string s = c.f + "(";
    char v[32];
    for (double x : c.a) {
        snprintf(v, sizeof v, "%.9g ", x);  // enough digits to tell two floats apart
        s += v;
    }
    return s + ")";
}

static void same(const std::vector<Call> &got, const std::vector<Call> &want, const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++)
        ASSERT_EQ(got[i], want[i]) << what << ", call " << i << ": " << show(got[i]) << " wanted " << show(want[i]);
}

// ---- The prism ----

// The calls of a prism of height h: caps rounded from the double cosine and sine, the
// side from their single-precision values, which are also its normals.
static std::vector<Call> prism(float h)
{
    auto v = [](double x, double y, double z) { return Call{"glVertex3f", {float(x), float(y), float(z)}}; };
    std::vector<Call> w;
    w.push_back({"glBegin", {GL_TRIANGLE_FAN}});
    w.push_back({"glNormal3f", {0, 0, -1}});
    w.push_back(v(0, 0, 0));
    for (int k = 0; k < 10; k++)
        w.push_back(v(0.1 * cos(0.7 * k), 0.1 * sin(0.7 * k), 0));
    w.push_back({"glEnd", {}});
    w.push_back({"glBegin", {GL_TRIANGLE_FAN}});
    w.push_back({"glNormal3f", {0, 0, 1}});
    w.push_back(v(0, 0, h));
    for (int k = 9; k >= 0; k--)
        w.push_back(v(0.1 * cos(0.7 * k), 0.1 * sin(0.7 * k), h));
    w.push_back({"glEnd", {}});
    w.push_back({"glBegin", {GL_QUAD_STRIP}});
    for (int k = 0; k < 10; k++) {
        float c = float(cos(0.7 * k)), s = float(sin(0.7 * k));
        w.push_back({"glNormal3f", {c, s, 0}});
        w.push_back(v(0.1 * double(c), 0.1 * double(s), 0));
        w.push_back(v(0.1 * double(c), 0.1 * double(s), h));
    }
    w.push_back({"glEnd", {}});
    return w;
}

TEST(Prism, CapsAndSideAsTheRimGives)
{
    for (float h : {0.0f, float(std::sin(1.0)), -0.75f})  // the first link; a link's height; towards -z
        same(record([&] { c(h); }), prism(h), "c(" + std::to_string(h) + ")");
}

TEST(Prism, ZeroHeightIsTwoFlatFansAndAFlatStrip)
{
    std::vector<Call> g = record([] { c(0); });
    int fans = 0, strips = 0, points = 0;
    for (const Call &k : g) {
        fans += k == Call{"glBegin", {GL_TRIANGLE_FAN}};
        strips += k == Call{"glBegin", {GL_QUAD_STRIP}};
        if (k.f == "glVertex3f") {
            points++;
            EXPECT_EQ(k.a[2], 0.0) << show(k);
            EXPECT_LE(std::hypot(k.a[0], k.a[1]), 0.1 + 1e-7) << show(k);
        }
    }
    EXPECT_EQ(fans, 2);
    EXPECT_EQ(strips, 1);
    EXPECT_EQ(points, 11 + 11 + 20);
    // The rim closes past a full turn: its last point lies just beyond the first.
    EXPECT_EQ(g[12], (Call{"glVertex3f", {float(0.1 * cos(6.3)), float(0.1 * sin(6.3)), 0}}));
    EXPECT_GT(g[12].a[1], 0.0);
    // The side's last normal is the one the surface lights with later.
    EXPECT_EQ(g[g.size() - 4], (Call{"glNormal3f", {float(cos(6.3)), float(sin(6.3)), 0}}));
}

// ---- The chain ----

// The calls of the chain at time t (seconds/10): each link turned, coloured and moved on
// from the one before, then its prism as tall as sin a.
static std::vector<Call> chain(float t)
{
    std::vector<Call> w;
    for (int a = 0; a < 629; a++) {
        float sa = float(sin(double(a))), ca = float(cos(double(a)));
        w.push_back({"glRotatef", {float(double(-t) - 0.5), -t, float(0.01 - double(t)), 0.3f}});
        w.push_back({"glColor4f", {ca, sa, sa, 0.5}});
        w.push_back({"glTranslatef", {sa, ca, sa}});
        std::vector<Call> p = prism(sa);
        w.insert(w.end(), p.begin(), p.end());
    }
    return w;
}

TEST(Chain, EachLinkTurnsAndMovesOnFromTheLast)
{
    // At the start, at 66 ms (where the axis's 0.01 - o taken in float would round the
    // other way from the double), at 12.345 s (o = 1.2345) and near the end of the scene.
    for (float ms : {0.0f, 66.0f, 12345.0f, 44999.0f}) {
        o = ms;
        std::vector<Call> g = record(C);
        EXPECT_EQ(float(o), ms / 10000) << "the chain leaves o rescaled";
        same(g, chain(ms / 10000), "chain at " + std::to_string(ms) + " ms");
    }
    o = 0;
}

// ---- The height map ----

struct MapCase {
    float o;    // the time the map is made at
    int i, j;   // the place
    int want;   // 100 sin(i j o), truncated toward zero
};
const MapCase maps[] = {
    {0.5f, 1, 1, 47},
    {0.5f, 2, 3, 14},
    {0.5f, 1, 7, -35},                  // sin 3.5 = -0.3508: toward zero, not -36
    {157.5f, 98, 98, -25},              // the surface at 47.25 s
    {50000.0f / 300, 98, 98, 15},       // i j o rounded to float first; in double it would be 12
    {50000.0f / 300, 97, 89, 34},
    {1.2345f, 50, 60, 42},
};

TEST(Map, InterferenceOfProductFrequencies)
{
    for (const MapCase &m : maps) {
        o = m.o;
        ihm();
        EXPECT_EQ(hm[m.i][m.j], m.want) << "o = " << m.o << " at " << m.i << ", " << m.j;
        EXPECT_EQ(hm[m.j][m.i], m.want) << "the map is symmetric";
        EXPECT_EQ(hm[0][m.j], 0);
    }
    o = 0;
}

TEST(Map, FarRowAndColumnAreNeverWritten)
{
    hm[99][5] = 7, hm[5][99] = -7, hm[99][99] = 3;
    o = 1.2345f;
    ihm();
    EXPECT_EQ(hm[99][5], 7);
    EXPECT_EQ(hm[5][99], -7);
    EXPECT_EQ(hm[99][99], 3);
    hm[99][5] = hm[5][99] = hm[99][99] = 0;
    o = 0;
    ihm();
    for (auto &row : hm)
        for (int v : row)
            ASSERT_EQ(v, 0) << "time 0 gives the flat map";
}

// ---- The surface ----

using Map = std::vector<std::vector<int>>;  // 100 x 100 heights

// The calls of the surface over the map m: one quad per cell, no normals.
static std::vector<Call> quads(const Map &m)
{
    auto z = [&](int i, int j) { return double(float(m[size_t(i)][size_t(j)]) * 25 / 64 - 50); };  // h/256*100, exact
    std::vector<Call> w;
    for (int i = 0; i < 99; i++)
        for (int j = 0; j < 99; j++) {
            w.push_back({"glBegin", {GL_QUADS}});
            w.push_back({"glColor4f", {float(i) / 99, float(j) / 45, 0.5, 0.1f}});
            w.push_back({"glVertex3f", {double(j), double(i), z(i, j)}});
            w.push_back({"glVertex3f", {double(j + 1), double(i), z(i, j + 1)}});
            w.push_back({"glVertex3f", {double(j + 1), double(i + 1), z(i + 1, j + 1)}});
            w.push_back({"glVertex3f", {double(j), double(i + 1), z(i + 1, j)}});
            w.push_back({"glEnd", {}});
        }
    return w;
}

TEST(Surface, OneQuadPerCellOverTheMapWithoutNormals)
{
    // A map with every height from -100 to 100 somewhere, the far edge included.
    Map m(100, std::vector<int>(100));
    for (int i = 0; i < 100; i++)
        for (int j = 0; j < 100; j++)
            hm[i][j] = m[size_t(i)][size_t(j)] = (i * 37 + j * 11) % 201 - 100;
    std::vector<Call> g = record(surface), want = quads(m);
    same(g, want, "surface");
    // Heights -100 and 100 lie at -89.0625 and -10.9375; green passes 1 after column 45.
    EXPECT_EQ(want[2], (Call{"glVertex3f", {0, 0, -89.0625}}));
    EXPECT_EQ(g[44 * 7 + 2].a[2], -57.03125) << "cell (0, 44) starts at height -18";
    EXPECT_EQ(g[98 * 7 + 4].a[2], -41.796875) << "cell (0, 98) reaches height 21 at (1, 99), the far edge";
    EXPECT_EQ(g[45 * 7 + 1].a[1], 1.0);
    EXPECT_GT(g[46 * 7 + 1].a[1], 1.0);
    memset(hm, 0, sizeof hm);
}

// ---- The sound ----

// rand()'s first 10000 bytes from its default seed, as 16-bit little-endian samples.
static std::vector<int16_t> noise_samples()
{
    srand(1);
    std::vector<uint8_t> b(10000);
    for (auto &v : b)
        v = uint8_t(rand() % 256);
    std::vector<int16_t> d(5000);
    for (int i = 0; i < 5000; i++)
        d[size_t(i)] = int16_t(b[size_t(2 * i)] | b[size_t(2 * i + 1)] << 8);
    return d;
}

// The callback as the rules write it: a float sine tone laid over the stereo frames, the
// noise hit started by the pattern and added with 16-bit wrap-around.
struct Callback {
    const std::string pattern = "|...*...*...*...|...*...*...*...";
    std::vector<int16_t> hit = noise_samples();
    int at = 0;        // pattern step
    int pos = 5000;    // place in the hit; 5000 when none plays
    int vol = 0;       // its volume in 1/256

    // The next buffer of len bytes, laid over the bytes b came with.
    std::vector<uint8_t> next(float time, std::vector<uint8_t> b)
    {
        char c = pattern[size_t(at)];
        if (c != '.') {
            pos = 0;
            vol = c == '|' ? 204 : 76;
        }
        size_t n = b.size() / 4;
        float ph = float(std::sin(double(time)));
        for (size_t i = 0; i < n; i++) {
            float v = float(std::sin(double(ph)));
            memcpy(&b[4 * i], &v, 4);
            ph = ph + 6.2829999923706055f;
        }
        for (size_t i = 0; i < n && pos < 5000; i++, pos++) {
            int d = hit[size_t(pos)] * vol;
            int add = d >= 0 ? d / 256 : -((-d + 255) / 256);  // floored
            for (int ch = 0; ch < 2; ch++) {
                uint16_t s = uint16_t(b[4 * i + 2 * ch] | b[4 * i + 2 * ch + 1] << 8);
                s = uint16_t(s + add);
                b[4 * i + 2 * ch] = uint8_t(s);
                b[4 * i + 2 * ch + 1] = uint8_t(s >> 8);
            }
        }
        at = (at + 1) % 32;
        return b;
    }
};

// The show's sound afresh: pattern at its start, slots idle, the noise made again.
static void reset_sound()
{
    step = 0;
    voz[0] = voz[1] = {};
    srand(1);
    noise();
}

static std::vector<uint8_t> call(float time, std::vector<uint8_t> b)
{
    o = time;
    s(nullptr, b.data(), int(b.size()));
    return b;
}

static int16_t sample(const std::vector<uint8_t> &b, size_t frame, int ch)
{
    return int16_t(b[4 * frame + 2 * size_t(ch)] | b[4 * frame + 2 * size_t(ch) + 1] << 8);
}

static float tone(const std::vector<uint8_t> &b, size_t frame)
{
    float v;
    memcpy(&v, &b[4 * frame], 4);
    return v;
}

const size_t BUF = 16384;  // one buffer: 4096 stereo frames

TEST(Sound, NoiseIsRandsBytesFromItsDefaultSeed)
{
    reset_sound();
    std::vector<int16_t> d = noise_samples();
    EXPECT_EQ(snds[0].n, 10000);
    ASSERT_NE(snds[0].d, nullptr);
    EXPECT_TRUE(std::equal(d.begin(), d.end(), snds[0].d));
}

TEST(Sound, FirstCallStartsTheLoudHitOverTheTone)
{
    reset_sound();
    std::vector<int16_t> d = noise_samples();
    std::vector<uint8_t> b = call(0, std::vector<uint8_t>(BUF));
    EXPECT_EQ(step, 1);
    EXPECT_EQ(voz[0].l, 204);
    EXPECT_EQ(voz[0].r, 204);
    EXPECT_EQ(voz[1].d, nullptr) << "slot 1 stays idle";
    // At time 0 the tone starts from phase sin 0 = 0: its first float is +0, all bits clear.
    EXPECT_EQ(sample(b, 0, 0), int16_t(d[0] * 204 >> 8));
    EXPECT_EQ(sample(b, 0, 1), int16_t(d[0] * 204 >> 8));
    // Every frame is the tone's float with the hit's sample added to both halves.
    float ph = 0;
    for (size_t j = 0; j < 4096; j++) {
        float v = float(std::sin(double(ph)));
        ph += float(3.1415f + 3.1415f);
        uint32_t bits;
        memcpy(&bits, &v, 4);
        int add = int(std::floor(d[j] * 204 / 256.0));
        ASSERT_EQ(sample(b, j, 0), int16_t(uint16_t(bits + add))) << "frame " << j;
        ASSERT_EQ(sample(b, j, 1), int16_t(uint16_t((bits >> 16) + add))) << "frame " << j;
    }
}

TEST(Sound, HitRunsOnIntoTheNextBufferThenTheToneIsAlone)
{
    reset_sound();
    std::vector<int16_t> d = noise_samples();
    call(0.25f, std::vector<uint8_t>(BUF));  // step 0: the hit's first 4096 frames
    Callback bare;                          // a "." step with nothing playing: the tone alone
    bare.at = 1;
    // Step 1 ("."): the hit's last 904 frames, then the tone alone.
    std::vector<uint8_t> b = call(0.75f, std::vector<uint8_t>(BUF)), t = bare.next(0.75f, std::vector<uint8_t>(BUF));
    for (size_t j = 0; j < 4096; j++)
        for (int ch = 0; ch < 2; ch++) {
            int add = j < 904 ? int(std::floor(d[4096 + j] * 204 / 256.0)) : 0;
            ASSERT_EQ(sample(b, j, ch), int16_t(uint16_t(sample(t, j, ch) + add))) << "frame " << j;
        }
    EXPECT_EQ(voz[0].d, nullptr) << "the slot is idle after its 5000 samples";
    // Step 2 ("."), the slot idle: the tone alone.
    EXPECT_EQ(call(1.25f, std::vector<uint8_t>(BUF)), bare.next(1.25f, std::vector<uint8_t>(BUF)));
}

TEST(Sound, NewHitStartsSlotZeroOver)
{
    // A soft hit started while a loud one still plays begins from the hit's first sample.
    reset_sound();
    call(0, std::vector<uint8_t>(BUF));
    ASSERT_EQ(voz[0].p, 4096);
    step = 4;
    std::vector<uint8_t> got = call(2.0f, std::vector<uint8_t>(BUF));
    Callback m;
    m.at = 4;
    EXPECT_EQ(got, m.next(2.0f, std::vector<uint8_t>(BUF)));
    EXPECT_EQ(voz[0].p, 4096);
    EXPECT_EQ(voz[0].l, 76);
}

TEST(Sound, TwoTurnsOfThePatternFollowTheRules)
{
    // Times as the callback may read them: 0, the chain's ms/10000, raw ticks, ms/300.
    reset_sound();
    Callback m;
    for (int k = 0; k < 70; k++) {
        float t = k % 4 == 0 ? 0 : k % 4 == 1 ? k * 0.0371f : k % 4 == 2 ? float(k * 187) : k * 0.6193f + 150;
        std::vector<uint8_t> got = call(t, std::vector<uint8_t>(BUF));
        ASSERT_EQ(got, m.next(t, std::vector<uint8_t>(BUF))) << "call " << k;
    }
    EXPECT_EQ(step, 70 % 32);
}

TEST(Sound, RightChannelHoldsTheSignAndExponentBands)
{
    // With no hit, a tone value between 0.1 and 1 in size puts the right sample in
    // 15820..16255 when positive and -16948..-16513 when negative.
    int pos = 0, neg = 0;
    for (float t : {0.4f, 2.0f, 4.0f, 157.5f, 12345.0f}) {
        reset_sound();
        step = 2;
        std::vector<uint8_t> b = call(t, std::vector<uint8_t>(BUF));
        EXPECT_EQ(tone(b, 0), float(std::sin(double(float(std::sin(double(t))))))) << "the buffer starts at phase sin o";
        for (size_t j = 0; j < 4096; j++) {
            float v = tone(b, j);
            int r = sample(b, j, 1);
            ASSERT_LE(std::fabs(v), 1.0f);
            if (v >= 0.1f) {
                pos++;
                ASSERT_TRUE(r >= 15820 && r <= 16255) << "t " << t << " frame " << j << ": " << r;
            } else if (v <= -0.1f) {
                neg++;
                ASSERT_TRUE(r >= -16948 && r <= -16513) << "t " << t << " frame " << j << ": " << r;
            }
        }
    }
    EXPECT_GT(pos, 1000);
    EXPECT_GT(neg, 1000);
}

TEST(Sound, HitWrapsRoundSixteenBitsWithoutClipping)
{
    // The loud hit over a tone near 0.5: the right sample sits near 16128, so a hit
    // sample above about 20700 carries it past 32767 to the negative end.
    reset_sound();
    std::vector<int16_t> d = noise_samples();
    std::vector<uint8_t> b = call(0.55f, std::vector<uint8_t>(BUF));
    Callback bare;  // the same tone on a "." step
    bare.at = 1;
    std::vector<uint8_t> t = bare.next(0.55f, std::vector<uint8_t>(BUF));
    int wrapped = 0;
    for (size_t j = 0; j < 4096; j++)
        for (int ch = 0; ch < 2; ch++) {
            int sum = sample(t, j, ch) + int(std::floor(d[j] * 204 / 256.0));
            wrapped += sum > 32767 || sum < -32768;
            ASSERT_EQ(sample(b, j, ch), int16_t(uint16_t(sum))) << "frame " << j << " channel " << ch;
        }
    EXPECT_GT(wrapped, 10) << "the case really wraps";
}

TEST(Sound, BytesPastTheLastWholeFrameAreLeft)
{
    for (int extra : {1, 2, 3}) {
        reset_sound();
        Callback m;
        std::vector<uint8_t> in(400 + size_t(extra), 0xA5);
        std::vector<uint8_t> got = call(1.5f, in);
        EXPECT_EQ(got, m.next(1.5f, in)) << extra;
        for (int k = 0; k < extra; k++)
            EXPECT_EQ(got[400 + size_t(k)], 0xA5) << extra;
        EXPECT_NE(got[399], 0xA5) << "the last whole frame is written";
    }
}

TEST(Sound, ToneStepsItsPhaseInSinglePrecision)
{
    float out[3];
    float ph = rs(800, 0.25f, out, 3);
    float p1 = 0.25f + 6.2829999923706055f, p2 = p1 + 6.2829999923706055f;
    EXPECT_EQ(out[0], float(std::sin(0.25)));
    EXPECT_EQ(out[1], float(std::sin(double(p1))));
    EXPECT_EQ(out[2], float(std::sin(double(p2))));
    EXPECT_EQ(ph, p2 + 6.2829999923706055f);
    EXPECT_EQ(double(P + P), 6.2829999923706055);
    EXPECT_EQ(std::string(dp), "|...*...*...*...|...*...*...*...");
}

// ---- Frames drawn here from the rules, in a hidden window of this process ----

// Opens the window once and sets it up as the show does: additive blending, no depth
// test, colour-driven material of both faces, one directional light set with the
// identity view.
static bool screen()
{
    static int ok = -1;
    if (ok >= 0)
        return ok;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ok = SDL_Init(SDL_INIT_VIDEO) == 0 && SDL_SetVideoMode(500, 400, 32, SDL_OPENGL);
    if (!ok)
        return false;
    static const float spec[4] = {1, 1, 1, 0}, light[4] = {1, 1, 1, 0};
    glEnable(GL_BLEND);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, spec);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    return true;
}

// Issues the calls to the library.
static void play(const std::vector<Call> &calls)
{
    for (const Call &k : calls) {
        const std::vector<double> &a = k.a;
        if (k.f == "glBegin")
            glBegin(GLenum(a[0]));
        else if (k.f == "glEnd")
            glEnd();
        else if (k.f == "glNormal3f")
            glNormal3f(float(a[0]), float(a[1]), float(a[2]));
        else if (k.f == "glVertex3f")
            glVertex3f(float(a[0]), float(a[1]), float(a[2]));
        else if (k.f == "glColor4f")
            glColor4f(float(a[0]), float(a[1]), float(a[2]), float(a[3]));
        else if (k.f == "glRotatef")
            glRotatef(float(a[0]), float(a[1]), float(a[2]), float(a[3]));
        else if (k.f == "glTranslatef")
            glTranslatef(float(a[0]), float(a[1]), float(a[2]));
        else if (k.f == "glScalef")
            glScalef(float(a[0]), float(a[1]), float(a[2]));
        else
            ADD_FAILURE() << k.f;
    }
}

// The show's time value in frame drawn at ms: the chain's ms/10000, the surface's ms/300.
static float time_of(unsigned ms)
{
    return ms < 45000 ? float(ms) / 10000 : float(ms) / 300;
}

// The height map made at time t.
static Map map_at(float t)
{
    Map m(100, std::vector<int>(100));
    for (int i = 0; i < 99; i++)
        for (int j = 0; j < 99; j++)
            m[size_t(i)][size_t(j)] = int(100 * std::sin(double(float(i * j) * t)));
    return m;
}

// The frame drawn at ms (over the map m in the surface scene), as 0x00RRGGBB words from
// the top row down.
static std::vector<uint32_t> drawn(unsigned ms, const Map &m)
{
    std::vector<Call> w;
    float t = time_of(ms);
    if (ms < 45000) {
        w = {{"glRotatef", {float(ms) / 100, 0, 0.1f, 1}}, {"glTranslatef", {0, 0, 7}}};
        std::vector<Call> c = chain(t);
        w.insert(w.end(), c.begin(), c.end());
    } else {
        // The normal the chain's last prism left current lights the whole surface.
        w = {{"glNormal3f", {float(cos(6.3)), float(sin(6.3)), 0}},
             {"glTranslatef", {0, -5, -8}},
             {"glScalef", {0.2f, 0.2f, 0.2f}},
             {"glRotatef", {t, -1, 1, 0}},
             {"glTranslatef", {-50, -50, 0}}};
        std::vector<Call> q = quads(m);
        w.insert(w.end(), q.begin(), q.end());
    }
    glShadeModel(ms < 45000 ? GL_FLAT : GL_SMOOTH);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(65, 1.25, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
    play(w);
    std::vector<uint32_t> up(500 * 400), px(500 * 400);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 500, 400, GL_BGRA, GL_UNSIGNED_BYTE, up.data());
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 500; x++)
            px[size_t(y * 500 + x)] = up[size_t((399 - y) * 500 + x)] & 0xFFFFFF;
    return px;
}

// ---- The show itself, end to end ----

// A run at 4/9 frames a second, one frame every 2.25 s: twenty chain frames, then the
// surface from 45 s. The window's close request comes at frame 22, a key at frame 35.
struct Played : testing::Test {
    static ::Run run;
    static void SetUpTestSuite()
    {
        run = capture("sornel", {"--fps", "4/9", "--seconds", "81", "--frames", "0,10,19-23,25,34",
                                 "--keys", "close@f22,a@f35", "--until-exit"});
    }
    static unsigned ms(int k) { return 2250u * unsigned(k); }
    // Buffers asked for by the time frame k is drawn: two when playback starts, then
    // one as each starts playing.
    static int calls(int k) { return int(uint64_t(ms(k)) * 22050 / 4096000) + 2; }
    // The pattern's step while frame k is drawn.
    static char beat(int k) { return "|...*...*...*...|...*...*...*..."[calls(k) % 32]; }
};
::Run Played::run;

TEST_F(Played, RunsUntilTheKeyThroughTheCloseRequest)
{
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.frames, 35) << "ends before drawing the frame of the key";
}

TEST_F(Played, ChainFramesAreThePrismsAsTheyTurn)
{
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_TRUE(screen()) << SDL_GetError();
    for (int k : {0, 10, 19}) {
        int w = 0, h = 0;
        std::vector<uint32_t> f = frame(run, k, &w, &h);
        ASSERT_EQ(w, 500);
        ASSERT_EQ(h, 400);
        EXPECT_GT(std::count_if(f.begin(), f.end(), [](uint32_t c) { return c != 0; }), 5000) << "frame " << k;
        EXPECT_TRUE(f == drawn(ms(k), {})) << "frame " << k;
    }
}

TEST_F(Played, SurfaceStartsFlatAndTakesNewHeightsOnlyOnLoudSteps)
{
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_TRUE(screen()) << SDL_GetError();
    // Frame 20 (45 s) stands on a soft step: the map is still the flat one of the start.
    // Frames 21 and 25 stand on the loud steps 0 and 16 and make a new map; the frames
    // between and after keep the last one.
    EXPECT_EQ(beat(20), '*');
    EXPECT_EQ(beat(21), '|');
    EXPECT_EQ(beat(25), '|');
    Map m(100, std::vector<int>(100));
    for (int k = 20; k <= 34; k++) {
        if (beat(k) == '|')
            m = map_at(time_of(ms(k)));
        std::vector<uint32_t> f = frame(run, k);
        if (f.empty())
            continue;  // not written
        EXPECT_TRUE(f == drawn(ms(k), m)) << "frame " << k;
        if (beat(k) != '|') {
            EXPECT_FALSE(f == drawn(ms(k), map_at(time_of(ms(k))))) << "frame " << k << " makes no map of its own";
        }
    }
    // From about 70 s the surface has turned far enough for the normal it lights with to
    // face the light: the sheet glows white where the quads pile up.
    std::vector<uint32_t> f = frame(run, 34);
    EXPECT_GT(std::count_if(f.begin(), f.end(), [](uint32_t c) { return c == 0xFFFFFF; }), 2000);
}

TEST_F(Played, SoundIsTheCallbackAtTheTimesItRan)
{
    ASSERT_EQ(run.status, 0) << run.log;
    Wav w = sound(run);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.bits, 16);
    ASSERT_EQ(w.samples.size(), size_t(calls(35)) * 8192);
    // The first two buffers are made before the first frame, with the time still 0;
    // each later one in the present of the frame before the blank it is due by.
    Callback m;
    int k = 0;
    for (int n = 0; n < calls(35); n++) {
        while (calls(k + 1) <= n)
            k++;
        float t = n < 2 ? 0 : time_of(ms(k));
        std::vector<uint8_t> b = m.next(t, std::vector<uint8_t>(BUF));
        for (size_t j = 0; j < 8192; j++)
            ASSERT_EQ(w.samples[size_t(n) * 8192 + j], int16_t(b[2 * j] | b[2 * j + 1] << 8)) << "buffer " << n << " sample " << j;
    }
}

const std::vector<EndCase> ends = {
    {"a@f3", 3},
    {"escape@f2", 2},
    {"lshift@f4", 4},                // any key, a modifier too
    {"close@f2,a@f2", 3},            // the close request is taken first, and ignored
    {"motion*3@f1,space@f1", 4},     // one event a frame: the key waits behind the motions
};

TEST(End, AnyKeyEndsItOneEventAFrame)
{
    expect_ends("sornel", {"--seconds", "0.2", "--frames", "0"}, ends);
}

TEST(End, CloseRequestAndMotionDoNot)
{
    expect_runs_on("sornel", {"--seconds", "0.1", "--frames", "0", "--keys", "close@f1,motion@f2,close@f3"}, 6);
}

const std::vector<StartCase> starts = {
    {"SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", 3, "sornel: cannot set the 500x400 OpenGL display mode: "},  // no OpenGL
    {"SDL_VIDEODRIVER=nosuch SDL_AUDIODRIVER=dummy", 3, "sornel: cannot set the 500x400 OpenGL display mode: "},  // no video at all
};

TEST(Start, NoOpenGLWindowExitsThree)
{
    expect_start_failures("sornel", starts);
}
