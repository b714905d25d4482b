// lunvik tests: the figures, the cube scenes, the timeline and the organ against their
// rules, and the show itself run headless.
#include "cubes.h"
#include "e2e.h"
#include "figures.h"
#include "jobs.h"
#include "organ.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// ---- Stand-ins for the generator and the OpenGL calls the figures make ----
// Defined in the test program, these take the place of the libraries' own for the
// show's code linked into it: every draw is counted and every call's arguments kept.

static int draws = 0;       // calls of rand
static int fixed = -1;      // returned by every draw when not negative
static uint32_t lcg = 1;    // else the state of a plain generator of 31-bit values

static int next31()
{
    lcg = lcg * 1103515245u + 12345u;
    return int(lcg >> 1);
}

extern "C" int rand() noexcept
{
    draws++;
    return fixed >= 0 ? fixed : next31();
}

struct Call {
    std::string f;          // the function's name
    std::vector<double> a;  // its arguments, enums and list names as doubles
    bool operator==(const Call &o) const { return f == o.f && a == o.a; }
};
static std::vector<Call> gl;

static void rec(const char *f, std::vector<double> a) { gl.push_back({f, a}); }

extern "C" {
void glBegin(GLenum m) { rec("glBegin", {double(m)}); }
void glEnd() { rec("glEnd", {}); }
void glVertex2d(GLdouble x, GLdouble y) { rec("glVertex2d", {x, y}); }
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) { rec("glVertex3d", {x, y, z}); }
void glColor3d(GLdouble r, GLdouble g, GLdouble b) { rec("glColor3d", {r, g, b}); }
void glColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a) { rec("glColor4d", {r, g, b, a}); }
void glTranslated(GLdouble x, GLdouble y, GLdouble z) { rec("glTranslated", {x, y, z}); }
void glRotated(GLdouble d, GLdouble x, GLdouble y, GLdouble z) { rec("glRotated", {d, x, y, z}); }
void glScaled(GLdouble x, GLdouble y, GLdouble z) { rec("glScaled", {x, y, z}); }
void glPushMatrix() { rec("glPushMatrix", {}); }
void glPopMatrix() { rec("glPopMatrix", {}); }
void glNewList(GLuint l, GLenum m) { rec("glNewList", {double(l), double(m)}); }
void glEndList() { rec("glEndList", {}); }
void glCallList(GLuint l) { rec("glCallList", {double(l)}); }
void glEnable(GLenum c) { rec("glEnable", {double(c)}); }
void glDisable(GLenum c) { rec("glDisable", {double(c)}); }
void glDepthFunc(GLenum c) { rec("glDepthFunc", {double(c)}); }
}

static std::string show(const Call &c)
{
    std::string s = c.f + "(";
    for (double v : c.a)
        s += std::to_string(v) + " ";
    return s + ")";
}

static std::vector<Call> only(const char *f)
{
    std::vector<Call> r;
    for (const Call &c : gl)
        if (c.f == f)
            r.push_back(c);
    return r;
}

// A 15-bit draw as the figures use it, from a raw value of the generator.
static double ranOf(int raw, double x) { return (raw & 0x7FFF) / 32767.0 * x - x / 2; }

// ---- The unit cube ----

