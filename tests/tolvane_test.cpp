// tolvane tests: the byte-wise sound, the textures, the clocks and phases, the drawing's
// order of work, and the show run end to end through its phases.
#include "tolvane.h"
#include "e2e.h"
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// ---- The sound, worked out from its rules ----

// The state of the sound as the rules keep it: two call counters, and the phase.
struct Buzz {
    int calls = 0;   // every call, never reset
    int since = 0;   // calls since the last reset
    int phase = 4;

    // The bytes of one call of len bytes, into a buffer of silence; consumes rand().
    std::vector<uint8_t> call(int len)
    {
        calls++;
        since++;
        std::vector<uint8_t> out(size_t(len), 0);
        int group = calls % 32;  // silent in 0-7 and 16-23
        if (group < 8 || (group >= 16 && group < 24))
            return out;
        for (int n = len - 1; n >= 0; n--) {
            bool odd = calls % 2 == 1;
            int v = odd ? n % 3 : phase > 2 ? cut(n * 2.5) : 50;
            if (since > 50)
                v = cut(v - std::sin(odd ? 40.0 * n : 4.0 * n));
            if (since > 100)
                since = 0;
            bool rough = (calls / 4) % 2 == 1 || (calls / 16) % 2 == 1;  // bit 2 or bit 4
            if (rough) {
                int a = rand() % 10;
                v = cut(v - std::sin(double(n)) * a);
            }
            if ((calls / 16) % 2 == 1 && (since & 0x2D) != 0)
                v = rand() % 128;
            out[size_t(n)] = uint8_t(v);
        }
        return out;
    }
    // The low byte of a value truncated toward zero.
    static int cut(double x) { return int(std::trunc(x)) & 255; }
};

// The show's sound from its start: counters at zero, phase 4, the generator seeded.
struct TolvaneSound : testing::Test {
    void SetUp() override
    {
        sj = 0;
        sm = 0;
        h = 4;
        srand(0);
    }
    void TearDown() override { h = 4; }
    // Call c of the show and of the rules, each from the same seed of the generator.
    static void both(Buzz &rule, int c)
    {
        srand(unsigned(c));
        std::vector<uint8_t> b = call(1024);
        srand(unsigned(c));
        ASSERT_EQ(b, rule.call(1024)) << "call " << c;
    }
    // One call of the show's callback on a buffer of the given fill.
    static std::vector<uint8_t> call(int len, uint8_t fill = 0)
    {
        std::vector<uint8_t> buf(size_t(len) + 1, fill);  // one byte beyond, never written
        M(nullptr, buf.data(), len);
        EXPECT_EQ(buf[size_t(len)], fill) << "wrote past the buffer";
        buf.pop_back();
        return buf;
    }
};

TEST_F(TolvaneSound, FirstSevenCallsLeaveTheBufferAndTheEighthIsTheRamp)
{
    for (int k = 1; k <= 7; k++)
        EXPECT_EQ(call(1024, 0xA5), std::vector<uint8_t>(1024, 0xA5)) << "call " << k;
    std::vector<uint8_t> b = call(1024);
    struct { int n, v; } ramp[] = {
        {0, 0}, {1, 2}, {3, 7},    // 2.5 n truncated
        {102, 255}, {103, 1},      // 257.5 wraps past a byte
        {1023, 253},               // 2557.5: 2557 = 9 * 256 + 253
    };
    for (auto &r : ramp)
        EXPECT_EQ(b[size_t(r.n)], r.v) << "byte " << r.n;
    for (int n = 0; n < 1024; n++)
        ASSERT_EQ(b[size_t(n)], (5 * n / 2) % 256) << "byte " << n;
    EXPECT_EQ(sm, 8);
    EXPECT_EQ(sj, 8);
}

TEST_F(TolvaneSound, SilentCallsTouchNoByteWhateverTheLength)
{
    // Calls 1-7, 16-23 and 32-39 of the cycle are silent; lengths odd, tiny and large.
    const int lens[] = {0, 1, 7, 1024, 4096};
    int k = 0;
    for (int c = 1; c <= 40; c++) {
        int len = lens[k++ % 5];
        std::vector<uint8_t> b = call(len, 0x5A);
        bool silent = (c & 8) == 0;
        if (silent) {
            EXPECT_EQ(b, std::vector<uint8_t>(size_t(len), 0x5A)) << "call " << c;
        }
    }
    EXPECT_EQ(sm, 40);
}

TEST_F(TolvaneSound, EmptyBufferStillCounts)
{
    for (int c = 1; c <= 12; c++)
        call(0);
    EXPECT_EQ(sm, 12);
    EXPECT_EQ(sj, 12);
}

