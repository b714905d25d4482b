// drevan tests: the craft, the valley's profile and ring, the bars and glides, and the
// flight itself, checked against their rules.
#include "drevan.h"
#include "e2e.h"
#include <SDL.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

// ---- A scripted random source ----
// Defined in the test program, this rand takes the place of the C library's for the
// show's code linked into it: it hands out the queued values first, then the library's
// own sequence, so a seeded run is still the show's.
static std::deque<int> script;
static int drawn_count;  // draws taken since the last reset

extern "C" int rand() noexcept
{
    static auto real = (int (*)())dlsym(RTLD_NEXT, "rand");
    drawn_count++;
    if (script.empty())
        return real();
    int v = script.front();
    script.pop_front();
    return v;
}

static void queue(const std::vector<int> &v)
{
    script.assign(v.begin(), v.end());
    drawn_count = 0;
}

// ---- An OpenGL context of the show's size, opened once ----

static bool window()
{
    static bool open = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SDL_Init(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        return SDL_SetVideoMode(640, 480, 32, SDL_OPENGL) != nullptr;
    }();
    return open;
}

// The picture in the frame buffer as 0x00RRGGBB words, top row first.
static std::vector<uint32_t> picture()
{
    std::vector<uint8_t> b(640 * 480 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, b.data());
    std::vector<uint32_t> p(640 * 480);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const uint8_t *c = &b[((479 - y) * 640 + x) * 4];
            p[y * 640 + x] = uint32_t(c[0]) << 16 | c[1] << 8 | c[2];
        }
    return p;
}

// ---- The craft ----

// The craft's words as unpacked by hand: colour, then (a, b, c) of the three vertices.
struct Tri { int colour, v[3][3]; };
const Tri words[38] = {
    {4, {{0, 7, 3}, {1, 7, 3}, {0, 6, 6}}}, {4, {{0, 6, 6}, {1, 7, 3}, {2, 6, 6}}},
    {4, {{2, 6, 6}, {1, 7, 3}, {3, 5, 5}}}, {5, {{3, 5, 5}, {1, 7, 3}, {4, 4, 3}}},
    {4, {{0, 6, 6}, {2, 6, 6}, {0, 4, 5}}}, {4, {{0, 4, 5}, {2, 6, 6}, {2, 4, 5}}},
    {4, {{2, 4, 5}, {2, 6, 6}, {3, 5, 5}}}, {3, {{4, 3, 5}, {2, 4, 5}, {3, 5, 5}}},
    {3, {{0, 3, 5}, {2, 4, 5}, {4, 3, 5}}}, {3, {{0, 3, 5}, {0, 4, 5}, {2, 4, 5}}},
    {6, {{0, 0, 7}, {0, 3, 5}, {1, 0, 5}}}, {6, {{0, 0, 5}, {0, 0, 7}, {1, 0, 5}}},
    {3, {{4, 0, 5}, {0, 3, 5}, {4, 3, 5}}}, {3, {{1, 0, 5}, {0, 3, 5}, {4, 0, 5}}},
    {5, {{4, 3, 5}, {3, 5, 5}, {4, 4, 3}}}, {5, {{4, 3, 5}, {4, 4, 3}, {5, 3, 3}}},
    {5, {{4, 0, 5}, {4, 3, 5}, {5, 3, 3}}}, {5, {{4, 0, 5}, {5, 3, 3}, {5, 0, 3}}},
    {3, {{5, 3, 3}, {4, 4, 3}, {7, 3, 3}}}, {3, {{7, 2, 3}, {5, 3, 3}, {7, 3, 3}}},
    {3, {{6, 1, 3}, {5, 3, 3}, {7, 2, 3}}}, {3, {{5, 0, 3}, {5, 3, 3}, {6, 1, 3}}},
    {2, {{4, 4, 2}, {4, 4, 3}, {1, 7, 3}}}, {2, {{7, 3, 3}, {4, 4, 3}, {4, 4, 2}}},
    {2, {{6, 1, 2}, {6, 1, 3}, {7, 2, 3}}}, {2, {{5, 0, 2}, {5, 0, 3}, {6, 1, 3}}},
    {2, {{5, 0, 2}, {6, 1, 3}, {6, 1, 2}}}, {1, {{0, 0, 0}, {0, 0, 5}, {4, 0, 5}}},
    {1, {{0, 0, 0}, {4, 0, 5}, {5, 0, 3}}}, {1, {{0, 0, 0}, {5, 0, 3}, {5, 0, 2}}},
    {1, {{0, 0, 0}, {5, 0, 2}, {4, 0, 0}}}, {0, {{0, 7, 3}, {0, 0, 0}, {4, 4, 2}}},
    {0, {{0, 7, 3}, {4, 4, 2}, {1, 7, 3}}}, {0, {{4, 4, 2}, {6, 1, 2}, {7, 3, 3}}},
    {0, {{7, 3, 3}, {6, 1, 2}, {7, 2, 3}}}, {0, {{4, 4, 2}, {5, 0, 2}, {6, 1, 2}}},
    {0, {{4, 4, 2}, {4, 0, 0}, {5, 0, 2}}}, {0, {{4, 4, 2}, {0, 0, 0}, {4, 0, 0}}},
};
const int XS[8] = {0, 2, 4, 7, 8, 11, 25, 59}, YS[8] = {0, 11, 18, 27, 58, 60, 66, 100},
          ZS[8] = {0, 2, 5, 8, 11, 13, 18, 27};