TEST(LunvikGenbox, TwoFansFromOppositeCorners)
{
    const double first[8][3] = {{1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}};
    std::vector<Call> want = {{"glTranslated", {-0.5, -0.5, -0.5}}};
    for (int s = 1; s >= 0; s--) {
        want.push_back({"glBegin", {GL_TRIANGLE_FAN}});
        for (auto &v : first)  // the second fan mirrors the first through the centre
            want.push_back({"glVertex3d", s ? std::vector<double>{v[0], v[1], v[2]} : std::vector<double>{1 - v[0], 1 - v[1], 1 - v[2]}});
        want.push_back({"glEnd", {}});
    }
    gl.clear();
    genbox();
    ASSERT_EQ(gl.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(gl[i], want[i]) << "call " << i << ": " << show(gl[i]);
}

// ---- Flat figures ----

TEST(LunvikPolygon, ThreeBulgesAndAClosedRim)
{
    gl.clear();
    polygon(180, 3, 2.1, 0.2);
    ASSERT_EQ(gl.size(), 184u) << "begin, centre, 181 rim points, end";
    EXPECT_EQ(gl[0], (Call{"glBegin", {GL_TRIANGLE_FAN}}));
    EXPECT_EQ(gl[1], (Call{"glVertex2d", {0, 0}}));
    EXPECT_EQ(gl[183], (Call{"glEnd", {}}));
    // Rim point j (from 0) is at angle (180 - j) / 180 turns, radius 2.1 + 0.2 cos(3 j / 180 turns).
    auto rim = [](int j) { return gl[2 + j].a; };
    for (int j : {0, 180}) {
        EXPECT_NEAR(rim(j)[0], 0, 1e-6) << "both ends at angle 0, radius 2.3";
        EXPECT_NEAR(rim(j)[1], 2.3, 1e-6);
    }
    EXPECT_NEAR(rim(0)[0], rim(180)[0], 1e-6);
    EXPECT_NEAR(rim(0)[1], rim(180)[1], 1e-6);
    struct { int j; double r; } radii[] = {{30, 1.9}, {60, 2.3}, {90, 1.9}, {120, 2.3}, {150, 1.9}, {15, 2.1}};
    for (auto &c : radii)
        EXPECT_NEAR(std::hypot(rim(c.j)[0], rim(c.j)[1]), c.r, 1e-6) << "rim point " << c.j;
    EXPECT_NEAR(rim(45)[0], -2.1, 1e-6) << "a quarter of the rim round, at -x, between two bulges";
}

TEST(LunvikStrip, NoSegmentsIsOnePairAndDrawsNothing)
{
    struct { int a; double alpha; } cases[] = {
        {140, -1 / 20.0},  // m = -1: the head's fade gives a negative alpha, invisible
        {60, 60 / 200.0},  // a at most 100: the tail's fade wins
    };
    static const double seg[1][2] = {{7, 0.25}};  // never read
    for (auto &c : cases) {
        gl.clear();
        strip(c.a, 0, 0.5, seg);
        std::vector<Call> want = {
            {"glBegin", {GL_QUAD_STRIP}}, {"glColor4d", {1, 0, 0, c.alpha}},
            {"glVertex2d", {-0.25, -0.25}}, {"glVertex2d", {0.25, 0.25}}, {"glEnd", {}},
        };
        EXPECT_EQ(gl, want) << "a = " << c.a;
    }
}

TEST(LunvikSpiral, TwoPathsTurningFasterFor32CallsThenSlower)
{
    // Call n adds its steps g(n) times net: up for calls 1..32, down for 33..64, up
    // again from 65. The paths head along +y and turn by r1/2 and r2/2 turns a step,
    // their steps growing from 0.1 by a; the picture is turned by 3 f degrees.
    for (int n = 1; n <= 66; n++) {
        int m = n % 64, g = m <= 32 ? m : 64 - m;
        double r1 = 0.01 + 0.002 * g, r2 = 0.015 + 0.0022 * g, a = -0.0005 * g;
        f = 600 + n;
        gl.clear();
        spiral(0, 0);
        ASSERT_EQ(gl.size(), 127u) << "call " << n;
        EXPECT_EQ(gl[0], (Call{"glTranslated", {-1, -1, -0.02}}));
        EXPECT_EQ(gl[1], (Call{"glRotated", {3.0 * (600 + n), 0, 0, 1}})) << "call " << n;
        EXPECT_EQ(gl[2], (Call{"glColor4d", {1, 0, 0, 0.3}}));
        EXPECT_EQ(gl[3], (Call{"glBegin", {GL_QUAD_STRIP}}));
        EXPECT_EQ(gl[4], (Call{"glVertex2d", {0, 0}}));
        EXPECT_EQ(gl[5], (Call{"glVertex2d", {0, 0}}));
        // The 60th point of each path: the sum of 60 steps of length 0.1 + j a at heading j rate.
        double P[2] = {}, Q[2] = {};
        for (int j = 0; j < 60; j++) {
            double s = 0.1 + j * a;
            P[0] += s * std::sin(j * r1 / 2 * 6.2831853), P[1] += s * std::cos(j * r1 / 2 * 6.2831853);
            Q[0] += s * std::sin(j * r2 / 2 * 6.2831853), Q[1] += s * std::cos(j * r2 / 2 * 6.2831853);
        }
        ASSERT_EQ(gl[124].f, "glVertex2d");
        for (int d = 0; d < 2; d++) {
            EXPECT_NEAR(gl[124].a[d], P[d], 1e-9) << "call " << n;
            EXPECT_NEAR(gl[125].a[d], Q[d], 1e-9) << "call " << n;
        }
        EXPECT_EQ(gl[126], (Call{"glEnd", {}}));
    }
    f = 1;
}

TEST(LunvikEllipses, DisksAndRingsTurnAndShrinkWithTheirTime)
{
    // Four rings of radius (t + 100) scale / (t + 25), each turned on by its rate, after
    // the black and pale yellow three-lobed disks turned by -t.
    struct { double t, radius[4], turn[4]; } cases[] = {
        {0, {8, 6.4, 6, 5.2}, {0, 0, 0, 0}},
        {100, {3.2, 2.56, 2.4, 2.08}, {0, 230, 0, -30}},
    };
    const double colour[4][3] = {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 0}};
    for (auto &c : cases) {
        gl.clear();
        ellipses(c.t, 0);
        ASSERT_EQ(gl.size(), 4 + 184 + 2 + 184 + 4 * 66u) << "t = " << c.t;
        EXPECT_EQ(gl[0], (Call{"glScaled", {2, 2, 2}}));
        EXPECT_EQ(gl[1], (Call{"glTranslated", {1.1, 1.1, 0}}));
        EXPECT_EQ(gl[2], (Call{"glColor3d", {0, 0, 0}}));
        EXPECT_EQ(gl[3], (Call{"glRotated", {-c.t, 0, 0, 1}}));
        EXPECT_EQ(gl[188], (Call{"glScaled", {0.99, 0.99, 0.99}}));
        EXPECT_EQ(gl[189], (Call{"glColor3d", {1, 1, 0.5}}));
        for (int disk : {4, 190}) {
            EXPECT_EQ(gl[disk], (Call{"glBegin", {GL_TRIANGLE_FAN}}));
            EXPECT_NEAR(gl[disk + 2].a[1], 2.3, 1e-6) << "the disk's rim starts on a bulge";
        }
        for (int r = 0; r < 4; r++) {
            const Call *g = &gl[374 + 66 * r];
            EXPECT_EQ(g[0], (Call{"glColor3d", {colour[r][0], colour[r][1], colour[r][2]}})) << "ring " << r;
            ASSERT_EQ(g[1].f, "glRotated");
            EXPECT_NEAR(g[1].a[0], c.turn[r], 1e-9) << "ring " << r << ", t = " << c.t;
            EXPECT_EQ(std::vector<double>(g[1].a.begin() + 1, g[1].a.end()), (std::vector<double>{0, 0, 1}));
            EXPECT_EQ(g[2], (Call{"glBegin", {GL_TRIANGLE_FAN}}));
            EXPECT_EQ(g[65], (Call{"glEnd", {}}));
            // One bulge: the rim starts at radius + 0.16 (up the y axis) and is
            // radius - 0.16 half-way round, down the y axis.
            EXPECT_NEAR(std::hypot(g[4].a[0], g[4].a[1]), c.radius[r] + 0.16, 1e-9) << "ring " << r << ", t = " << c.t;
            EXPECT_GT(g[4].a[1], 0);
            EXPECT_NEAR(std::hypot(g[34].a[0], g[34].a[1]), c.radius[r] - 0.16, 1e-9) << "ring " << r << ", t = " << c.t;
            EXPECT_LT(g[34].a[1], 0);
        }
    }
}