TEST_F(TolvaneSound, ResetInCall104DentsOnlyTheLastByte)
{
    Buzz rule;
    for (int c = 1; c <= 103; c++)
        both(rule, c);
    EXPECT_EQ(sj, 103) << "call 101 passed 100 but was silent";
    std::vector<uint8_t> b = call(1024);  // 104: even, no noise bits, phase 4: the ramp
    EXPECT_EQ(sj, 0);
    EXPECT_EQ(b[1023], int(253 - std::sin(4092.0)) & 255) << "the first byte written gets the dent";
    for (int n = 0; n < 1023; n++)
        ASSERT_EQ(b[size_t(n)], (5 * n / 2) % 256) << "byte " << n << " after the reset";
}

TEST_F(TolvaneSound, DentsTruncateTowardZero)
{
    // Calls 72 and 73 are tone only, with sj above 50: the sine dent applies. On the
    // n mod 3 pattern a dent of less than one leaves 0 at 0 and 0 or 1 at 1, never 255.
    for (int c = 1; c <= 71; c++)
        call(1024);
    std::vector<uint8_t> even = call(1024), odd = call(1024);
    int lowered = 0;
    for (int n = 0; n < 1024; n++) {
        int ramp = (5 * n / 2) % 256;
        double d = std::sin(4.0 * n), e = std::sin(40.0 * n);
        EXPECT_EQ(even[size_t(n)], int(ramp - d) & 255) << "byte " << n;
        int want = n % 3 == 0 ? 0 : n % 3 == 1 ? (e > 0 ? 0 : 1) : (e > 0 ? 1 : 2);
        EXPECT_EQ(odd[size_t(n)], want) << "byte " << n;
        lowered += odd[size_t(n)] < n % 3;
    }
    EXPECT_GT(lowered, 250);
}

TEST_F(TolvaneSound, PhaseTwoTurnsTheRampIntoFifty)
{
    for (int c = 1; c <= 7; c++)
        call(1024);
    h = 2;
    EXPECT_EQ(call(1024), std::vector<uint8_t>(1024, 50)) << "call 8, phase 2";
    call(1024);
    h = 1;
    EXPECT_EQ(call(1024), std::vector<uint8_t>(1024, 50)) << "call 10, phase 1";
}

TEST_F(TolvaneSound, TwoCyclesFollowTheRules)
{
    // 400 calls of 1024 bytes, phase 2 from call 150: tone, noise and the resets of sj.
    Buzz rule;
    for (int c = 1; c <= 400; c++) {
        if (c == 150)
            h = rule.phase = 2;
        both(rule, c);
    }
    // The noise calls (24-31 of each cycle, when sj has one of the bits 0x2D) hold
    // bytes 0..127 in every shade.
    int noisy = 0;
    for (int c = 0; c < 64; c++) {
        std::vector<uint8_t> b = call(1024);
        std::vector<bool> seen(256);
        for (uint8_t v : b)
            seen[v] = true;
        bool noise = *std::max_element(b.begin(), b.end()) < 128 && std::count(seen.begin(), seen.end(), true) > 100;
        EXPECT_TRUE(!noise || sm % 32 >= 24) << "call " << sm;
        noisy += noise;
    }
    EXPECT_GE(noisy, 10);
}

// ---- A recording stand-in for the OpenGL and GLU calls the drawing makes ----
// Defined in the test program, these take the place of the libraries' own for the
// drawing code linked into it, so each call and its arguments can be read back.

struct Call {
    std::string f;
    std::vector<double> a;
};
std::vector<Call> gl;
std::vector<std::vector<uint8_t>> images;  // the data of each mipmap build
GLuint names = 0;

void rec(const char *f, std::vector<double> a) { gl.push_back({f, std::move(a)}); }

}  // namespace