const float PAL[7][3] = {{1, 0, 1}, {0.1f, 0.9f, 0.9f}, {1, 0, 0}, {0.3f, 0.3f, 0.3f},
                         {1, 1, 1}, {1, 0, 0},          {1, 0, 0}};

struct Vtx { float x, y, z, r, g, b; };

// What draw() sends, played back in feedback mode through an orthographic box of
// half-widths (dx, dz) around x = 0, z = 0 and from y0 to y1: every triangle's corners
// in the coordinates they were sent in (through draw's own modelview), in the order
// they were sent, with their colour.
template <class Draw>
static std::vector<std::vector<Vtx>> triangles(Draw draw, float dx, float y0, float y1, float dz)
{
    static std::vector<GLfloat> fb(1 << 20);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-dx, dx, y0, y1, -dz, dz);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, 640, 480);
    glFeedbackBuffer(GLsizei(fb.size()), GL_3D_COLOR, fb.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    int k = glRenderMode(GL_RENDER);
    EXPECT_GE(k, 0) << "the feedback buffer overflowed";
    std::vector<std::vector<Vtx>> t;
    for (int i = 0; i < k;) {
        EXPECT_EQ(fb[i], GL_POLYGON_TOKEN);
        int c = int(fb[i + 1]);
        i += 2;
        std::vector<Vtx> p;
        for (int j = 0; j < c; j++, i += 7)
            p.push_back({fb[i] / 640 * 2 * dx - dx, y0 + fb[i + 1] / 480 * (y1 - y0),
                         -dz * (2 * fb[i + 2] - 1), fb[i + 3], fb[i + 4], fb[i + 5]});
        t.push_back(p);
    }
    return t;
}

TEST(DrevanCraft, SeventySixTrianglesAsTheWordsGiveThemMirroredInXZero)
{
    ASSERT_TRUE(window()) << SDL_GetError();
    m();
    ASSERT_TRUE(glIsList(l));
    std::vector<std::vector<Vtx>> t = triangles([] { glCallList(l); }, 1, -1, 1, 1);
    ASSERT_EQ(t.size(), 76u);
    float lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
    for (int w = 0; w < 38; w++) {
        const Tri &e = words[w];
        for (int half = 0; half < 2; half++) {
            const std::vector<Vtx> &got = t[2 * w + half];
            ASSERT_EQ(got.size(), 3u);
            static const int order[2][3] = {{0, 1, 2}, {1, 0, 2}};  // the mirror swaps its first two corners
            for (int i = 0; i < 3; i++) {
                const int *v = e.v[order[half][i]];
                double x = XS[v[0]] / 100.0 * (half ? -1 : 1), y = YS[v[1]] / 100.0 - 0.5,
                       z = ZS[v[2]] / 100.0 - 0.07;
                const Vtx &g = got[i];
                EXPECT_NEAR(g.x, x, 1e-5) << "word " << w << " half " << half << " corner " << i;
                EXPECT_NEAR(g.y, y, 1e-5) << "word " << w << " half " << half << " corner " << i;
                EXPECT_NEAR(g.z, z, 1e-5) << "word " << w << " half " << half << " corner " << i;
                EXPECT_EQ(g.r, PAL[e.colour][0]) << "word " << w;
                EXPECT_EQ(g.g, PAL[e.colour][1]) << "word " << w;
                EXPECT_EQ(g.b, PAL[e.colour][2]) << "word " << w;
                float c[3] = {g.x, g.y, g.z};
                for (int k = 0; k < 3; k++) {
                    lo[k] = std::min(lo[k], c[k]);
                    hi[k] = std::max(hi[k], c[k]);
                }
                if (v[0] == 0) {
                    EXPECT_EQ(g.x, 0.0f) << "the halves meet in x = 0, word " << w;
                }
            }
        }
    }
    const float want_lo[3] = {-0.59f, -0.5f, -0.07f}, want_hi[3] = {0.59f, 0.5f, 0.2f};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(lo[k], want_lo[k], 1e-5) << "axis " << k;
        EXPECT_NEAR(hi[k], want_hi[k], 1e-5) << "axis " << k;
    }
}