// The path of a stroke, built from the raw draws r[0], r[1], ... as the rules give it.
static std::vector<std::array<double, 2>> pathOf(const std::vector<int> &r)
{
    std::vector<std::array<double, 2>> s(290);
    size_t q = 0;
    int p = 10;
    double e = 0, c = 0;
    for (int i = 0; i < 290; i++) {
        if (i % p == 0) {
            e = ranOf(r[q++], 0.3);
            p = 10 + (r[q++] & 0x7FFF) / 3276;
        }
        s[i][0] = (ranOf(r[q++], 0.1) + 0.4) / (10 * c * c + 0.8);
        c = (c + e) * 0.8;
        s[i][1] = std::min(0.5, std::max(-0.5, c));
    }
    EXPECT_EQ(q, r.size()) << "draws used by the path";
    return s;
}

TEST(LunvikKoe, CrawlsIn98CallsAndFollowsItsPath)
{
    // Stroke 2, from its first call on: 58 calls growing by 5 segments, 40 leaving along
    // the whole path, then a new path.
    const int k = 2;
    fixed = -1;
    lcg = 12345;
    std::vector<std::array<double, 2>> path;
    for (int call = 0; call <= 98; call++) {
        uint32_t before = lcg;
        draws = 0;
        gl.clear();
        koe(0, k);
        int b = call < 58 ? 5 * call : call < 98 ? -200 + 5 * (call - 58) : 0;
        int n = b >= 0 ? b : 290, a = b >= 0 ? 140 - b : -350 - b;
        if (call % 98 == 0) {
            ASSERT_GT(draws, 290) << "call " << call << " builds a path";
            lcg = before;
            std::vector<int> r(draws);
            for (int &v : r)
                v = next31();
            path = pathOf(r);
        } else {
            ASSERT_EQ(draws, 0) << "call " << call;
        }
        ASSERT_EQ(gl.size(), size_t(4 + 3 * (n + 1))) << "call " << call;
        ASSERT_EQ(gl[0], (Call{"glTranslated", {-3, 0, 0}}));
        ASSERT_EQ(gl[1], (Call{"glScaled", {0.2, 0.2, 0.2}}));
        double x = 0.25, y = 0.25;
        for (int j = 0; j <= n; j++) {
            int m = n - 1 - j;
            double al = a + j <= 100 ? (a + j) / 200.0 : m <= 10 ? m / 20.0 : 0.5;
            const Call *c = &gl[3 + 3 * j];
            ASSERT_EQ(c[0], (Call{"glColor4d", {1, 0, 0, al}})) << "call " << call << " pair " << j;
            ASSERT_EQ(c[1], (Call{"glVertex2d", {x - 0.5, y - 0.5}})) << "call " << call << " pair " << j;
            ASSERT_EQ(c[2], (Call{"glVertex2d", {x, y}})) << "call " << call << " pair " << j;
            if (j < n) {
                x += std::cos(path[j][1] * 6.2831853) * path[j][0];
                y += std::sin(path[j][1] * 6.2831853) * path[j][0];
            }
        }
    }
}

// ---- Cube scenes ----

// What one call of cube did: the cubes compiled into the list (-1: no rebuild) and the draws.
struct Build { int cubes, draws; };

static Build cubeCall()
{
    gl.clear();
    draws = 0;
    cube(0, 0);
    EXPECT_EQ(gl.back(), (Call{"glCallList", {3}})) << "the list is called every time";
    if (gl[0].f != "glNewList")
        return {-1, draws};
    EXPECT_EQ(gl[0], (Call{"glNewList", {3, GL_COMPILE}}));
    EXPECT_EQ(gl[1], (Call{"glEnable", {GL_DEPTH_TEST}}));
    EXPECT_EQ(gl[2], (Call{"glDepthFunc", {GL_LEQUAL}}));
    EXPECT_EQ(gl[gl.size() - 3], (Call{"glDisable", {GL_DEPTH_TEST}}));
    EXPECT_EQ(gl[gl.size() - 2], (Call{"glEndList", {}}));
    return {int(only("glPushMatrix").size()), draws};
}

