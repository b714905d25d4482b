// vistel tests: the field, the cubes, the switch pattern and the passes against their
// rules, and the show end to end: its lattice where the rotation puts it, its glow and
// its zoom streaks, and the keys that end it.
#include "vistel.h"
#include "e2e.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- A recording stand-in for the OpenGL calls and the tick clock ----
// Defined in the test program, these take the place of the library's own for the show's
// code linked into it, so the exact arguments of every call can be read back.

struct Call {
    std::string f;          // the function's name
    std::vector<double> a;  // its arguments; enums, names and floats are exact as doubles
    const void *p = nullptr;  // the array a pointer call passes
    bool operator==(const Call &o) const { return f == o.f && a == o.a; }
};
static std::vector<Call> gl;
static Uint32 now;  // what SDL_GetTicks returns

static void rec(const char *f, std::vector<double> a, const void *p = nullptr) { gl.push_back({f, a, p}); }

extern "C" {
Uint32 SDL_GetTicks(void) { return now; }
void glPushAttrib(GLbitfield m) { rec("glPushAttrib", {double(m)}); }
void glPopAttrib() { rec("glPopAttrib", {}); }
void glClear(GLbitfield m) { rec("glClear", {double(m)}); }
void glBindTexture(GLenum e, GLuint n) { rec("glBindTexture", {double(e), double(n)}); }
void glEnable(GLenum c) { rec("glEnable", {double(c)}); }
void glDisable(GLenum c) { rec("glDisable", {double(c)}); }
void glMatrixMode(GLenum m) { rec("glMatrixMode", {double(m)}); }
void glLoadIdentity() { rec("glLoadIdentity", {}); }
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) { rec("glFrustum", {l, r, b, t, n, f}); }
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) { rec("glOrtho", {l, r, b, t, n, f}); }
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { rec("glTranslatef", {x, y, z}); }
void glRotatef(GLfloat d, GLfloat x, GLfloat y, GLfloat z) { rec("glRotatef", {d, x, y, z}); }
void glScalef(GLfloat x, GLfloat y, GLfloat z) { rec("glScalef", {x, y, z}); }
void glMaterialfv(GLenum f, GLenum n, const GLfloat *v) { rec("glMaterialfv", {double(f), double(n), v[0], v[1], v[2], v[3]}); }
void glVertexPointer(GLint n, GLenum e, GLsizei s, const void *p) { rec("glVertexPointer", {double(n), double(e), double(s)}, p); }
void glNormalPointer(GLenum e, GLsizei s, const void *p) { rec("glNormalPointer", {double(e), double(s)}, p); }
void glDrawElements(GLenum m, GLsizei n, GLenum e, const void *p) { rec("glDrawElements", {double(m), double(n), double(e)}, p); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) { rec("glViewport", {double(x), double(y), double(w), double(h)}); }
void glBlendFunc(GLenum s, GLenum d) { rec("glBlendFunc", {double(s), double(d)}); }
void glCopyTexImage2D(GLenum e, GLint l, GLenum f, GLint x, GLint y, GLsizei w, GLsizei h, GLint b)
{
    rec("glCopyTexImage2D", {double(e), double(l), double(f), double(x), double(y), double(w), double(h), double(b)});
}
void glBegin(GLenum m) { rec("glBegin", {double(m)}); }
void glEnd() { rec("glEnd", {}); }
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { rec("glColor4f", {r, g, b, a}); }
void glTexCoord2f(GLfloat s, GLfloat t) { rec("glTexCoord2f", {s, t}); }
void glVertex2f(GLfloat x, GLfloat y) { rec("glVertex2f", {x, y}); }
}

static std::string show(const Call &c)
{
    std::string s = c.f + "(";
    for (double v : c.a) {
        char b[40];
        snprintf(b, sizeof b, "%.9g ", v);
        s += b;
    }
    return s + ")";
}

static float f32(double x) { return float(x); }

// ---- The cube and the blobs ----

TEST(VistelCube, CornersQuadsAndUnitCornerNormals)
{
    const float want[8][3] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
                              {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}};
    const GLuint quads[24] = {0, 1, 2, 3, 4, 5, 6, 7, 5, 3, 2, 6, 4, 7, 1, 0, 7, 6, 2, 1, 4, 0, 3, 5};
    normals();
    const float n = f32(1 / std::sqrt(3.0));  // 1/sqrt(3) worked out in double, stored as float
    for (int i = 0; i < 8; i++)
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(V[3 * i + c], want[i][c]) << "corner " << i;
            EXPECT_EQ(N[3 * i + c], want[i][c] * n) << "corner " << i;
        }
    for (int i = 0; i < 24; i++)
        EXPECT_EQ(K[i], quads[i]) << i;
    // Every quad is a face: its four corners share one coordinate.
    for (int f = 0; f < 6; f++) {
        int shared = 0;
        for (int c = 0; c < 3; c++) {
            bool same = true;
            for (int j = 1; j < 4; j++)
                same &= V[3 * K[4 * f + j] + c] == V[3 * K[4 * f] + c];
            shared += same;
        }
        EXPECT_EQ(shared, 1) << "quad " << f;
    }
}