// ---- The cross-section and the levels ----

TEST(DrevanProfile, ColumnsAndLevelsLieOnOneCurve)
{
    const double col[17] = {9, 9.76171875, 9, 7.32421875, 5.25, 3.19921875, 1.5, 0.38671875, 0,
                            0.38671875, 1.5, 3.19921875, 5.25, 7.32421875, 9, 9.76171875, 9};
    for (int j = 0; j < 17; j++)
        EXPECT_EQ(z(j), col[j]) << "column " << j;
    EXPECT_EQ(h(0), 3.19921875);
    EXPECT_EQ(h(1), 5.25);
    EXPECT_EQ(h(2), 7.32421875);
    EXPECT_EQ(h(0.5), 4.198974609375) << "halfway through a glide, by hand: e = -1.75";
    ASSERT_TRUE(window()) << SDL_GetError();
    start();
    for (int i = 0; i < 400; i++)
        for (int j = 0; j < 17; j++)
            ASSERT_EQ(vx(i, j)[2], col[j]) << "slot " << i << " column " << j;
    for (double v : H)
        EXPECT_EQ(v, 3.19921875) << "the camera starts at level 0's height";
}

// ---- The meander and the ring ----

TEST(DrevanMeander, FiftyOneFifteenBitDrawsInTheOrderAPF)
{
    // Values with high bits set: only the low 15 bits of a draw count.
    std::vector<int> v;
    for (int i = 0; i < 51; i++)
        v.push_back(0x2A5A0000 | (i * 5227 + 1) % 32768);
    v[0] = 0x7FFF7FFF;  // the largest amplitude
    v[1] = 0x40000000;  // the shortest period
    v[2] = 0x00007FFF;  // the largest phase
    queue(v);
    waves();
    EXPECT_EQ(drawn_count, 51);
    EXPECT_EQ(A[0], 2.5);
    EXPECT_EQ(P[0], 10.0);
    EXPECT_NEAR(F[0], 6.28, 1e-15);
    for (int k = 0; k < 17; k++) {
        double r[3];
        for (int i = 0; i < 3; i++)
            r[i] = v[3 * k + i] & 0x7FFF;
        EXPECT_EQ(A[k], r[0] * 2.5 / 32767) << k;
        EXPECT_EQ(P[k], r[1] * 40 / 32767 + 10) << k << ": a real period, not a whole one";
        EXPECT_EQ(F[k], r[2] * 6.28 / 32767) << k;
    }
}

// Row R of the valley worked out from the waves on its own: column j's x is j - 8 with
// the 17 waves added in turn, y is R / 2.
static void row(long R, double out[17][2])
{
    for (int j = 0; j < 17; j++) {
        double x = j - 8;
        for (int k = 0; k < 17; k++)
            x += A[k] * std::sin(double(R - 400) / 2 / P[k] + F[k]);
        out[j][0] = x;
        out[j][1] = R / 2.0;
    }
}

static void expect_row(int slot, long R)
{
    double w[17][2];
    row(R, w);
    for (int j = 0; j < 17; j++) {
        ASSERT_EQ(vx(slot, j)[0], w[j][0]) << "slot " << slot << " row " << R << " column " << j;
        ASSERT_EQ(vx(slot, j)[1], w[j][1]) << "slot " << slot << " row " << R << " column " << j;
    }
}