TEST(LunvikCube, ListGrowsToItsLimitAndThinsOutOnTheWayDown)
{
    // Draws with the high bits set: only the low 15 bits count, so the limit is 10 for
    // a raw 0x7FFF0000 and 74 for 2^31 - 1 (with all 31 bits it would run past the table).
    struct Case {
        int raw;                                // every draw returns this
        std::vector<std::pair<int, int>> builds;  // (call, cubes) of each rebuild in a cycle
    } cases[] = {
        {0x7FFF0000, {{0, 1}, {1, 9}, {127, 9}}},
        {0x7FFFFFFF, {}},
    };
    for (int c = 0; c < 10; c++)
        cases[1].builds.push_back({c, 8 * c + 1});          // i = 0 .. 72 on the way up
    for (int i = 72; i >= 8; i -= 8)
        cases[1].builds.push_back({64 + (512 - i) / 8, i + 1});  // and again on the way down
    for (const Case &c : cases) {
        fixed = c.raw;
        // Run on to the start of a cycle: the call whose rebuild holds a single cube.
        int calls = 0;
        while (cubeCall().cubes != 1)
            ASSERT_LT(++calls, 130);
        std::vector<std::pair<int, int>> got = {{0, 1}};
        for (int call = 1; call < 128; call++) {
            Build b = cubeCall();
            if (b.cubes >= 0)
                got.push_back({call, b.cubes});
            int made = call * 8 < (10 + (c.raw & 0x7FFF) / 511) && call < 64 ? 7 * 8 : 0;
            EXPECT_EQ(b.draws, made) << "call " << call << ": only records not yet made are drawn";
        }
        EXPECT_EQ(got, c.builds) << "raw draw " << c.raw;
        Build again = cubeCall();
        EXPECT_EQ(again.cubes, 1) << "call 128 starts a new swarm";
        EXPECT_EQ(again.draws, 8) << "the limit, then the seven values of record 0";
    }
    fixed = -1;
}

TEST(LunvikCube, RecordsPlaceAndTurnEachPair)
{
    fixed = 0;
    while (cubeCall().cubes != 1) {
    }
    // The next call of the cycle is at size 8: with this limit (10) it makes records 1..8.
    fixed = -1;
    lcg = 777;
    uint32_t before = lcg;
    cubeCall();
    lcg = before;
    std::vector<Call> lists = gl;
    int at = 3 + 49;  // past the list's start and the first pair (record 0, all draws 0)
    for (int rec = 1; rec <= 8; rec++) {
        double v[7];
        const double x[7] = {10, 10, 2, 1, 1, 1, 360};
        for (int q = 0; q < 7; q++)
            v[q] = ranOf(next31(), x[q]);
        std::vector<Call> want = {
            {"glPushMatrix", {}}, {"glColor3d", {0, 0, 0}},
            {"glTranslated", {v[0], v[1], v[2] - 8}}, {"glRotated", {v[6], v[5], v[4], v[3]}},
        };
        for (size_t q = 0; q < want.size(); q++)
            EXPECT_EQ(lists[at + q], want[q]) << "record " << rec << ": " << show(lists[at + q]);
        // genbox (21 calls), the second colour and the half scale, genbox, pop: 49 a pair
        EXPECT_EQ(lists[at + 25], (Call{"glColor3d", {0, 0, 0}}));
        EXPECT_EQ(lists[at + 26], (Call{"glScaled", {0.5, 0.5, 0.5}}));
        EXPECT_EQ(lists[at + 48], (Call{"glPopMatrix", {}}));
        at += 49;
    }
    EXPECT_EQ(lists[at], (Call{"glDisable", {GL_DEPTH_TEST}}));
}

TEST(LunvikCube2, CubesFadeInFromTheSmallest)
{
    // Cube c shows once t + 1 > 20 (c + 1); at t = 0 every alpha is negative.
    struct { double t; int shown; } cases[] = {{0, 0}, {19, 0}, {20, 1}, {199, 9}, {200, 10}, {599, 10}};
    f = 9;
    for (auto &c : cases) {
        gl.clear();
        cube2(c.t, 0);
        EXPECT_EQ(gl[0], (Call{"glTranslated", {0, 0, c.t / 64 - 5}}));
        EXPECT_EQ(gl[1], (Call{"glScaled", {5, 5, 5}}));
        std::vector<Call> colours = only("glColor4d"), turns = only("glRotated");
        ASSERT_EQ(colours.size(), 10u);
        ASSERT_EQ(turns.size(), 10u);
        ASSERT_EQ(only("glScaled").size(), 11u);
        int shown = 0;
        for (int q = 0; q < 10; q++) {
            int cc = 9 - q;
            double alpha = colours[q].a[3];
            shown += alpha > 0;
            EXPECT_EQ(colours[q].a[0], cc % 2 ? 0.6 : 0.8) << "grey for odd, cream for even";
            EXPECT_EQ(colours[q].a[2], cc % 2 ? 0.6 : 0.7);
            EXPECT_EQ(turns[q], (Call{"glRotated", {cc - 1.0, 0.2, 0.1, 0.2}})) << "c - f/9 with f = 9";
            if (c.t == 0) {
                EXPECT_EQ(alpha, 0.5 - 10 * (cc + 1)) << "c = " << cc;
            }
        }
        EXPECT_EQ(shown, c.shown) << "t = " << c.t;
    }
    f = 1;
}