extern "C" {
void glGenTextures(GLsizei n, GLuint *t)
{
    for (GLsizei i = 0; i < n; i++)
        t[i] = ++names;
}
void glBindTexture(GLenum t, GLuint n) { rec("glBindTexture", {double(t), double(n)}); }
void glTexParameteri(GLenum t, GLenum p, GLint v) { rec("glTexParameteri", {double(t), double(p), double(v)}); }
GLint gluBuild2DMipmaps(GLenum t, GLint parts, GLsizei w, GLsizei ht, GLenum f, GLenum type, const void *data)
{
    rec("gluBuild2DMipmaps", {double(t), double(parts), double(w), double(ht), double(f), double(type)});
    size_t size = size_t(w) * ht * (f == GL_RGB ? 3 : 1) * (type == GL_FLOAT ? 4 : 1);
    images.emplace_back((const uint8_t *)data, (const uint8_t *)data + size);
    return 0;
}
void glEnable(GLenum c) { rec("glEnable", {double(c)}); }
void glDisable(GLenum c) { rec("glDisable", {double(c)}); }
void glLoadIdentity() { rec("glLoadIdentity", {}); }
void gluLookAt(GLdouble a, GLdouble b, GLdouble c, GLdouble d, GLdouble e, GLdouble f, GLdouble g_, GLdouble h_, GLdouble i)
{
    rec("gluLookAt", {a, b, c, d, e, f, g_, h_, i});
}
void glTranslated(GLdouble x, GLdouble y, GLdouble z) { rec("glTranslated", {x, y, z}); }
void glRotated(GLdouble a, GLdouble x, GLdouble y, GLdouble z) { rec("glRotated", {a, x, y, z}); }
void glMaterialfv(GLenum f, GLenum p, const GLfloat *v) { rec("glMaterialfv", {double(f), double(p), v[0], v[1], v[2], v[3]}); }
void glPolygonMode(GLenum f, GLenum m) { rec("glPolygonMode", {double(f), double(m)}); }
void gluSphere(GLUquadric *, GLdouble r, GLint sl, GLint st) { rec("gluSphere", {r, double(sl), double(st)}); }
void gluPartialDisk(GLUquadric *, GLdouble in, GLdouble out, GLint sl, GLint lo, GLdouble a, GLdouble s)
{
    rec("gluPartialDisk", {in, out, double(sl), double(lo), a, s});
}
void glClear(GLbitfield m) { rec("glClear", {double(m)}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei ht) { rec("glViewport", {double(x), double(y), double(w), double(ht)}); }
void glCopyTexImage2D(GLenum t, GLint l, GLenum f, GLint x, GLint y, GLsizei w, GLsizei ht, GLint b_)
{
    rec("glCopyTexImage2D", {double(t), double(l), double(f), double(x), double(y), double(w), double(ht), double(b_)});
}
void glBegin(GLenum m) { rec("glBegin", {double(m)}); }
void glEnd() { rec("glEnd", {}); }
void glColor3d(GLdouble r, GLdouble g_, GLdouble b_) { rec("glColor3d", {r, g_, b_}); }
void glColor4d(GLdouble r, GLdouble g_, GLdouble b_, GLdouble a) { rec("glColor4d", {r, g_, b_, a}); }
void glTexCoord2d(GLdouble s, GLdouble t) { rec("glTexCoord", {s, t}); }
void glTexCoord2f(GLfloat s, GLfloat t) { rec("glTexCoord", {s, t}); }
void glTexCoord2i(GLint s, GLint t) { rec("glTexCoord", {double(s), double(t)}); }
void glVertex3fv(const GLfloat *v) { rec("glVertex", {v[0], v[1], v[2]}); }
void glVertex2i(GLint x, GLint y) { rec("glVertex", {double(x), double(y), 0}); }
void glBlendFunc(GLenum s, GLenum d) { rec("glBlendFunc", {double(s), double(d)}); }
void glMatrixMode(GLenum m) { rec("glMatrixMode", {double(m)}); }
void glPushMatrix() { rec("glPushMatrix", {}); }
void glPopMatrix() { rec("glPopMatrix", {}); }
void glOrtho(GLdouble l, GLdouble r, GLdouble b_, GLdouble t, GLdouble n, GLdouble f) { rec("glOrtho", {l, r, b_, t, n, f}); }
}

namespace {

// ---- Textures ----

struct TolvaneTextures : testing::Test {
    static void SetUpTestSuite()
    {
        gl.clear();
        images.clear();
        names = 0;
        srand(0);
        textures();
    }
    static uint8_t rgb(int image, int r, int c, int k) { return images[size_t(image)][size_t((r * 64 + c) * 3 + k)]; }
};

TEST_F(TolvaneTextures, MadeInOrderWithNearestMinification)
{
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(i1, 2u);
    EXPECT_EQ(i2, 3u);
    EXPECT_EQ(i3, 4u);
    std::vector<std::vector<double>> builds;
    GLuint bound = 0;
    for (const Call &c : gl) {
        if (c.f == "glBindTexture")
            bound = GLuint(c.a[1]);
        if (c.f == "glTexParameteri") {
            EXPECT_EQ(c.a, (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}));
            EXPECT_EQ(bound, builds.size() + 1) << "set on the texture being made";
        }
        if (c.f == "gluBuild2DMipmaps") {
            EXPECT_EQ(bound, builds.size() + 1) << "built into the texture being made";
            builds.push_back(c.a);
        }
    }
    const double T2 = GL_TEXTURE_2D, RGB = GL_RGB, UB = GL_UNSIGNED_BYTE;
    std::vector<std::vector<double>> want = {
        {T2, 3, 64, 64, RGB, UB}, {T2, 3, 64, 64, RGB, UB}, {T2, 3, 64, 64, RGB, UB},
        {T2, 1, 16, 8, GL_LUMINANCE, GL_FLOAT},
    };
    EXPECT_EQ(builds, want);
}

TEST_F(TolvaneTextures, CheckerboardOfEightTexelSquares)
{
    struct { int r, c, v; } cells[] = {
        {0, 0, 0}, {7, 7, 0}, {0, 8, 255}, {8, 0, 255}, {8, 8, 0}, {15, 16, 255}, {63, 63, 0}, {56, 7, 255},
    };
    for (auto &t : cells)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(rgb(1, t.r, t.c, k), t.v) << t.r << "," << t.c;
}

TEST_F(TolvaneTextures, NoiseTexels)
{
    struct { int r, c, red, blue; } texels[] = {
        {33, 30, 59, 99},    // d = 99
        {0, 0, 93, 156},     // d = -100 wraps to 156
        {32, 32, 1, 1},      // d = 100, but neither row nor column is picked
        {3, 0, 104, 174},    // d = 100 (1 - 0.8213 - 1) = -82.1 -> -82, wrapping to 174; 522 / 5
        {32, 35, 1, 99},     // d = 100 (1 - 0.0088) = 99.1 -> 99: a blue column, not a red row
    };
    for (auto &t : texels) {
        EXPECT_EQ(rgb(2, t.r, t.c, 0), t.red) << t.r << "," << t.c;
        EXPECT_EQ(rgb(2, t.r, t.c, 2), t.blue) << t.r << "," << t.c;
    }
    srand(0);  // green: one draw per texel, rows first, straight after the seeding
    for (int r = 0; r < 64; r++)
        for (int c = 0; c < 64; c++)
            ASSERT_EQ(rgb(2, r, c, 1), rand() % 255) << r << "," << c;
}

TEST_F(TolvaneTextures, EndWordBitmap)
{
    const char *rows[8] = {
        "XXXX.X...X.XXX..", "XXXX.X...X.X.XX.", "XX...XX..X.X.XX.", "XXX..XXX.X.X.XX.",
        "XXX..X.XXX.X.XX.", "XX...X..XX.X.XX.", "XXXX.X...X.X.XX.", "XXXX.X...X.XXX..",
    };
    ASSERT_EQ(images[3].size(), 16u * 8 * 4);
    const float *v = (const float *)images[3].data();
    for (int r = 0; r < 8; r++)
        for (int c = 0; c < 16; c++)
            EXPECT_EQ(v[r * 16 + c], rows[r][c] == 'X' ? 1.0f : 0.0f) << r << "," << c;
}

// ---- Clocks and phases ----

struct TolvaneClocks : testing::Test {
    SDL_AudioSpec a = {};
    void SetUp() override
    {
        a.freq = 44100;  // already reopened: these frames touch no audio device
        AL = 0.5f;
        P = A1 = A2 = 0;
        cur = i1 = 2;
        i2 = 3;
        h = 3;
    }
    void TearDown() override { h = 4; }
};

TEST_F(TolvaneClocks, FadeOutThenAutomaticPhaseTwoThenBackToFull)
{
    float want = 0.5f;  // each step added in double and kept as a float
    for (int f = 1; f <= 19; f++) {
        clocks(&a);
        want = float(want - 0.05);
        ASSERT_EQ(h, 3) << "frame " << f;
        ASSERT_EQ(AL, want) << "frame " << f;
        ASSERT_GE(AL, -0.5f) << "frame " << f;
    }
    clocks(&a);
    EXPECT_EQ(AL, -0.50000006f) << "the 20th frame of phase 3";
    EXPECT_EQ(h, 2);
    EXPECT_EQ(cur, 3u) << "the noise texture";
    want = -0.50000006f;
    for (int f = 1; f <= 29; f++) {
        clocks(&a);
        want = float(want + 0.05);
        ASSERT_EQ(AL, want) << "frame " << f << " of phase 2";
        ASSERT_LT(AL, 1.0f) << "frame " << f << " of phase 2";
    }
    clocks(&a);
    EXPECT_EQ(AL, 1.0000001f) << "the 30th frame of phase 2";
    for (int f = 0; f < 10; f++)
        clocks(&a);
    EXPECT_EQ(AL, 1.0000001f) << "and stays";
    EXPECT_EQ(A2, 600.0f);
    EXPECT_EQ(A1, float(13 * std::sin(double(P))));
    EXPECT_NEAR(P, 3.0, 1e-5);
}

TEST_F(TolvaneClocks, EscapeDuringTheFadeKeepsTheCheckerboard)
{
    for (int f = 0; f < 5; f++)
        clocks(&a);
    h = 2;  // a second Escape
    clocks(&a);
    EXPECT_EQ(cur, 2u);
    EXPECT_NEAR(AL, 0.3, 1e-6) << "five steps down, one up";
}

// ---- The tube grid ----

TEST(TolvaneGrid, RingsShrinkAlongTheSwayingCentreLine)
{
    // 13 sin(0.1f): the bend of the third frame, a value with a full mantissa.
    for (float a1 : {0.0f, 13.0f, -7.25f, float(13 * std::sin(double(0.1f)))}) {
        A1 = a1;
        grid();
        for (int i = 0; i < 33; i++) {
            for (int j = 0; j < 33; j++) {
                // Bit for bit: u = 2j + A1 and its quotients in float, each sine and
                // cosine of a double, the bracket added up in double and kept as a
                // float, then scaled by s in double.
                float u = 2 * j + a1;
                double t = 0.19625 * i, s = 3 - j / 12.0;
                auto q = [](float v, int k) { return double(v / k); };
                float bx = std::cos(t) + 2 * std::sin(q(u, 29)) + std::cos(q(u, 13)) - 2 * std::sin(q(a1, 29)) - std::cos(q(a1, 13));
                float by = std::sin(t) + 2 * std::cos(q(u, 33)) + std::sin(q(u, 17)) - 2 * std::cos(q(a1, 33)) - std::sin(q(a1, 17));
                ASSERT_EQ(g[i][j][0], float(s * bx)) << a1 << ": " << i << "," << j;
                ASSERT_EQ(g[i][j][1], float(s * by)) << a1 << ": " << i << "," << j;
                ASSERT_EQ(g[i][j][2], -j);
            }
            EXPECT_NEAR(std::hypot(g[i][0][0], g[i][0][1]), 3, 1e-6) << "ring 0 about the origin";
        }
        // Point 32 sits just short of point 0: 6.28 of the full turn.
        EXPECT_GT(g[32][0][1], -3 * std::sin(0.0032));
        EXPECT_LT(g[32][0][1], 0);
    }
}

// ---- The drawing, as it reaches OpenGL ----

// The calls of one frame, with the state of a frame in the given phase.
std::vector<Call> frame_calls(int phase, float a2, int calls)
{
    h = phase;
    A2 = a2;
    A1 = 0;
    AL = 0.5f;
    sm = calls;
    b = 1, i1 = 2, i2 = 3, i3 = 4, cur = 2;
    gl.clear();
    draw();
    h = 4;
    return gl;
}

// The names of the calls, in order.
std::vector<std::string> names_of(const std::vector<Call> &c)
{
    std::vector<std::string> n;
    for (const Call &x : c)
        n.push_back(x.f);
    return n;
}

TEST(TolvaneDrawing, ObjectIsASphereUntilTheLastPhaseThenASweepingDisk)
{
    const double FB = GL_FRONT_AND_BACK;
    struct { int phase, calls; const char *shape; std::vector<double> args; float blue; } cases[] = {
        {4, 5, "gluSphere", {10, 5, 5}, 0.8f},
        {2, 5, "gluSphere", {10, 5, 5}, 0.8f},
        {1, 725, "gluPartialDisk", {5, 10, 32, 32, 0, 5}, 0},  // the sweep starts over every 360 calls
        {1, 359, "gluPartialDisk", {5, 10, 32, 32, 0, 359}, 0},
    };
    for (auto &c : cases) {
        std::vector<Call> f = frame_calls(c.phase, 1270, c.calls);
        size_t at = 0;
        int objects = 0;
        for (; at < f.size(); at++) {
            if (f[at].f != "gluLookAt" || f[at].a[2] != 50)
                continue;
            objects++;
            std::vector<Call> z(f.begin() + long(at) - 2, f.begin() + long(at) + 9);
            std::vector<std::vector<double>> want = {
                {GL_TEXTURE_2D}, {}, {0, 5, 50, 0, 0, 0, 0, 1, 0},
                // the clock's quotients in float: 25.4f and 12.7f, not 25.4 and 12.7
                {5 * std::cos(double(25.4f)), 10 * std::sin(double(25.4f)), 10 * std::sin(double(12.7f)) - 50},
                {635, 1, 0, 0}, {double(1270.0f / 3), 0, 1, 0},  // a third of the float clock, in float
                {FB, GL_AMBIENT_AND_DIFFUSE, 0.4f, 0.2f, c.blue, 1}, {FB, GL_LINE}, c.args, {FB, GL_FILL}, {GL_TEXTURE_2D},
            };
            std::vector<std::string> fs = {"glDisable", "glLoadIdentity", "gluLookAt", "glTranslated", "glRotated",
                                           "glRotated", "glMaterialfv", "glPolygonMode", c.shape, "glPolygonMode", "glEnable"};
            for (size_t k = 0; k < fs.size(); k++) {
                EXPECT_EQ(z[k].f, fs[k]) << "phase " << c.phase << " call " << k;
                EXPECT_EQ(z[k].a, want[k]) << "phase " << c.phase << " call " << fs[k];
            }
        }
        EXPECT_EQ(objects, 2) << "the snapshot's object and the window's";
    }
}

TEST(TolvaneDrawing, FrameOrderSnapshotTubeObjectGlowWord)
{
    for (int phase : {4, 1}) {
        std::vector<Call> f = frame_calls(phase, 0, 0);
        std::vector<std::string> n = names_of(f);
        auto find = [&](const std::string &name, size_t from) {
            return size_t(std::find(n.begin() + long(from), n.end(), name) - n.begin());
        };
        // Feedback: cleared, the object in a 128-pixel corner, copied as luminance into b.
        ASSERT_EQ(n[0], "glClear");
        EXPECT_EQ(f[1].a, (std::vector<double>{0, 0, 128, 128}));
        size_t copy = find("glCopyTexImage2D", 0);
        ASSERT_LT(copy, n.size());
        EXPECT_EQ(f[copy - 1].a, (std::vector<double>{GL_TEXTURE_2D, 1}));
        EXPECT_EQ(f[copy].a, (std::vector<double>{GL_TEXTURE_2D, 0, GL_LUMINANCE, 0, 0, 128, 128, 0}));
        EXPECT_EQ(n[copy + 1], "glClear");
        EXPECT_EQ(f[copy + 2].a, (std::vector<double>{0, 0, 640, 480}));
        EXPECT_EQ(n[copy + 3], "glLoadIdentity");
        // The camera from the tube grid: midway across rings 3 and 11.
        EXPECT_EQ(n[copy + 4], "gluLookAt");
        const std::vector<double> &cam = f[copy + 4].a;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(cam[size_t(k)], (g[0][3][k] + g[15][3][k]) / 2);
            EXPECT_EQ(cam[size_t(k) + 3], (g[0][11][k] + g[15][11][k]) / 2);
        }
        size_t quads = find("glBegin", copy);
        size_t tube = phase > 1 ? quads : n.size();
        if (phase > 1) {
            // Unlit bands, the far one first, grey from AL + 1/33 to AL + 32/33.
            EXPECT_EQ(f[tube - 2].a, (std::vector<double>{GL_TEXTURE_2D, 2}));
            EXPECT_EQ(f[tube - 1].a, (std::vector<double>{GL_LIGHTING}));
            EXPECT_EQ(n[tube - 1], "glDisable");
            size_t end = find("glEnd", tube);
            EXPECT_EQ(end - tube - 1, 32u * 33 * 9);
            float grey = float(0.5f + 1 / 33.0);
            EXPECT_EQ(f[tube + 1].a, (std::vector<double>{grey, grey, grey}));
            EXPECT_EQ(f[tube + 2].a, (std::vector<double>{31 / 33.0, 0}));
            EXPECT_EQ(f[tube + 3].a, (std::vector<double>{g[0][31][0], g[0][31][1], -31}));
            EXPECT_EQ(f[tube + 7].a, (std::vector<double>{g[1][32][0], g[1][32][1], -32}));
            const Call &last = f[end - 1];  // the nearest band closes its ring back on point 0
            EXPECT_EQ(last.a, (std::vector<double>{g[0][0][0], g[0][0][1], 0}));
            EXPECT_EQ(f[end - 2].a, (std::vector<double>{0, 1}));
            grey = float(0.5f + 32 / 33.0);
            EXPECT_EQ(f[end - 9].a, (std::vector<double>{grey, grey, grey}));
            for (int k = 1; k <= 32; k++) {  // k / 33 in double, the sum kept as a float
                float l = float(0.5f + k / 33.0);
                for (int m = 0; m <= 32; m++)
                    ASSERT_EQ(f[tube + 1 + size_t((k - 1) * 33 + m) * 9].a, (std::vector<double>{l, l, l})) << "band " << k;
            }
            EXPECT_EQ(n[end + 1], "glEnable");
            quads = find("glBegin", end);
        }
        EXPECT_EQ(phase > 1, tube < n.size()) << "the tube only before the last phase";
        // The glow: 25 layers of b under an orthographic window, texture matrix reset.
        size_t glow = quads;
        ASSERT_LT(glow, n.size());
        std::vector<std::string> before(n.begin() + long(glow) - 14, n.begin() + long(glow));
        std::vector<std::string> want = {"glBlendFunc", "glEnable", "glBindTexture", "glMatrixMode", "glPushMatrix",
                                         "glLoadIdentity", "glOrtho", "glMatrixMode", "glPushMatrix", "glLoadIdentity",
                                         "glMatrixMode", "glPushMatrix", "glLoadIdentity", "glMatrixMode"};
        EXPECT_EQ(before, want);
        EXPECT_EQ(f[glow - 14].a, (std::vector<double>{GL_SRC_ALPHA, GL_ONE}));
        EXPECT_EQ(f[glow - 12].a, (std::vector<double>{GL_TEXTURE_2D, 1}));
        EXPECT_EQ(f[glow - 8].a, (std::vector<double>{0, 640, 480, 0, -1, 1}));
        float e = 0;
        for (int k = 0; k < 25; k++) {
            const Call *l = &f[glow + 1 + 9 * size_t(k)];
            EXPECT_EQ(l[0].a, (std::vector<double>{1, 1, 1, 0.2 - 0.008 * k})) << "layer " << k;
            EXPECT_EQ(l[1].a, (std::vector<double>{e, float(1 - e)})) << "layer " << k;
            EXPECT_EQ(l[2].a, (std::vector<double>{0, 0, 0}));
            EXPECT_EQ(l[5].a, (std::vector<double>{float(1 - e), e})) << "layer " << k;
            EXPECT_EQ(l[6].a, (std::vector<double>{640, 480, 0}));
            e = float(double(e) + 0.02);  // the inset grows by 0.02 a layer, kept in float
        }
        size_t end = glow + 1 + 9 * 25;
        EXPECT_EQ(n[end], "glEnd");
        // The end word in the last phase, then the matrices back.
        size_t word = find("glBegin", end);
        EXPECT_EQ(phase <= 1, word < n.size());
        if (word < n.size()) {
            EXPECT_EQ(f[word - 1].a, (std::vector<double>{GL_TEXTURE_2D, 4}));
            EXPECT_EQ(f[word + 1].a, (std::vector<double>{0, 1, 1, 0.75}));
            EXPECT_EQ(n[word - 2], "glDisable");
        }
        std::vector<std::string> tail(n.end() - 5, n.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"glDisable", "glMatrixMode", "glPopMatrix", "glMatrixMode", "glPopMatrix"}));
        EXPECT_EQ(f[f.size() - 2].a, (std::vector<double>{GL_MODELVIEW}));
    }
}