TEST(DrevanRing, RecyclingGivesExactlyTheRowItReplaces)
{
    srand(12345);
    script.clear();
    waves();
    ring();
    for (int i = 0; i < 400; i++)
        expect_row(i, i);
    EXPECT_EQ(cx(137), vx(137, 8)[0]);
    EXPECT_EQ(cx(537), vx(137, 8)[0]) << "row numbers are taken modulo 400";
    // Twenty laps of the ring: every slot stays the row it should hold, with no error
    // gathered in x and y exact.
    for (int f = 0; f < 8000; f++) {
        recycle(f);
        expect_row(f % 400, f + 400);
        if (f % 997 == 0)
            for (int i = 0; i < 400; i++)
                expect_row((f + 1 + i) % 400, f + 1 + i);
    }
    double most = 0;
    for (int i = 0; i < 400; i++)
        most = std::max(most, std::fabs(cx(i)));
    EXPECT_LE(most, 42.5) << "17 waves of at most 2.5";
}

// The ring as it stands at frame n: rows n to n + 399.
static void fly_to(int n)
{
    ring();
    for (int f = 0; f < n; f++)
        recycle(f);
}

TEST(DrevanValley, StripsFromTheCameraOutwardAndTheRiver)
{
    ASSERT_TRUE(window()) << SDL_GetError();
    srand(99);
    script.clear();
    waves();
    const int at = 395;  // the strips of slots 0 to 10, tinted blue, are 5 to 15 rows out
    fly_to(at);
    auto t = triangles([] { valley(at); }, 64, -1, 201, 20);
    ASSERT_EQ(t.size(), 399u * 32 + 2 * 399 - 2) << "399 strips of 17 column pairs, then the river";
    int top = 0;
    for (size_t i = 0; i < t.size(); i++) {
        ASSERT_EQ(t[i].size(), 3u);
        int lo = 999, hi = -1;
        for (const Vtx &v : t[i]) {
            int q = int(std::lround(v.y * 2));  // rows from the camera, 0.5 apart
            lo = std::min(lo, q);
            hi = std::max(hi, q);
            ASSERT_NEAR(v.y, q / 2.0, 1e-3);
            int j = int(std::lround(v.x - cx(at + q))) + 8;
            ASSERT_NEAR(v.x, vx((at + q) % 400, j)[0], 1e-3) << "triangle " << i;
            ASSERT_NEAR(v.z, z(j), 1e-3) << "triangle " << i;
            top = std::max(top, q);
            if (i < 399 * 32) {
                EXPECT_EQ(v.r, 0.0f);
                EXPECT_EQ(v.g, float(std::exp(-std::fabs(0.6 * (j - 8))))) << "column " << j;
            } else {
                EXPECT_TRUE(j == 7 || j == 9) << "the river runs on columns 7 and 9";
                EXPECT_EQ(v.r, 0.0f);
                EXPECT_EQ(v.g, 0.0f);
                EXPECT_EQ(v.b, 1.0f);
            }
        }
        ASSERT_EQ(hi - lo, 1) << "each triangle spans two neighbouring rows, triangle " << i;
        if (i < 399 * 32) {
            EXPECT_EQ(lo, int(i / 32)) << "strip r joins rows n + r and n + r + 1";
            float b = lo >= 5 && lo <= 15 ? 1.0f : 0.0f;
            for (const Vtx &v : t[i])
                EXPECT_EQ(v.b, b) << "strip " << lo;
        }
    }
    EXPECT_EQ(top, 399) << "the last strip reaches row n + 399 and no further";
}

// The frame count passes 2^31 after 414 days at 60 Hz. Frames across it still keep the
// ring on rows n to n + 399 and draw from it; a counter or row sum that overflowed would
// stop the sanitizer build, and a negative row would index outside the ring.
TEST(DrevanValley, FramesAcrossTwoToTheThirtyOneStayOnTheRing)
{
    ASSERT_TRUE(window()) << SDL_GetError();
    srand(31);
    script.clear();
    waves();
    ring();
    const int64_t at = int64_t(INT32_MAX) - 2;
    for (int64_t R = at; R < at + 400; R++) {  // the ring as it stands at frame `at`
        recycle(R - 400);
        for (int j = 0; j < 17; j++)
            V[R % 400][j][1] = R / 2.0;
    }
    takeoff();
    n = at;
    E = at - 98;  // the last bar: the next is set at frame 2^31
    for (int f = 0; f < 6; f++) {
        frame();
        for (int i = 0; i < 400; i++)
            expect_row(int((n + i) % 400), n + i);
    }
    EXPECT_EQ(n, at + 6);
    EXPECT_GT(n, int64_t(INT32_MAX) + 2);
    EXPECT_EQ(E, int64_t(INT32_MAX) + 1 + 450) << "the next bar is set 101 frames after the last";
}