// ---- Timeline ----

// Which job ran in a frame, with what time and parameter.
struct Ran { int job; double t; int par; };
static std::vector<Ran> ran_now;
template <int J> void probe(double t, int par) { ran_now.push_back({J, t, par}); }

TEST(LunvikTimeline, RunsUpTo1001AndDownTo0SelectingByF)
{
    // The table as the show's order draws it: start and end frame of each job.
    const int start[9] = {600, 400, 0, 0, 100, 120, 140, 160, 180};
    const int end[9] = {10000, 10000, 1000, 600, 550, 550, 550, 600, 650};
    const int par[9] = {0, 0, 0, 0, 0, 1, 2, 3, 4};
    void (*const fn[9])(double, int) = {spiral, ellipses, cube, cube2, koe, koe, koe, koe, koe};
    void (*const probes[9])(double, int) = {probe<0>, probe<1>, probe<2>, probe<3>, probe<4>, probe<5>, probe<6>, probe<7>, probe<8>};
    for (int j = 0; j < 9; j++) {
        EXPECT_EQ(jobs[j].fn, fn[j]) << "job " << j;
        EXPECT_EQ(jobs[j].start, start[j]) << "job " << j;
        EXPECT_EQ(jobs[j].end, end[j]) << "job " << j;
        EXPECT_EQ(jobs[j].par, par[j]) << "job " << j;
        jobs[j].fn = probes[j];
    }
    EXPECT_EQ(jobs[9].fn, nullptr);
    ASSERT_EQ(f, 1.0);
    ASSERT_EQ(step, 1.0);
    for (int n = 0; n < 4010; n++) {
        int m = n % 2002, want = m <= 1000 ? m + 1 : 2001 - m;  // 1 .. 1001, 1000 .. 0
        ASSERT_EQ(f, want) << "frame " << n;
        ran_now.clear();
        gl.clear();
        draw();
        std::vector<Ran> expect;
        for (int j = 0; j < 9; j++)
            if (start[j] <= want && want < end[j])
                expect.push_back({j, double(want - start[j]), par[j]});
        ASSERT_EQ(ran_now.size(), expect.size()) << "f = " << want;
        for (size_t q = 0; q < expect.size(); q++) {
            ASSERT_EQ(ran_now[q].job, expect[q].job) << "f = " << want;
            ASSERT_EQ(ran_now[q].t, expect[q].t) << "f = " << want;
            ASSERT_EQ(ran_now[q].par, expect[q].par) << "f = " << want;
        }
        ASSERT_EQ(gl.size(), 18u) << "a push and a pop for every job, drawn or not";
        advance();
    }
    // The turns and the edges of the ranges, by hand.
    struct { int f; std::vector<int> jobs; } picks[] = {
        {0, {2, 3}}, {1, {2, 3}}, {100, {2, 3, 4}}, {599, {1, 2, 3, 7, 8}}, {600, {0, 1, 2, 8}},
        {999, {0, 1, 2}}, {1000, {0, 1}}, {1001, {0, 1}},
    };
    for (auto &p : picks) {
        f = p.f;
        ran_now.clear();
        draw();
        std::vector<int> got;
        for (const Ran &r : ran_now)
            got.push_back(r.job);
        EXPECT_EQ(got, p.jobs) << "f = " << p.f;
    }
    for (int j = 0; j < 9; j++)
        jobs[j].fn = fn[j];
    f = 1;
    step = 1;
}

// ---- The organ ----

// The organ written out from its rules, apart from the show's code: nine partials and
// a wobble per voice, each an integrated sine about 1; a score whose empty rows hold.
struct Organ {
    uint32_t t;
    double num = 1, a = 0;
    double o[20][3] = {};     // amplitude, position, velocity
    double ch[65][2][2] = {};  // pitch, amplitude

    explicit Organ(uint32_t t0 = 0) : t(t0)
    {
        num = t0 && ((t0 - 1) & 1048576) ? 2 : 1;
        const double rows[3][5] = {{0, 2.996614, 2.5, 5.993228, 1.0}, {22, 3.174802, 2.5, 4.756828, 1.5}, {30, 2.378414, 2.5, 3.563594, 1.0}};
        for (auto &r : rows) {
            ch[int(r[0])][0][0] = r[1];
            ch[int(r[0])][0][1] = r[2];
            ch[int(r[0])][1][0] = r[3];
            ch[int(r[0])][1][1] = r[4];
        }
    }
    static double step(double *s, double amp, double period)
    {
        s[2] = s[2] + (s[1] - 1);
        s[1] = s[1] - s[2] * 39.4784175141361 / (period * period);
        if (s[1] < 0)
            s[1] = 0;
        s[0] = (s[0] + amp) / 2;
        return (s[1] - 1) * s[0];
    }
    double voice(double p, int base)
    {
        static const double mul[9] = {1, 3, 2, 4, 16, 12, 10, 8, 6}, lev[9] = {1, 0.1, 0.5, 0.1, 0, 0, 0.1, 0, 0.1};
        double sum = 0;
        for (int k = 8; k >= 0; k--) {
            double w = step(o[base + 9], 0.1, 150000) + 0.9;
            sum += step(o[base + k], (0.1 * k * a + lev[k]) * w, 1800 / (p * mul[k]));
        }
        return sum;
    }
    int16_t next()
    {
        a = 0.3 - 0.3 * std::cos(2e-7 * t) - 0.05 * std::cos(0.0004 * t);
        int row = (t >> 13) & 63;
        double sum = 0;
        for (int i = 0; i < num; i++) {
            double e[2] = {ch[row][i][0], ch[row][i][1]};
            sum += voice(e[0], 10 * i) * e[1];
            if (ch[row + 1][i][0] < 1)
                ch[row + 1][i][0] = e[0], ch[row + 1][i][1] = e[1];
        }
        num = t & 1048576 ? 2 : 1;
        t++;
        return int16_t(std::atan(sum) * 131072 / 6.2831853);
    }
};