// ---- The show itself, end to end ----

int count(const std::vector<uint32_t> &px, bool (*is)(int r, int g, int b))
{
    int n = 0;
    for (uint32_t c : px)
        n += is(int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255));
    return n;
}
bool white(int r, int g, int b) { return r == 255 && g == 255 && b == 255; }
bool green(int r, int g, int b) { return g > r + 20 && g > b + 20; }  // only the noise texture has it
bool cyan(int r, int g, int b) { return g > r + 100 && b > r + 100; }

// The bytes of a sound open, as the callback wrote them.
std::vector<uint8_t> bytes(const Wav &w)
{
    std::vector<uint8_t> out;
    for (int16_t s : w.samples)
        out.push_back(uint8_t(s & 255)), out.push_back(uint8_t(uint16_t(s) >> 8));
    return out;
}

// The whole walk: Escape at frame 2 (4 -> 3); phase 2 by itself 20 frames later, at frame
// 22, where the sound reopens; Escape at 40 (-> 1) and 43 (the end).
struct TolvaneWalk : testing::Test {
    static ::Run run;
    static void SetUpTestSuite()
    {
        run = capture("tolvane", {"--seconds", "2", "--until-exit", "--keys", "escape@f2,escape@f40,escape@f43",
                                  "--frames", "1,21,22,39,40,42"});
    }
};
::Run TolvaneWalk::run;