struct BarCase {
    int n, E, a;
    bool drawn;
};
const BarCase bars[] = {
    {50, 450, 0, false},  // 400 rows ahead: not in the ring yet
    {51, 450, 0, true},   // 399 rows ahead: the far end of the ring
    {449, 450, 2, true},
    {450, 450, 1, false},  // reached
    {300, 0, 1, false},    // none scheduled
};

TEST(DrevanValley, BarSpansTheValleyAtItsLevel)
{
    ASSERT_TRUE(window()) << SDL_GetError();
    srand(5);
    script.clear();
    waves();
    for (const BarCase &c : bars) {
        fly_to(c.n + 1);  // the bar is drawn after row n has been recycled
        n = c.n;
        E = c.E;
        a = c.a;
        auto t = triangles([] {
            glTranslated(0, -n / 2.0, 0);
            bar();
        }, 64, -1, 201, 20);
        if (!c.drawn) {
            EXPECT_TRUE(t.empty()) << "n " << c.n << " E " << c.E;
            continue;
        }
        ASSERT_EQ(t.size(), 2u) << "n " << c.n;
        const int cols[6] = {5 - c.a, 6 - c.a, 11 + c.a, 11 + c.a, 10 + c.a, 5 - c.a};
        for (int k = 0; k < 6; k++) {
            const Vtx &v = t[k / 3][k % 3];
            EXPECT_NEAR(v.x, vx(c.E % 400, cols[k])[0], 1e-3) << "corner " << k;
            EXPECT_NEAR(v.y, (c.E - c.n) / 2.0, 1e-3) << "corner " << k;
            EXPECT_NEAR(v.z, z(cols[k]), 1e-3) << "corner " << k;
            EXPECT_EQ(v.r, 0.3f);
            EXPECT_EQ(v.g, 0.3f);
            EXPECT_EQ(v.b, 0.3f);
        }
        EXPECT_EQ(z(cols[0]), h(c.a)) << "the upper edge at the level's height";
    }
}

// ---- The camera and the craft's place ----

// Window positions of the points draw() sends, through the projection in place.
template <class Draw>
static std::vector<std::pair<float, float>> points(Draw draw)
{
    static GLfloat fb[1000];
    glFeedbackBuffer(1000, GL_3D_COLOR, fb);
    glRenderMode(GL_FEEDBACK);
    draw();
    int k = glRenderMode(GL_RENDER);
    std::vector<std::pair<float, float>> p;
    for (int i = 0; i + 8 <= k; i += 8) {
        EXPECT_EQ(fb[i], GL_POINT_TOKEN);
        p.push_back({fb[i + 1], fb[i + 2]});
    }
    return p;
}

// Where a point of the world lands on the 640x480 screen, worked out by hand: the
// camera stands at (c, 0, e), banked by b and turned by t (degrees) about world y and z,
// looking along +y through a frustum 2 wide and 1.5 high at distance 5.
static std::pair<double, double> screen(double x, double y, double zz, double c, double e, double t, double b)
{
    const double rad = M_PI / 180;
    x -= c;
    zz -= e;
    double x1 = x * std::cos(b * rad) + zz * std::sin(b * rad), z1 = -x * std::sin(b * rad) + zz * std::cos(b * rad);
    double x2 = x1 * std::cos(t * rad) - y * std::sin(t * rad), y2 = x1 * std::sin(t * rad) + y * std::cos(t * rad);
    return {(5 * x2 / y2 + 1) * 320, (5 / 0.75 * z1 / y2 + 1) * 240};
}

// Centre-line values of the rows a frame at n = 1000 reads, on an otherwise straight valley.
static void course(double c0, double d, double c10, double c20, double c64, double d64)
{
    for (int i = 0; i < 400; i++)
        V[i][8][0] = 0;
    V[1000 % 400][8][0] = c0;
    V[1001 % 400][8][0] = c0 + d;
    V[1010 % 400][8][0] = c10;
    V[1020 % 400][8][0] = c20;
    V[1064 % 400][8][0] = c64;
    V[1065 % 400][8][0] = c64 + d64;
}