// Starts the show's organ at sample t0, as it stands then on a fresh score.
static void restart(uint32_t t0)
{
    Organ fresh(t0);
    t = t0;
    num = fresh.num;
    memset(os, 0, sizeof os);
    for (int r = 0; r < 65; r++)
        for (int i = 0; i < 2; i++)
            ch[r][i] = {fresh.ch[r][i][0], fresh.ch[r][i][1]};
}

// n samples from aud, asked for in buffers of 4096 samples as the device does.
static std::vector<int16_t> play(uint32_t n)
{
    std::vector<int16_t> s(n);
    for (uint32_t i = 0; i < n; i += 4096)
        aud(nullptr, (Uint8 *)&s[i], 2 * std::min(n - i, 4096u));
    return s;
}

static std::vector<int16_t> rule(Organ &o, uint32_t n)
{
    std::vector<int16_t> s(n);
    for (auto &v : s)
        v = o.next();
    return s;
}

TEST(LunvikOrgan, FirstSampleStartsFromRest)
{
    restart(0);
    Organ o;
    std::vector<int16_t> s = play(1);
    EXPECT_EQ(a, -0.05);
    EXPECT_EQ(s[0], o.next());
    // By hand: every partial at the bottom of its swing gives -amp/2, amp its level less
    // 0.005 k times the wobble, which falls 0.85, 0.825, 0.8125, ... as it is stepped from
    // k = 8 down; the levels so weighted sum to 1.3796, and with the voice's 2.5 the
    // sample is atan(-1.7244) * 20861 = -21806.
    EXPECT_NEAR(s[0], -21806, 10);
    for (int k = 0; k < 9; k++)
        EXPECT_EQ(os[k].v, -1.0) << "partial " << k << " moved once from x = 0";
    EXPECT_NEAR(os[9].v, -9, 1e-6) << "the wobble stepped once for each partial";
    for (int k = 10; k < 20; k++)
        EXPECT_EQ(os[k].x, 0.0) << "voice 1 is silent";
    EXPECT_EQ(t, 1u);
}

// The first pattern pass, from the show and from the rules.
struct LunvikFirstPass : testing::Test {
    static std::vector<int16_t> show, rules;
    static Note score[65][2];
    static void SetUpTestSuite()
    {
        restart(0);
        show = play(524288);
        memcpy(score, ch, sizeof ch);
        Organ o;
        rules = rule(o, 524288);
    }
};
std::vector<int16_t> LunvikFirstPass::show, LunvikFirstPass::rules;
Note LunvikFirstPass::score[65][2];

TEST_F(LunvikFirstPass, EverySampleFollowsTheRules)
{
    ASSERT_EQ(show.size(), rules.size());
    for (size_t i = 0; i < show.size(); i++)
        ASSERT_EQ(show[i], rules[i]) << "sample " << i << ", row " << (i >> 13);
    int lo = *std::min_element(show.begin(), show.end()), hi = *std::max_element(show.begin(), show.end());
    EXPECT_LT(lo, -20000);
    EXPECT_GT(hi, 20000);
}

TEST_F(LunvikFirstPass, EmptyRowsHoldTheNoteAbove)
{
    for (int r = 0; r < 65; r++) {
        const double p0 = r < 22 ? 2.996614 : r < 30 ? 3.174802 : 2.378414;
        EXPECT_EQ(score[r][0].pitch, p0) << "row " << r;
        EXPECT_EQ(score[r][0].amp, 2.5) << "row " << r;
        // Voice 1 has not sounded yet: its empty rows are still empty.
        bool written = r == 0 || r == 22 || r == 30;
        EXPECT_EQ(score[r][1].pitch == 0, !written) << "row " << r;
    }
}