TEST_F(TolvaneWalk, PhasesStepTheTubeTheObjectAndTheWord)
{
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.frames, 43) << "Escape in phase 1 ends it before frame 43";
    EXPECT_NE(text(run, "run.txt").find("sound_opens 2\n"), std::string::npos) << "reopened exactly once";
    std::vector<uint32_t> f1 = frame(run, 1), f21 = frame(run, 21), f22 = frame(run, 22), f39 = frame(run, 39);
    ASSERT_EQ(f1.size(), 640u * 480);
    EXPECT_GT(count(f1, white), 640 * 480 / 5) << "phase 4: the near end of the checkerboard saturates";
    EXPECT_EQ(count(f1, green), 0);
    EXPECT_LT(count(f21, white), 640 * 480 / 100) << "the fade's last frame: no band above 0.53";
    EXPECT_EQ(count(f21, green), 0);
    EXPECT_GT(count(f22, green), 1000) << "the first frame of phase 2 is on the noise texture";
    EXPECT_GT(count(f39, green), 4 * count(f22, green)) << "brightened again";

    // In phase 1 the object's material has no blue and the tube is gone (its white
    // squares would show in every channel), so the blue channel is the end word's
    // alone: 0.75 of each texel, moved left by 0.02 of the width per frame drawn before
    // (40 and 42 of them).
    const char *rows[8] = {
        "XXXX.X...X.XXX..", "XXXX.X...X.X.XX.", "XX...XX..X.X.XX.", "XXX..XXX.X.X.XX.",
        "XXX..X.XXX.X.XX.", "XX...X..XX.X.XX.", "XXXX.X...X.X.XX.", "XXXX.X...X.XXX..",
    };
    for (int n : {40, 42}) {
        std::vector<uint32_t> f = frame(run, n);
        ASSERT_EQ(f.size(), 640u * 480);
        for (int r = 0; r < 8; r++) {
            for (int c = 0; c < 16; c++) {
                double s = (c + 0.5) / 16 - 0.02 * n;
                int x = int(640 * (s - std::floor(s))), y = int(480 * (r + 0.5) / 8);
                int blue = int(f[size_t(y * 640 + x)] & 255);
                if (rows[r][c] == 'X')
                    EXPECT_NEAR(blue, 191, 6) << "frame " << n << " texel " << r << "," << c;
                else
                    EXPECT_LT(blue, 6) << "frame " << n << " texel " << r << "," << c;
            }
        }
    }
}