struct CameraCase { double d, c10, e; };
const CameraCase cameras[] = {
    {0, 7, 3.19921875},  // straight on: the centre line ten rows on is in the middle
    {0.1, -2, 5.25},     // turned by atan(0.1) in units of 180/3.14 degrees, banked 10 degrees
    {-0.05, 30, 6},
};

TEST(DrevanCamera, OverTheCentreLineTenRowsOnAtTheLoggedHeight)
{
    ASSERT_TRUE(window()) << SDL_GetError();
    for (const CameraCase &c : cameras) {
        course(3, c.d, c.c10, 0, 0, 0);
        n = 1000;
        for (double &v : H)
            v = 99;  // only the entry for this frame may count
        H[1000 % 50] = c.e;
        camera();
        glLoadIdentity();
        const double world[4][3] = {{c.c10, 50, c.e}, {c.c10 + 1, 50, c.e}, {c.c10, 50, c.e + 1}, {c.c10 - 4, 150, c.e - 2}};
        auto got = points([&] {
            glBegin(GL_POINTS);
            for (auto &w : world)
                glVertex3dv(w);
            glEnd();
        });
        ASSERT_EQ(got.size(), 4u) << "d " << c.d;
        double t = std::atan(c.d) * 180 / 3.14, b = c.d * 100;
        for (int k = 0; k < 4; k++) {
            auto want = screen(world[k][0], world[k][1], world[k][2], c.c10, c.e, t, b);
            EXPECT_NEAR(got[k].first, want.first, 0.01) << "d " << c.d << " point " << k;
            EXPECT_NEAR(got[k].second, want.second, 0.01) << "d " << c.d << " point " << k;
        }
        if (c.d == 0) {
            EXPECT_NEAR(got[0].first, 320, 0.01);
            EXPECT_NEAR(got[0].second, 240, 0.01);
            EXPECT_NEAR(got[1].first, 352, 0.01) << "one unit right at 50 units: 320 * 5 / 50 px";
            EXPECT_NEAR(got[2].second, 272, 0.01) << "one unit up at 50 units: 240 * 5 / 0.75 / 50 px";
        }
    }
}

struct CraftCase { double c20, L, L_to, c64, d64; };
const CraftCase crafts[] = {
    {0, 0, 0, 0, 0},           // cruising: 5 degrees nose up
    {0.8, 0.4, 2, 4, 0.05},    // climbing: more nose up; yawed and banked with the course ahead
    {-0.7, 1.7, 0, -3, -0.1},  // diving: nose down
};

TEST(DrevanCamera, CraftEightUnitsAheadPitchedWithItsClimb)
{
    ASSERT_TRUE(window()) << SDL_GetError();
    GLuint keep = l, dots = glGenLists(1);
    const double model[4][3] = {{0, 0, 0}, {0, 0.5, 0}, {0.3, 0, 0}, {0, 0, 0.3}};  // kept in view
    glNewList(dots, GL_COMPILE);
    glBegin(GL_POINTS);
    for (auto &v : model)
        glVertex3dv(v);
    glEnd();
    glEndList();
    for (const CraftCase &c : crafts) {
        course(0, 0, 0, c.c20, c.c64, c.d64);
        n = 1000;
        for (double &v : H)
            v = h(c.L);  // the camera at the craft's level
        L = c.L;
        L_to = c.L_to;
        camera();
        l = dots;
        auto got = points([] { craft(); });
        l = keep;
        ASSERT_EQ(got.size(), 4u);
        const double rad = M_PI / 180, p = ((c.L_to - c.L) * 10 + 5) * rad;
        const double y = -std::atan(c.d64) * 180 / 3.14 * rad, b = c.d64 * 300 * rad;
        for (int k = 0; k < 4; k++) {
            double x0 = model[k][0], y0 = model[k][1], z0 = model[k][2];
            double x1 = x0 * std::cos(b) + z0 * std::sin(b), z1 = -x0 * std::sin(b) + z0 * std::cos(b);
            double x2 = x1 * std::cos(y) - y0 * std::sin(y), y2 = x1 * std::sin(y) + y0 * std::cos(y);
            double y3 = y2 * std::cos(p) - z1 * std::sin(p), z3 = y2 * std::sin(p) + z1 * std::cos(p);
            auto want = screen(x2 + c.c20, y3 + 8, z3 + h(c.L) - 0.1, 0, h(c.L), 0, 0);
            EXPECT_NEAR(got[k].first, want.first, 0.01) << "case " << c.L << " point " << k;
            EXPECT_NEAR(got[k].second, want.second, 0.01) << "case " << c.L << " point " << k;
        }
    }
    glDeleteLists(dots, 1);
}