TEST(LunvikOrgan, VoiceCountFollowsBit20OfTheSampleBefore)
{
    // Voice 1's oscillators move only in samples made while the sample before had bit 20
    // of t set: from the one after t = 2^20 to the one at t = 2^21.
    struct { uint32_t t0; bool preset; uint32_t moves_from, moves_to; } cases[] = {
        {1048573, false, 1048577, 1048580},  // enters from rest, one sample late
        {2097149, true, 2097149, 2097152},   // leaves after the sample at t = 2^21, frozen since
    };
    for (auto &c : cases) {
        restart(c.t0);
        Organ o(c.t0);
        if (c.preset)
            for (int k = 10; k < 20; k++) {
                os[k] = {0.5, 1.2, 0.1};
                o.o[k][0] = 0.5, o.o[k][1] = 1.2, o.o[k][2] = 0.1;
            }
        for (uint32_t s = c.t0; s < c.t0 + 8; s++) {
            Osc before[10];
            memcpy(before, os + 10, sizeof before);
            int16_t v;
            aud(nullptr, (Uint8 *)&v, 2);
            EXPECT_EQ(v, o.next()) << "t = " << s;
            bool moved = memcmp(before, os + 10, sizeof before) != 0;
            EXPECT_EQ(moved, s >= c.moves_from && s <= c.moves_to) << "t = " << s;
        }
    }
}

TEST(LunvikOrgan, OddLengthLeavesTheLastByte)
{
    restart(100000);
    Organ o(100000);
    Uint8 b[8];
    memset(b, 0xAB, sizeof b);
    aud(nullptr, b, 7);
    EXPECT_EQ(t, 100003u);
    for (int q = 0; q < 3; q++) {
        int16_t v;
        memcpy(&v, b + 2 * q, 2);
        EXPECT_EQ(v, o.next()) << "sample " << q;
    }
    EXPECT_EQ(b[6], 0xAB);
    EXPECT_EQ(b[7], 0xAB);
}

TEST(LunvikOrgan, CounterRunsPastTwoToThe31AndWrapsOntoAPass)
{
    // Where a signed counter would turn negative the row stays in the score; at 2^32 the
    // counter wraps to row 0 of a pass, two voices sounding on into one.
    for (uint32_t t0 : {0x80000000u - 2048, 0u - 2048}) {
        restart(t0);
        Organ o(t0);
        std::vector<int16_t> got = play(4096);
        EXPECT_EQ(t, t0 + 4096);
        EXPECT_EQ(got, rule(o, 4096)) << "from " << t0;
    }
    EXPECT_EQ(num, 1.0);
}

// ---- The show itself, end to end ----

const uint32_t YELLOW = 0xFFFF00, BLACK = 0;

// Where a point in front of the view lands: column and row (from the top) of the frame.
static void project(const double p[3], double *col, double *row)
{
    double fy = 1 / std::tan(22.5 * M_PI / 180), fx = fy / (640.0 / 480);
    double z = p[2] - 5;  // the view's translation
    *col = (fx * p[0] / -z + 1) * 320;
    *row = 480 - (fy * p[1] / -z + 1) * 240;
}