// The field at time t from its rule, cell by cell: each blob in turn adds
// 1.75 (1 - d^2/r^2)^2 where it reaches, every float step rounded as it goes.
static std::vector<float> field(float t)
{
    float a = f32(8 * std::cos(double(t)) + 12), b = f32(8 * std::sin(double(t)) + 12);
    const float at[3][3] = {{a, b, 12}, {12, a, b}, {a, 10, b}};
    const float r2[3] = {36, 12.25f, 27.04f};
    std::vector<float> f(13824);
    for (int c = 0; c < 13824; c++) {
        float sum = 0;
        for (int l = 0; l < 3; l++) {
            float d[3] = {float(c / 576) - at[l][0], float(c / 24 % 24) - at[l][1], float(c % 24) - at[l][2]};
            float d2 = d[0] * d[0] + d[1] * d[1];
            d2 = d2 + d[2] * d[2];
            if (d2 < r2[l]) {
                float w = 1 - d2 / r2[l];
                sum = f32(double(sum) + 1.75 * double(w) * double(w));  // exact in double, rounded once
            }
        }
        f[c] = sum;
    }
    return f;
}

static int cell(int i, int j, int k) { return i * 576 + j * 24 + k; }

TEST(VistelField, BlobsStartWhereTheyCircle)
{
    blobs(0);
    EXPECT_EQ(std::vector<float>(X, X + 3), (std::vector<float>{20, 12, 20}));
    EXPECT_EQ(std::vector<float>(Y, Y + 3), (std::vector<float>{12, 20, 10}));
    EXPECT_EQ(std::vector<float>(Z, Z + 3), (std::vector<float>{12, 12, 12}));
    EXPECT_EQ(std::vector<float>(R, R + 3), (std::vector<float>{36, 12.25f, 27.04f}));
    // A quarter turn on (t = pi/2 at 4 s) the moving coordinates have swapped roles.
    blobs(f32(M_PI / 2));
    EXPECT_NEAR(X[0], 12, 1e-5);
    EXPECT_EQ(Y[0], 20);
    EXPECT_NEAR(Y[1], 12, 1e-5);
    EXPECT_EQ(Z[1], 20);
    EXPECT_EQ(Y[2], 10);
    EXPECT_EQ(Z[0], 12);
    EXPECT_EQ(X[1], 12);
}

TEST(VistelField, EveryCellFollowsTheRule)
{
    // At the start, at a time whose sines are not round, and after many turns: the whole
    // field, bit for bit; recomputed afresh each time, whatever it held.
    for (float t : {0.0f, 0.7853982f, 2.5f, 1000.123f}) {
        std::fill(S, S + 13824, 5.0f);
        blobs(t);
        std::vector<float> want = field(t);
        for (int c = 0; c < 13824; c++)
            ASSERT_EQ(S[c], want[c]) << "t " << t << " cell " << c / 576 << "," << c / 24 % 24 << "," << c % 24;
    }
}

TEST(VistelField, ValuesAtTheStart)
{
    blobs(0);
    const float in5 = f32(1.75 * double(1 - 25 / 36.0f) * double(1 - 25 / 36.0f));  // 5 cells from blob 0 only
    struct { int i, j, k; float want; } cells[] = {
        {14, 12, 12, 0},    // exactly blob 0's radius away, and out of the others' reach
        {20, 12, 18, 0},    // the same along z
        {15, 12, 12, in5},
        {20, 12, 17, in5},
        {0, 0, 0, 0},       // no blob comes near the lattice's corners
        {23, 23, 23, 0},
    };
    for (auto &c : cells)
        EXPECT_EQ(S[cell(c.i, c.j, c.k)], c.want) << c.i << "," << c.j << "," << c.k;
    EXPECT_NEAR(in5, 0.1634, 1e-4);
    // Blob 0's centre gets its full 1.75 and blob 2's share from two cells away.
    EXPECT_NEAR(S[cell(20, 12, 12)], 1.75 + 1.75 * std::pow(1 - 4 / 27.04, 2), 1e-5);
    EXPECT_NEAR(S[cell(12, 20, 12)], 1.75, 1e-6) << "blob 1's centre, alone";
}

// ---- The cell pass ----