// ---- Bars and glides ----

TEST(DrevanBars, OneEvery551FramesTheFirstReachedAt450)
{
    srand(777);
    script.clear();
    takeoff();
    std::vector<int> set, reached;
    int last = -1;
    for (; n < 5000; n++) {
        schedule();
        if (E != last) {
            set.push_back(n);
            reached.push_back(E);
            EXPECT_GE(a, 0);
            EXPECT_LE(a, 2);
            last = E;
        }
        level();
    }
    ASSERT_EQ(set.size(), 10u);
    for (size_t i = 0; i < set.size(); i++) {
        EXPECT_EQ(set[i], int(551 * i));
        EXPECT_EQ(reached[i], int(551 * i + 450));
    }
}

struct GlideCase {
    double level;              // the craft's level 150 frames before the bar
    int bar;                   // the bar's level
    std::vector<int> draws;    // what rand hands out from then on
    double to;                 // the level it is at when it reaches the bar
    int used;                  // draws it takes
};
const GlideCase glides[] = {
    {1, 1, {1, 4, 0x7FFF0002}, 2, 3},    // 1s are thrown away; 0x7FFF0002 % 3 would be 0
    {0, 0, {3, 0x10001}, 1, 2},          // 0x10001 % 3 would be 2
    {2, 2, {0x2A, 0x7FFF0005}, 0, 1},    // 42 % 3 = 0 at once
    {2, 0, {}, 2, 0},                    // off the bar's level: it stays and the bar passes
    {0, 1, {}, 0, 0},
};

TEST(DrevanBars, AGlideLeavesTheBarsLevelAndOnlyFromIt)
{
    for (const GlideCase &c : glides) {
        takeoff();
        E = 1000;
        a = c.bar;
        L = L_to = L_from = c.level;
        queue(c.draws);
        std::vector<double> seen;
        for (n = E - 150; n <= E; n++) {
            level();
            seen.push_back(L);
            EXPECT_EQ(H[(n + 49) % 50], h(L));
        }
        EXPECT_EQ(drawn_count, c.used) << "level " << c.level << ", bar " << c.bar;
        EXPECT_EQ(L, c.to) << "level " << c.level << ", bar " << c.bar;
        EXPECT_EQ(L_from, c.to);
        EXPECT_EQ(seen[0], c.level) << "nothing moves on the frame of the choice";
        if (c.to == c.level) {
            for (double v : seen)
                EXPECT_EQ(v, c.level);
            continue;
        }
        // Eases out of the old level and into the new one, over frames E-149..E-1.
        double span = c.to - c.level;
        for (size_t i = 1; i < seen.size(); i++)
            EXPECT_GT((seen[i] - seen[i - 1]) * span, 0) << "frame E-" << 150 - i;
        EXPECT_LT(std::fabs(seen[1] - c.level), 0.001 * std::fabs(span));
        EXPECT_NEAR((seen[75] - c.level) / span, 0.5, 0.001) << "halfway at E-75";
        EXPECT_LT(std::fabs(seen[149] - c.to), 0.001 * std::fabs(span));
    }
    script.clear();
}

TEST(DrevanBars, BarLevelIsAFifteenBitDrawModuloThree)
{
    takeoff();
    queue({0x7FFF0005});  // 5 % 3 = 2; the whole word % 3 would be 0
    schedule();
    EXPECT_EQ(drawn_count, 1);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(E, 450);
}

TEST(DrevanBars, ALongFlightNeverHitsABar)
{
    // Over 200 bars of the library's own draws: at every bar the craft is off its level,
    // it only ever glides from it, and the camera follows the craft's height 49 frames late.
    srand(2026);
    script.clear();
    takeoff();
    std::vector<double> past;  // h(L) of every frame
    int glided = 0, kept = 0;
    double before = 0;
    for (; n < 200 * 551; n++) {
        schedule();
        EXPECT_EQ(H[n % 50], n < 49 ? h(0) : past[n - 49]) << "frame " << n;
        if (n == E - 150)
            before = L;
        level();
        past.push_back(h(L));
        ASSERT_GE(L, 0);
        ASSERT_LE(L, 2);
        if (n == E) {
            ASSERT_NE(L, a) << "frame " << n;
            ASSERT_TRUE(L == 0 || L == 1 || L == 2) << L;
            (L == before ? kept : glided)++;
            ASSERT_EQ(before == a, L != before) << "frame " << n;
        }
    }
    EXPECT_GT(glided, 40);
    EXPECT_GT(kept, 80);
}