// Frame 0: f = 1 draws the swarm's first pair (the nested cubes are all transparent).
static void firstFrameIsOneCubePairOnYellow(const CaptureRun &run)
{
    int w = 0, h = 0;
    std::vector<uint32_t> px = frame(run, 0, &w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    // The C library's first draws, unseeded: the limit, then record 0's seven values.
    const int raw[8] = {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 424238335, 719885386, 1649760492};
    double v[7];
    const double x[7] = {10, 10, 2, 1, 1, 1, 360};
    for (int q = 0; q < 7; q++)
        v[q] = ranOf(raw[q + 1], x[q]);
    // Turned by v[6] degrees about (w, v, u) = (v[5], v[4], v[3]).
    double ax = v[5], ay = v[4], az = v[3], l = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= l, ay /= l, az /= l;
    double c = std::cos(v[6] * M_PI / 180), s = std::sin(v[6] * M_PI / 180), k = 1 - c;
    const double R[3][3] = {
        {c + ax * ax * k, ax * ay * k - az * s, ax * az * k + ay * s},
        {ay * ax * k + az * s, c + ay * ay * k, ay * az * k - ax * s},
        {az * ax * k - ay * s, az * ay * k + ax * s, c + az * az * k},
    };
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    for (int corner = 0; corner < 16; corner++) {  // the big cube, then the half one on its corner
        double q[3], p[3], col, row;
        for (int d = 0; d < 3; d++) {
            double e = corner >> d & 1;
            q[d] = corner < 8 ? e - 0.5 : 0.5 * e - 0.75;
        }
        for (int d = 0; d < 3; d++)
            p[d] = R[d][0] * q[0] + R[d][1] * q[1] + R[d][2] * q[2] + (d == 2 ? v[2] - 8 : v[d]);
        project(p, &col, &row);
        lo[0] = std::min(lo[0], col), hi[0] = std::max(hi[0], col);
        lo[1] = std::min(lo[1], row), hi[1] = std::max(hi[1], row);
    }
    int blo[2] = {640, 480}, bhi[2] = {-1, -1};
    size_t black = 0;
    for (int y = 0; y < 480; y++)
        for (int x0 = 0; x0 < 640; x0++) {
            uint32_t p = px[y * 640 + x0];
            ASSERT_TRUE(p == YELLOW || p == BLACK) << "only the cubes' black on yellow, at " << x0 << "," << y;
            if (p == BLACK) {
                black++;
                blo[0] = std::min(blo[0], x0), bhi[0] = std::max(bhi[0], x0);
                blo[1] = std::min(blo[1], y), bhi[1] = std::max(bhi[1], y);
            }
        }
    EXPECT_GT(black, 1000u);
    for (int d = 0; d < 2; d++) {
        // pixels whose centres the silhouette covers: within a pixel and a half of its corners
        EXPECT_NEAR(blo[d] + 0.5, lo[d], 1.5) << (d ? "top" : "left") << " edge of the pair";
        EXPECT_NEAR(bhi[d] + 0.5, hi[d], 1.5) << (d ? "bottom" : "right") << " edge of the pair";
    }
}

// Frames 998 .. 1002: f = 999, 1000, 1001, 1000, 999.
static void cubesLeaveAtTheTopAndTheTimelineTurns(const CaptureRun &run)
{
    std::vector<uint32_t> fr[5];  // f = 999, 1000, 1001, 1000, 999
    for (int q = 0; q < 5; q++) {
        fr[q] = frame(run, 998 + q);
        ASSERT_EQ(fr[q].size(), 640u * 480u) << "frame " << 998 + q;
    }
    // Inside the rings' yellow disk (yellow, three pixels from anything else, in both
    // f = 1000 frames) only the cube swarm can put black.
    auto yellow = [&](int q, int x, int y) { return fr[q][y * 640 + x] == YELLOW; };
    std::vector<int> inside;
    for (int y = 3; y < 477; y++)
        for (int x = 3; x < 637; x++) {
            bool all = true;
            for (int dy = -3; dy <= 3 && all; dy++)
                for (int dx = -3; dx <= 3 && all; dx++)
                    all = yellow(1, x + dx, y + dy) && yellow(3, x + dx, y + dy);
            if (all)
                inside.push_back(y * 640 + x);
        }
    ASSERT_GT(inside.size(), 20000u);
    int black[5] = {};
    for (int q = 0; q < 5; q++)
        for (int i : inside)
            black[q] += fr[q][i] == BLACK;
    EXPECT_GT(black[0], 200) << "f = 999 draws the swarm";
    EXPECT_EQ(black[2], 0) << "f = 1001 does not";
    EXPECT_GT(black[4], 200) << "f = 999 on the way down draws it again";
    // Both f = 1000 frames hold the same rings; only the spiral under them, its state two
    // calls on, differs, and it is red over yellow: full red, no blue.
    int spiral = 0, rings = 0;
    for (int i = 0; i < 640 * 480; i++) {
        uint32_t p = fr[1][i], q = fr[3][i];
        if (p != q) {
            spiral++;
            EXPECT_TRUE(p >> 16 == 255 && (p & 255) == 0 && q >> 16 == 255 && (q & 255) == 0)
                << "pixel " << i << ": " << std::hex << p << " and " << q;
        }
        rings += fr[2][i] != fr[1][i] && (fr[2][i] == BLACK || fr[1][i] == BLACK);
    }
    EXPECT_GT(spiral, 0);
    EXPECT_GT(rings, 100) << "f = 1001 turns the rings on";
}

static void soundIsTheOrgan(const CaptureRun &run)
{
    Wav w = sound(run);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    ASSERT_EQ(w.samples.size(), 12u * 4096) << "1.003 s of 4096-sample buffers and the one ahead";
    Organ o;
    EXPECT_EQ(w.samples, rule(o, w.samples.size()));
}

// The first 1003 frames on a 1000 Hz display, with the sound: one recording for the
// first picture, the turn at the top of the timeline and the organ.
TEST(LunvikShow, FirstPictureTurnAtTheTopAndSound)
{
    auto run = capture("lunvik", {"--fps", "1000", "--seconds", "1.003", "--frames", "0,998-1002"});
    ASSERT_EQ(run.status, 0) << run.log;
    {
        SCOPED_TRACE("first frame");
        firstFrameIsOneCubePairOnYellow(run);
    }
    {
        SCOPED_TRACE("turn at 1001");
        cubesLeaveAtTheTopAndTheTimelineTurns(run);
    }
    {
        SCOPED_TRACE("sound");
        soundIsTheOrgan(run);
    }
}

TEST(LunvikShow, AnyKeyEndsItWithTheCreditOneEventAFrame)
{
    const std::string credit = "lunvik: red figures and black cubes over yellow, with a drawbar organ\nthanks for watching\n";
    const std::vector<EndCase> ends = {
        {"a@f5", 5},
        {"close@f3,space@f3", 4},      // the close request is taken and ignored
        {"motion*3@f2,return@f2", 5},  // the key waits behind three motions
    };
    std::vector<CaptureRun> runs = expect_ends("lunvik", {"--seconds", "0.5"}, ends);
    for (size_t i = 0; i < runs.size(); i++)
        EXPECT_EQ(text(runs[i], "stdout.txt"), credit) << ends[i].keys;
    // nothing but a key ends it
    auto r = expect_runs_on("lunvik", {"--seconds", "0.5", "--keys", "close@f2,close@f4"}, 30);
    EXPECT_EQ(text(r, "stdout.txt"), "");
}

TEST(LunvikShow, NoOpenGLDisplayModeExitsWithOneLine)
{
    const char *says = "lunvik: cannot set the 640x480 OpenGL display mode: ";
    const std::vector<StartCase> starts = {
        {"SDL_VIDEODRIVER=nosuch SDL_AUDIODRIVER=dummy", 3, says},
        {"SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy", 3, says},
    };
    std::vector<CaptureRun> runs = expect_start_failures("lunvik", starts);
    for (size_t i = 0; i < runs.size(); i++)
        EXPECT_EQ(text(runs[i], "stdout.txt"), "") << starts[i].env;
}