// The calls that open every cell pass, for a frustum of half-height e.
static std::vector<Call> opening(float e)
{
    return {
        {"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
        {"glBindTexture", {GL_TEXTURE_2D, 0}},
        {"glEnable", {GL_LIGHT0}},
        {"glEnable", {GL_LIGHTING}},
        {"glMatrixMode", {GL_PROJECTION}},
        {"glLoadIdentity", {}},
        {"glFrustum", {-e * 4 / 3, e * 4 / 3, -e, e, 1, 255}},
        {"glMatrixMode", {GL_MODELVIEW}},
    };
}

TEST(VistelCells, ProjectionFollowsTheMode)
{
    std::fill(S, S + 13824, 0.0f);
    struct { int mode; double fov; } modes[] = {{1, 56.25}, {0, 45}};
    for (auto &m : modes) {
        s = m.mode;
        gl.clear();
        cells();
        float e = f32(std::tan(m.fov / 2 * M_PI / 180));
        std::vector<Call> want = opening(e);
        ASSERT_EQ(gl.size(), want.size()) << "an empty field draws nothing";
        for (size_t i = 0; i < want.size(); i++)
            EXPECT_EQ(gl[i], want[i]) << "mode " << m.mode << ": " << show(gl[i]);
        EXPECT_NEAR(gl[6].a[0], -4.0 / 3 * gl[6].a[3], 1e-6) << "4:3 on every viewport";
    }
    s = 1;
}

TEST(VistelCells, EachCellAboveTheThresholdIsOneLitCube)
{
    // A few cells set by hand, the rest empty: the threshold is the double 0.001,
    // compared with the cell's float value.
    const float below = std::nextafter(0.001f, 0.0f);
    struct { int i, j, k; float f; bool drawn; float size; } set[] = {
        {0, 0, 0, 1.5f, true, 1},          // above 1: full size
        {0, 0, 1, 1, true, 1},
        {3, 7, 11, 0.0011f, true, 0.0011f},  // just above: tiny and almost palest
        {5, 5, 5, 0.001f, true, 0.001f},   // 0.001 in float lies above the double 0.001
        {5, 5, 6, below, false, 0},
        {12, 12, 12, 0.5f, true, 0.5f},
        {23, 0, 17, 3.02f, true, 1},
        {23, 23, 23, -1, false, 0},
    };
    std::fill(S, S + 13824, 0.0f);
    for (auto &c : set)
        S[cell(c.i, c.j, c.k)] = c.f;
    s = 1;
    rx = 12.5f, ry = -7.25f, rz = 300.125f;
    gl.clear();
    cells();
    size_t at = opening(0).size();
    for (auto &c : set) {
        if (!c.drawn)
            continue;
        ASSERT_GE(gl.size(), at + 11);
        float p = 1 - c.size;
        float grey = f32(0.05 + 0.8 * double(p)), blue = f32(0.2 + 0.4 * double(p));
        std::vector<Call> want = {
            {"glLoadIdentity", {}},
            {"glTranslatef", {0, 0, -35}},
            {"glRotatef", {12.5f, 1, 0, 0}},
            {"glRotatef", {-7.25f, 0, 1, 0}},
            {"glRotatef", {300.125f, 0, 0, 1}},
            {"glTranslatef", {24.0 - 2 * c.i, 24.0 - 2 * c.j, 24.0 - 2 * c.k}},
            {"glScalef", {c.size, c.size, c.size}},
            {"glMaterialfv", {GL_FRONT, GL_AMBIENT_AND_DIFFUSE, grey, grey, blue, 1}},
            {"glVertexPointer", {3, GL_FLOAT, 0}},
            {"glNormalPointer", {GL_FLOAT, 0}},
            {"glDrawElements", {GL_QUADS, 24, GL_UNSIGNED_INT}},
        };
        for (size_t n = 0; n < want.size(); n++)
            EXPECT_EQ(gl[at + n], want[n]) << "cell " << c.i << "," << c.j << "," << c.k << ": " << show(gl[at + n]);
        EXPECT_EQ(gl[at + 8].p, V);
        EXPECT_EQ(gl[at + 9].p, N);
        EXPECT_EQ(gl[at + 10].p, K);
        at += want.size();
    }
    EXPECT_EQ(gl.size(), at) << "cells at or below the threshold are skipped";
    // The darkest colour, of the cell above 1, and the palest, of the one just above the threshold.
    const Call &dark = gl[opening(0).size() + 7], &pale = gl[opening(0).size() + 11 * 2 + 7];
    EXPECT_EQ(dark.a, (std::vector<double>{GL_FRONT, GL_AMBIENT_AND_DIFFUSE, 0.05f, 0.05f, 0.2f, 1}));
    EXPECT_NEAR(pale.a[2], 0.85, 1e-3);
    EXPECT_NEAR(pale.a[3], 0.85, 1e-3);
    EXPECT_NEAR(pale.a[4], 0.6, 1e-3);
    rx = ry = rz = 0;
}

// ---- The clock, the pattern and the angles ----

// The mode switches of one pass through the pattern at 64 ms a step: step, mode from then on.
const int switches[][2] = {
    {11, 0}, {30, 1}, {43, 0}, {54, 1}, {63, 0}, {71, 1}, {84, 0}, {95, 1}, {99, 0}, {103, 1},
    {111, 0}, {115, 1}, {117, 0}, {119, 1}, {121, 0}, {123, 1}, {124, 0}, {126, 1}, {127, 0},
};

// Starts the clock afresh at tick t0, glow mode, position 0.
static void restart(Uint32 t0)
{
    now = t0;
    u = h = t0;
    g = 0;
    s = 1;
    gl.clear();
}

TEST(VistelPattern, HoldsNineteenFullStopsAtTheirPlaces)
{
    ASSERT_EQ(std::string(q).size(), 128u);
    std::string want(128, ' ');
    for (auto &w : switches)
        want[w[0]] = '.';
    EXPECT_EQ(std::string(q), want);
}

TEST(VistelPattern, ModesFollowTheTimelineAndAlternateOnEachPass)
{
    // Three passes, a step every 64 ms; the clock starts near the top of the tick range
    // and runs across its wrap. The second pass starts in zoom mode and switches the other
    // way at every full stop; the third is the first again.
    const Uint32 t0 = 0xFFFFFFFFu - 10000;
    bool stop[128] = {};
    for (auto &w : switches)
        stop[w[0]] = true;
    restart(t0);
    int mode = 1;
    for (int n = 1; n <= 3 * 128; n++) {
        now = t0 + Uint32(64 * n);
        v = now;
        step();
        if (stop[n % 128])
            mode = 1 - mode;
        ASSERT_EQ(int(g), n % 128) << "step " << n;
        ASSERT_EQ(int(s), mode) << "step " << n;
        ASSERT_EQ(h, now) << "step " << n;
        if (n == 128 || n == 256) {
            EXPECT_EQ(int(s), n == 128 ? 0 : 1) << "the pass starting at step " << n;
        }
    }
    // Pushes and pops alternate, beginning with a push of every attribute group.
    ASSERT_EQ(gl.size(), 3u * 19);
    for (size_t i = 0; i < gl.size(); i++)
        EXPECT_EQ(gl[i], (i % 2 ? Call{"glPopAttrib", {}} : Call{"glPushAttrib", {0xFFFFF}})) << i;
}

TEST(VistelPattern, ATimelineAtExactly64MsAStep)
{
    // The table's times: the switch at step n comes n * 64 ms after the start.
    restart(1000);
    const double times[] = {0.704, 1.920, 2.752, 3.456, 4.032, 4.544, 5.376, 6.080, 6.336, 6.592,
                            7.104, 7.360, 7.488, 7.616, 7.744, 7.872, 7.936, 8.064, 8.128};
    int w = 0;
    for (Uint32 ms = 0; ms <= 8200; ms++) {
        v = 1000 + ms;
        int before = s;
        step();
        if (s != before) {
            ASSERT_LT(w, 19);
            EXPECT_EQ(ms, Uint32(std::lround(times[w] * 1000))) << "switch " << w;
            EXPECT_EQ(int(s), switches[w][1]);
            w++;
        }
    }
    EXPECT_EQ(w, 19);
}

TEST(VistelPattern, OneStepAFrameCountedFromTheFramesTick)
{
    struct { Uint32 gap; int steps; } gaps[] = {
        {63, 0}, {64, 1}, {200, 1}, {5000, 1},  // a slow frame takes one step only
    };
    for (auto &c : gaps) {
        restart(500);
        v = 500 + c.gap;
        step();
        EXPECT_EQ(int(g), c.steps) << c.gap;
        EXPECT_EQ(h, c.steps ? v : 500u) << c.gap;
        v += 63;  // 63 ms on: a step only where the first frame took none, counted from the last step
        step();
        EXPECT_EQ(int(g), 1) << c.gap;
    }
}

TEST(VistelPattern, PositionZeroIsFirstLookedAtOnTheWrap)
{
    const char *shipped = q;
    std::string only0 = "." + std::string(127, ' ');
    q = only0.c_str();
    restart(0);
    for (int n = 1; n <= 128; n++) {
        v = 64 * n;
        step();
        ASSERT_EQ(int(s), n < 128 ? 1 : 0) << "step " << n;
    }
    q = shipped;
    s = 1;
}

TEST(VistelClock, TimeAndAnglesFromTheTicks)
{
    // t = (v - u) pi / 8000 from the exact unsigned difference, rounded to float; the
    // angles from it in float times a whole number, over the double pi.
    struct { Uint32 u, v; } ticks[] = {
        {0, 0}, {0, 1000}, {0, 16000}, {0xFFFFFF00u, 0x100u}, {7, 7 + 16777217u}, {1, 0},
    };
    for (auto &c : ticks) {
        u = c.u;
        now = c.v;
        tick();
        Uint32 d = c.v - c.u;
        float want = f32(double(d) * M_PI / 8000);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(t, want) << d;
        angles();
        EXPECT_EQ(rx, f32(double(want * 180) / M_PI)) << d;
        EXPECT_EQ(ry, f32(double(want * 190) / M_PI + 20)) << d;
        EXPECT_EQ(rz, f32(double(want * 165) / M_PI - 15)) << d;
    }
    // 2^24 + 1 ms is not a float: converted first, it would lose its last millisecond.
    u = 0, now = 16777217;
    tick();
    EXPECT_NE(t, f32(double(float(16777217u)) * M_PI / 8000));
    // One second on: 22.5, 23.75 and 20.625 degrees a second from 0, 20 and -15.
    u = 0, now = 1000;
    tick();
    angles();
    EXPECT_NEAR(rx, 22.5, 1e-4);
    EXPECT_NEAR(ry, 43.75, 1e-4);
    EXPECT_NEAR(rz, 5.625, 1e-4);
    u = 0, now = 0;
    tick();
    angles();
    EXPECT_EQ(rx, 0);
    EXPECT_EQ(ry, 20);
    EXPECT_EQ(rz, -15);
    rx = ry = rz = 0;
}

// ---- The passes ----

// The calls a pass makes, the cell passes' openings folded into one "cells" entry.
static std::vector<std::string> folded()
{
    std::vector<std::string> out;
    size_t n = opening(0).size();
    for (size_t i = 0; i < gl.size(); i++) {
        if (gl[i].f == "glClear" && i + 1 < gl.size() && gl[i + 1].f == "glBindTexture" && gl[i + 1].a[1] == 0) {
            out.push_back("cells()");
            i += n - 1;
        } else {
            out.push_back(show(gl[i]));
        }
    }
    return out;
}

static std::vector<std::string> shown(std::vector<Call> calls)
{
    std::vector<std::string> out;
    for (const Call &c : calls)
        out.push_back(show(c));
    return out;
}

static void append(std::vector<Call> &a, const std::vector<Call> &b) { a.insert(a.end(), b.begin(), b.end()); }

static std::vector<Call> copy(GLuint tex, int size)
{
    return {{"glBindTexture", {GL_TEXTURE_2D, double(tex)}},
            {"glCopyTexImage2D", {GL_TEXTURE_2D, 0, GL_LUMINANCE, 0, 0, double(size), double(size), 0}}};
}
static const Call CELLS = {"cells", {}};  // shows as "cells()", as folded() writes a cell pass
// The lattice drawn size x size in the lower-left corner and copied into texture tex.
static std::vector<Call> corner(int size, GLuint tex)
{
    std::vector<Call> c = {{"glViewport", {0, 0, double(size), double(size)}}, {"glDisable", {GL_BLEND}},
                           {"glEnable", {GL_DEPTH_TEST}}, CELLS};
    append(c, copy(tex, size));
    return c;
}
static const std::vector<Call> OVERLAY = {
    {"glMatrixMode", {GL_PROJECTION}}, {"glLoadIdentity", {}}, {"glOrtho", {0, 640, 480, 0, -1, 1}},
    {"glMatrixMode", {GL_MODELVIEW}}, {"glLoadIdentity", {}},
};
static const std::vector<Call> ADDITIVE = {
    {"glDisable", {GL_DEPTH_TEST}}, {"glBlendFunc", {GL_SRC_ALPHA, GL_ONE}}, {"glEnable", {GL_BLEND}},
    {"glDisable", {GL_LIGHT0}}, {"glDisable", {GL_LIGHTING}},
};
// The texture upright over the window; no colour of its own.
static const std::vector<Call> QUAD = {
    {"glBegin", {GL_QUADS}},
    {"glTexCoord2f", {0, 1}}, {"glVertex2f", {0, 0}}, {"glTexCoord2f", {0, 0}}, {"glVertex2f", {0, 480}},
    {"glTexCoord2f", {1, 0}}, {"glVertex2f", {640, 480}}, {"glTexCoord2f", {1, 1}}, {"glVertex2f", {640, 0}},
    {"glEnd", {}},
};

struct VistelPasses : testing::Test {
    void SetUp() override
    {
        std::fill(S, S + 13824, 0.0f);  // the lattice draws nothing but its opening
        T[0] = 21, T[1] = 22, T[2] = 23, T[3] = 24;
        gl.clear();
    }
    void TearDown() override { s = 1; }
    static void expect(const std::vector<Call> &want)
    {
        std::vector<std::string> got = folded(), w = shown(want);
        ASSERT_EQ(got.size(), w.size());
        for (size_t i = 0; i < w.size(); i++)
            EXPECT_EQ(got[i], w[i]) << "call " << i;
    }
};

TEST_F(VistelPasses, GlowDoublesTheCornerPictureUpTo256AndAddsItOverTheLattice)
{
    s = 1;
    glow();
    std::vector<Call> want = corner(32, 21);
    append(want, ADDITIVE);
    for (int n = 1; n < 4; n++) {
        int size = 32 << n;
        want.push_back({"glViewport", {0, 0, double(size), double(size)}});
        append(want, OVERLAY);
        want.push_back({"glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}});
        want.push_back({"glBindTexture", {GL_TEXTURE_2D, double(20 + n)}});
        append(want, QUAD);
        append(want, copy(21 + n, size));
    }
    // The full-size lattice clears the scratch pictures away before the glow goes on.
    want.push_back({"glViewport", {0, 0, 640, 480}});
    want.push_back({"glDisable", {GL_BLEND}});
    want.push_back({"glEnable", {GL_DEPTH_TEST}});
    want.push_back(CELLS);
    append(want, OVERLAY);
    append(want, ADDITIVE);
    want.push_back({"glBindTexture", {GL_TEXTURE_2D, 24}});
    append(want, QUAD);
    expect(want);
}

TEST_F(VistelPasses, ZoomAdds24EverNarrowerFainterLayers)
{
    s = 0;
    zoom();
    std::vector<Call> want = corner(128, 23);
    want.push_back({"glViewport", {0, 0, 640, 480}});
    want.push_back(CELLS);
    append(want, OVERLAY);
    append(want, ADDITIVE);
    want.push_back({"glBindTexture", {GL_TEXTURE_2D, 23}});
    want.push_back({"glBegin", {GL_QUADS}});
    float e = 0, a = f32(0.1);  // both stepped in float by the double steps
    double sum = 0;
    for (int n = 0; n < 24; n++) {
        want.push_back({"glColor4f", {1, 1, 1, a}});
        want.push_back({"glTexCoord2f", {e, 1 - e}});
        want.push_back({"glVertex2f", {0, 0}});
        want.push_back({"glTexCoord2f", {e, e}});
        want.push_back({"glVertex2f", {0, 480}});
        want.push_back({"glTexCoord2f", {1 - e, e}});
        want.push_back({"glVertex2f", {640, 480}});
        want.push_back({"glTexCoord2f", {1 - e, 1 - e}});
        want.push_back({"glVertex2f", {640, 0}});
        sum += a;
        EXPECT_NEAR(e, 0.01 * n, 1e-6);
        EXPECT_NEAR(a, 0.1 - n * 0.1 / 24, 1e-7);
        e = f32(double(e) + 0.01);
        a = f32(double(a) - 0.1 / 24);
    }
    want.push_back({"glEnd", {}});
    EXPECT_NEAR(sum, 1.25, 1e-6);
    expect(want);
    // The last layer shows [0.23, 0.77] of the picture at alpha 0.1 / 24.
    const Call &last = gl[gl.size() - 10];
    EXPECT_NEAR(last.a[3], 0.1 / 24, 1e-7);
    EXPECT_NEAR(gl[gl.size() - 9].a[0], 0.23, 1e-6);
    EXPECT_NEAR(gl[gl.size() - 9].a[1], 0.77, 1e-6);
}

// ---- The show itself, end to end ----

const int W = 640, H = 480;

// Where the lattice stands in frame n of a capture at 5 frames a second: each frame is
// 200 ms on and one pattern step further; it turns as the clock stood a frame before.
struct Pose {
    float t;          // scene time of the field
    double a[3];      // rotation about x, y and z, degrees
    int mode;         // 1 glow, 0 zoom
};

static Pose pose(int n)
{
    auto time = [](int k) { return f32(double(200 * k) * M_PI / 8000); };
    Pose p;
    p.t = time(n);
    double before = n ? time(n - 1) : 0;
    p.a[0] = n ? before * 180 / M_PI : 0;
    p.a[1] = n ? before * 190 / M_PI + 20 : 0;
    p.a[2] = n ? before * 165 / M_PI - 15 : 0;
    p.mode = 1;
    for (auto &w : switches)
        if (w[0] <= n)
            p.mode = w[1];
    return p;
}

// The pixels the full-size cubes of a pose cover (row 0 at the top), each cube the
// convex hull of its eight projected corners.
static std::vector<uint8_t> coverage(const Pose &p)
{
    std::vector<float> f = field(p.t);
    double e = f32(std::tan(p.mode ? 5 * M_PI / 32 : M_PI / 8));
    double c[3], sn[3];
    for (int i = 0; i < 3; i++) {
        c[i] = std::cos(p.a[i] * M_PI / 180);
        sn[i] = std::sin(p.a[i] * M_PI / 180);
    }
    std::vector<uint8_t> m(W * H, 0);
    for (int at = 0; at < 13824; at++) {
        if (!(f[at] > 0.001))
            continue;
        double size = std::min(f[at], 1.0f);
        double o[3] = {24.0 - 2 * (at / 576), 24.0 - 2 * (at / 24 % 24), 24.0 - 2 * (at % 24)};
        struct Pt { double x, y; } px[8];
        for (int k = 0; k < 8; k++) {
            double q[3] = {o[0] + (k & 1 ? size : -size), o[1] + (k & 2 ? size : -size), o[2] + (k & 4 ? size : -size)};
            double r[3] = {c[2] * q[0] - sn[2] * q[1], sn[2] * q[0] + c[2] * q[1], q[2]};  // about z first
            double r2[3] = {c[1] * r[0] + sn[1] * r[2], r[1], -sn[1] * r[0] + c[1] * r[2]};
            double x = r2[0], y = c[0] * r2[1] - sn[0] * r2[2], z = sn[0] * r2[1] + c[0] * r2[2] - 35;
            px[k] = {(x / -z / (e * 4 / 3) + 1) * W / 2, (y / -z / e + 1) * H / 2};
        }
        // Convex hull by the monotone chain, counter-clockwise.
        std::sort(px, px + 8, [](const Pt &a, const Pt &b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        auto turn = [](const Pt &a, const Pt &b, double x, double y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
        std::vector<Pt> hull;
        for (int pass = 0; pass < 2; pass++) {
            size_t base = hull.size();
            for (int k = 0; k < 8; k++) {
                const Pt &v = px[pass ? 7 - k : k];
                while (hull.size() >= base + 2 && turn(hull[hull.size() - 2], hull.back(), v.x, v.y) <= 0)
                    hull.pop_back();
                hull.push_back(v);
            }
            hull.pop_back();
        }
        double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
        for (const Pt &v : hull) {
            lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
            lo[1] = std::min(lo[1], v.y), hi[1] = std::max(hi[1], v.y);
        }
        for (int y = std::max(0, int(lo[1])); y <= std::min(H - 1, int(hi[1])); y++)
            for (int x = std::max(0, int(lo[0])); x <= std::min(W - 1, int(hi[0])); x++) {
                bool in = true;
                for (size_t k = 0; k < hull.size() && in; k++)
                    in = turn(hull[k], hull[(k + 1) % hull.size()], x + 0.5, y + 0.5) >= 0;
                if (in)
                    m[(H - 1 - y) * W + x] = 1;
            }
    }
    return m;
}

// Each pixel's distance in pixels (8 neighbours to a step) from the covered ones, across
// the window's edges too: the textures repeat, so their filtering carries light from
// one edge to the other.
static std::vector<int> distance(const std::vector<uint8_t> &m)
{
    std::vector<int> d(W * H, -1), next;
    for (int i = 0; i < W * H; i++)
        if (m[i]) {
            d[i] = 0;
            next.push_back(i);
        }
    for (size_t at = 0; at < next.size(); at++) {
        int i = next[at], x = i % W, y = i / W;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int nx = (x + dx + W) % W, ny = (y + dy + H) % H;
                if (d[ny * W + nx] >= 0)
                    continue;
                d[ny * W + nx] = d[i] + 1;
                next.push_back(ny * W + nx);
            }
    }
    return d;
}

static int red(uint32_t c) { return c >> 16 & 255; }
static int blue(uint32_t c) { return c & 255; }
static int green(uint32_t c) { return c >> 8 & 255; }
static bool grey(uint32_t c) { return red(c) == green(c) && red(c) == blue(c); }

// One capture at 5 frames a second: one pattern step a frame, so frames 0 to 10 glow,
// 11 to 29 zoom, 30 to 42 glow and 43 zooms again.
const std::vector<int> seen = {0, 1, 10, 11, 13, 29, 30, 43};

struct VistelPlayed : testing::Test {
    static ::Run run;
    static void SetUpTestSuite() { run = capture("vistel", {"--fps", "5", "--frames", "0,1,10,11,13,29,30,43"}); }
    struct Look {
        std::vector<uint32_t> px;
        std::vector<uint8_t> cover;
        std::vector<int> dist;
        Pose p;
    };
    static Look look(int n)
    {
        Look l;
        l.px = frame(run, n);
        l.p = pose(n);
        l.cover = coverage(l.p);
        l.dist = distance(l.cover);
        return l;
    }
};
::Run VistelPlayed::run;

// Pixels of frame n that the lattice and its overlay do not explain, in the columns
// x0..x1 and rows y0..y1: a colour off grey where no cube is, a cube where no colour is,
// light the overlay cannot bring. The glow reaches 40 pixels from the cubes at most; a
// zoom layer shows what lies between a pixel and half way to the centre, so a lit pixel
// outside the cubes has cubes (8 pixels of filtering allowed) on that stretch.
static int unexplained(const VistelPlayed::Look &l, int x0, int x1, int y0, int y1, std::string *why)
{
    int bad = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            int i = y * W + x;
            uint32_t c = l.px[i];
            bool inside = l.cover[i];
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    inside &= x + dx >= 0 && x + dx < W && y + dy >= 0 && y + dy < H && l.cover[i + dy * W + dx];
            const char *what = nullptr;
            if (!grey(c) && l.dist[i] > 1)
                what = "colour outside the cubes";
            else if (inside && blue(c) < 40)
                what = "no cube where one stands";
            else if (l.dist[i] > 2 && red(c) > 0) {
                bool lit = false;
                if (l.p.mode)
                    lit = l.dist[i] <= 40;
                for (double f = 1; !l.p.mode && f >= 0.5 && !lit; f -= 0.005) {
                    int sx = int(W / 2 + f * (x + 0.5 - W / 2)), sy = int(H / 2 + f * (y + 0.5 - H / 2));
                    lit = l.dist[sy * W + sx] <= 8;
                }
                if (!lit)
                    what = "light the overlay cannot bring";
            }
            if (what && bad++ < 3 && why)
                *why += std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y) + "; ";
        }
    return bad;
}

TEST_F(VistelPlayed, EveryPixelIsTheLatticeOfItsPoseOrItsOverlay)
{
    ASSERT_EQ(run.status, 0) << run.log;
    for (int n : seen) {
        Look l = look(n);
        ASSERT_EQ(l.px.size(), size_t(W * H)) << "frame " << n;
        size_t covered = std::count(l.cover.begin(), l.cover.end(), 1);
        EXPECT_GT(covered, size_t(W * H / 10)) << "frame " << n;
        std::string why;
        EXPECT_EQ(unexplained(l, 0, W - 1, 0, H - 1, &why), 0) << "frame " << n << ": " << why;
    }
}

TEST_F(VistelPlayed, FirstFrameIsUnrotatedAndTheNextLagsAFrame)
{
    // Frame 0 is drawn before any angle is computed; frame 1 with the angles of frame 0's
    // clock, already 20 and -15 degrees about y and z. Each fits its own pose only.
    ASSERT_EQ(run.status, 0) << run.log;
    Look first = look(0), second = look(1);
    std::swap(first.p.a, second.p.a);
    first.cover = coverage(first.p), first.dist = distance(first.cover);
    second.cover = coverage(second.p), second.dist = distance(second.cover);
    EXPECT_GT(unexplained(first, 0, W - 1, 0, H - 1, nullptr), 5000);
    EXPECT_GT(unexplained(second, 0, W - 1, 0, H - 1, nullptr), 5000);
    EXPECT_EQ(pose(0).a[1], 0);
    EXPECT_EQ(pose(1).a[1], 20);
}

TEST_F(VistelPlayed, ZoomModeLooksNarrowerThanGlowMode)
{
    // Frame 11 is the first of zoom mode: with glow mode's wider view it would not fit.
    ASSERT_EQ(run.status, 0) << run.log;
    Look l = look(11);
    ASSERT_EQ(l.p.mode, 0);
    l.p.mode = 1;
    l.cover = coverage(l.p), l.dist = distance(l.cover);
    EXPECT_GT(unexplained(l, 0, W - 1, 0, H - 1, nullptr), 5000);
}

// Grey pixels of at least the given level beyond the cubes: near them (up to 30 pixels
// off) and far out (more than 30).
static void halo(const VistelPlayed::Look &l, int level, int *near, int *far)
{
    *near = *far = 0;
    for (int i = 0; i < W * H; i++)
        if (l.dist[i] > 2 && red(l.px[i]) >= level)
            (l.dist[i] <= 30 ? *near : *far) += 1;
}

TEST_F(VistelPlayed, GlowIsAHaloAtFullStrengthZoomStreaksRunOut)
{
    // Each glow frame, the first with the initial white and the one after the zoom frames
    // alike, lights the pixels round the cubes in full grey, and no further; the zoom
    // frames throw light far beyond them. A glow left at the zoom layers' last alpha
    // would add one grey level at most.
    ASSERT_EQ(run.status, 0) << run.log;
    struct { int n, far; } zooms[] = {{11, 1000}, {13, 5000}, {29, 1000}, {43, 100}};  // streaks of grey 4 and more
    for (int n : seen) {
        Look l = look(n);
        int near, far;
        if (l.p.mode) {
            halo(l, 16, &near, &far);
            EXPECT_GT(near, 3000) << "frame " << n;
            halo(l, 1, &near, &far);
            EXPECT_EQ(far, 0) << "frame " << n;
        } else {
            halo(l, 4, &near, &far);
            for (auto &z : zooms) {
                if (z.n == n) {
                    EXPECT_GT(far, z.far) << "frame " << n;
                }
            }
        }
    }
}

TEST_F(VistelPlayed, NoScratchPictureShowsInTheLowerLeftCorner)
{
    // The small pictures are drawn into the lower-left 256 x 256 pixels; what the frame
    // shows there is only the full-size lattice and its overlay.
    ASSERT_EQ(run.status, 0) << run.log;
    for (int n : seen) {
        Look l = look(n);
        int open = 0;  // corner pixels far enough from the cubes to be black but for the overlay
        for (int y = H - 256; y < H; y++)
            for (int x = 0; x < 256; x++)
                open += l.dist[y * W + x] > 40;
        std::string why;
        EXPECT_EQ(unexplained(l, 0, 255, H - 256, H - 1, &why), 0) << "frame " << n << ": " << why;
        if (n == 0 || n == 43) {
            EXPECT_GT(open, 10000) << "frame " << n << " shows the corner's background";
        }
    }
}

// at 10 frames a second
const std::vector<EndCase> ends = {
    {"q@f3", 3},                              // any key
    {"lshift@f2", 2},                         // a modifier alone too
    {"close@f1,motion*3@f1,space@f1", 5},     // one event a frame: the close request and the motions first
};

TEST(VistelEnd, AnyKeyEndsItOneEventAFrame)
{
    expect_ends("vistel", {"--fps", "10", "--seconds", "1"}, ends);
}

TEST(VistelEnd, TheCloseRequestAndMotionsDoNot)
{
    expect_runs_on("vistel", {"--fps", "10", "--seconds", "0.6", "--keys", "close@f1,motion*2@f2,close@f4"}, 6);
}

// Without a video driver, or with one that has no OpenGL: one line on standard error
// and status 3, the start-up failure of a window that cannot be set up.
TEST(VistelStart, NoWindowEndsWithOneLineAndStatus3)
{
    const char *says = "vistel: cannot set the 640x480 OpenGL display mode: ";
    expect_start_failures("vistel", {{"SDL_VIDEODRIVER=nosuch", 3, says}, {"SDL_VIDEODRIVER=dummy", 3, says}});
}