// ---- The show itself, end to end ----

const char *const T0 = "946684800";  // the capture's fixed time of day

// Two runs at the capture's own time and one a second later, against the frames
// drawn here with the show's code from the same seed.
struct DrevanFlown : testing::Test {
    static ::Run run, again, later;
    static std::vector<uint32_t> own[3];  // drawn here with n = 9, 10, 11
    static void SetUpTestSuite()
    {
        run = capture("drevan", {"--frames", "0,1", "--time", T0});
        again = capture("drevan", {"--frames", "0,1"});
        later = capture("drevan", {"--frames", "0", "--time", "946684801"});
        if (!window())
            return;
        script.clear();
        srand(unsigned(atol(T0)));
        start();
        while (n < 12) {
            frame();
            if (n >= 10)
                own[n - 10] = picture();
        }
    }
};
::Run DrevanFlown::run, DrevanFlown::again, DrevanFlown::later;
std::vector<uint32_t> DrevanFlown::own[3];

TEST_F(DrevanFlown, FirstShownFrameIsTheEleventhDrawn)
{
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(own[1].size(), 640u * 480u) << SDL_GetError();
    std::vector<uint32_t> f0 = frame(run, 0), f1 = frame(run, 1);
    EXPECT_TRUE(f0 == own[1]) << "frame 0 is the picture of n = 10";
    EXPECT_TRUE(f1 == own[2]) << "frame 1 is the picture of n = 11";
    EXPECT_FALSE(f0 == own[0]) << "the pictures of n = 9 and n = 10 differ";
    EXPECT_FALSE(f0 == f1);
}

TEST_F(DrevanFlown, SameTimeOfDaySameFlight)
{
    ASSERT_EQ(again.status, 0) << again.log;
    ASSERT_EQ(later.status, 0) << later.log;
    EXPECT_TRUE(frame(again, 0) == frame(run, 0));
    EXPECT_TRUE(frame(again, 1) == frame(run, 1));
    EXPECT_FALSE(frame(later, 0) == frame(run, 0)) << "another second, another valley";
}

TEST_F(DrevanFlown, ValleyRiverAndSunset)
{
    // A second on, the valley runs straight enough to see down to its far end.
    ASSERT_EQ(later.status, 0) << later.log;
    int wide = 0, high = 0;
    std::vector<uint32_t> f = frame(later, 0, &wide, &high);
    ASSERT_EQ(wide, 640);
    ASSERT_EQ(high, 480);
    int green = 0, river = 0, sky = 0, sunset = 0, craft = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            uint32_t c = f[y * 640 + x];
            int r = c >> 16, g = c >> 8 & 255, b = c & 255;
            green += r == 0 && b == 0 && g > 100;       // the floor beside the river
            river += c == 0x0000FF;
            sky += y < 240 && r > 0 && r < g && g < b;  // the strip's blue upper rows
            sunset += y < 240 && r > g && g > b && b > 0 && g > 100;  // its warm rows low down
            craft += c == 0x00FFFFFF || c == 0x001AE6E6;  // canopy and tail face
        }
    EXPECT_GT(green, 5000);
    EXPECT_GT(river, 5000);
    EXPECT_GT(sky, 20000);
    EXPECT_GT(sunset, 50);
    EXPECT_GT(craft, 500);
}

TEST(DrevanKeys, OnlyEscapeEndsItOneEventAFrame)
{
    // a and its release, the close request, then five motions ahead of Escape.
    expect_ends("drevan", {"--seconds", "2"}, {{"a@f5,close@f8,motion*5@f10,escape@f10", 15}});
}

TEST(DrevanStart, DisplayModeThatCannotBeSetExitsWithOneLine)
{
    expect_start_failures("drevan", {{"SDL_VIDEODRIVER=none-such", 3, "drevan: cannot set the 640x480 OpenGL display mode: "}});
}