// When each call of the sound comes under the capture tool's 60 Hz display: the n-th
// present waits for blank n + 1, by which a device opened at blank s has had
// floor((n + 1 - s) / 60 * rate / 512) + 2 calls.
int due(int n, int s, int rate)
{
    return int((long(n + 1 - s) * rate) / (60 * 512)) + 2;
}

TEST_F(TolvaneWalk, SoundFollowsTheRulesAcrossTheReopen)
{
    ASSERT_EQ(run.status, 0) << run.log;
    Wav w0 = sound(run, 0), w1 = sound(run, 1);
    EXPECT_EQ(w0.rate, 22500);
    EXPECT_EQ(w1.rate, 44100);
    EXPECT_EQ(w0.channels, 1);
    EXPECT_EQ(w1.channels, 1);
    // The phase the sound sees during present n: set by that frame's keys and clocks.
    auto phase = [](int n) { return n < 2 ? 4 : n < 21 ? 3 : n < 40 ? 2 : 1; };
    Buzz rule;
    srand(0);
    std::vector<uint8_t> want0, want1;
    for (int k = 0; k < 2; k++) {  // played from before the window: silent, and before the textures' draws
        std::vector<uint8_t> c = rule.call(1024);
        want0.insert(want0.end(), c.begin(), c.end());
    }
    for (int k = 0; k < 64 * 64; k++)
        rand();
    for (int n = 0; n <= 21; n++) {
        rule.phase = phase(n);
        while (rule.calls < due(n, 0, 22500)) {
            std::vector<uint8_t> c = rule.call(1024);
            want0.insert(want0.end(), c.begin(), c.end());
        }
    }
    int first = rule.calls;
    for (int n = 21; n <= 42; n++) {  // opened again at blank 22 by frame 22's clocks: 21 is that moment
        rule.phase = phase(n);
        while (rule.calls - first < due(n, 22, 44100)) {
            std::vector<uint8_t> c = rule.call(1024);
            want1.insert(want1.end(), c.begin(), c.end());
        }
    }
    EXPECT_EQ(first, 18);
    ASSERT_EQ(bytes(w0).size(), want0.size());
    ASSERT_EQ(bytes(w1).size(), want1.size());
    EXPECT_TRUE(bytes(w0) == want0) << "22500 Hz: the ramp of phases 4 and 3";
    EXPECT_TRUE(bytes(w1) == want1) << "44100 Hz: the counters and the generator run on, 50 in place of the ramp";
}

const std::vector<EndCase> ends = {
    {"close@f2", 2},                                    // phase 4
    {"escape@f1,close@f3", 3},                          // phase 3
    {"escape@f3,escape@f3,escape@f3,escape@f3,a@f3", 3},  // four queued: the fourth ends it at once
};

TEST(TolvaneEnd, CloseInAnyPhaseOrEscapeInTheLast)
{
    expect_ends("tolvane", {"--seconds", "1"}, ends);
}

TEST(TolvaneEnd, QueuedEscapesAllApplyBeforeTheFrame)
{
    // Three at once: frame 3 is already drawn in phase 1; the close ends it in phase 1.
    auto r = capture("tolvane", {"--seconds", "1", "--until-exit", "--keys", "escape@f3,escape@f3,escape@f3,close@f5",
                                 "--frames", "2,3"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.frames, 5);
    EXPECT_EQ(count(frame(r, 2), cyan), 0);
    EXPECT_GT(count(frame(r, 3), cyan), 640 * 480 / 5);
}

TEST(TolvaneEnd, TwoQuickEscapesKeepTheCheckerboard)
{
    // 4 -> 3 at frame 2, 3 -> 2 at frame 4, before the fade ends: phase 2 brightens the
    // checkerboard from 0.4, and the sound still reopens on phase 2's first frame.
    auto r = capture("tolvane", {"--seconds", "1", "--until-exit", "--keys", "escape@f2,escape@f4,close@f12",
                                 "--frames", "11"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.exit_status, 0) << "the close request in phase 2";
    EXPECT_EQ(r.frames, 12);
    std::vector<uint32_t> f = frame(r, 11);
    EXPECT_EQ(count(f, green), 0);
    EXPECT_GT(count(f, white), 640 * 480 / 5);
    EXPECT_EQ(sound(r, 1).rate, 44100);
    EXPECT_NE(text(r, "run.txt").find("sound_opens 2\n"), std::string::npos);
}

TEST(TolvaneStart, DisplayModeThatCannotBeSetExitsWithStatus3)
{
    expect_start_failures("tolvane", {{"SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", 3, "tolvane: cannot set the 640x480 OpenGL display mode: "}});
}

TEST(TolvaneStart, NoSoundCardLeavesTheShowRunning)
{
    char dir[] = "/tmp/tolvane-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    pid_t p = fork();
    if (p == 0) {
        if (chdir(dir) == 0 && setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0 &&
            setenv("SDL_AUDIODRIVER", "none", 1) == 0 && setenv("LP_NUM_THREADS", "1", 1) == 0)
            execl(BUILD_DIR "/tolvane", "tolvane", (char *)nullptr);
        _exit(127);
    }
    usleep(1000 * 1000);
    int st;
    EXPECT_EQ(waitpid(p, &st, WNOHANG), 0) << "still drawing, silently";
    kill(p, SIGKILL);
    waitpid(p, &st, 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
