// quintar tests: the tune's callback, the texture, the five stage pictures and whole runs.
#include "quintar.h"
#include "e2e.h"
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace {

// ---- the tune ----

// Starts the tune from the beginning and plays n samples in buffers of the given size.
std::vector<Sint16> play(int n, int buffer = 8192, bool restart = true)
{
    if (restart) {
        po = 0;
        t1 = 0;
        t2 = 0;
        hs = 0.0f;
    }
    std::vector<Sint16> out(n);
    for (int k = 0; k < n; k += buffer)
        cb(nullptr, (Uint8 *)&out[k], 2 * std::min(buffer, n - k));
    return out;
}

const double PI = 3.1415926535;
double hz(char c) { return 220 * std::pow(2.0, (c - 64) / 12.0); }
// Radians per sample of a letter, multiplied out from the left as written: 2 pi 220 2^(...) / 22050.
double step(char c) { return 2 * PI * 220 * std::pow(2.0, (c - 64) / 12.0) / 22050; }

// The melody as written down for the show; after it come 207 steps of rest.
const char MELODY[] =
    "FFFFFF AAAAAAAAA FFF F H J K MMMMMMMMMMMM M MMM MMM N P RRR N N NNN I I II RR RR RR "
    "PP NN PPPP N MMMMMMMMMMM III MMM KKK K M NNNNNNNNNNN MMM KKK III I K MMMMMMMMMMM KKK III "
    "HHHHHHHHHH J LLLLLLLLLLL OOOOOO MMMM A AAA A A AAA A A AAA AAA FFFFFF AAAAAAAAA FFF F H J "
    "K MMMMMMMMMMMM M MMM MMM N P RRR N N NNN I I II RR RR RR PP NN PPPP N MMMMMMMMMMM III MMM "
    "KKK K M NNNNNNNNNNN MMM KKK III I K MMMMMMMMMMM KKK III HHHHHHHHH HHH MMMMMM QQQQQQ "
    "RRRRRRRRRRRRRRRRR";

TEST(Score, PlaysMelodyThenRestAndHidesTheTitle)
{
    ASSERT_EQ(sizeof MELODY - 1, 454u);
    EXPECT_EQ(std::string(sn, 454), MELODY);
    EXPECT_EQ(strlen(sn), 725u);
    for (int k = 454; k < 661 + 21; k++)
        ASSERT_EQ(sn[k], ' ') << k;
    EXPECT_EQ(std::string(sn + 682), "Quintar 2k4" + std::string(32, ' '));
    // the melody is stated twice, the second time with another ending
    EXPECT_EQ(std::string(sn, 182), std::string(sn + 236, 182));
    EXPECT_NE(sn[182], sn[236 + 182]);
}

TEST(Tune, StartsWithTheFirstFAtFullAmplitudeFromPhaseZero)
{
    std::vector<Sint16> s = play(1500);
    EXPECT_EQ(s[0], 0);
    int peak = 0;
    for (int k = 0; k < 1500; k++) {
        ASSERT_NEAR(s[k], 32000 * std::sin(2 * PI * hz('F') * k / 22050), 2.0) << k;
        peak = std::max(peak, std::abs(int(s[k])));
    }
    EXPECT_GE(peak, 31990);
}

TEST(Tune, StepZeroLastsOneSampleOnlyOnTheFirstPass)
{
    play(1);
    EXPECT_EQ(po, 1);
    play(1499, 8192, false);
    EXPECT_EQ(po, 1);
    play(1, 8192, false);
    EXPECT_EQ(po, 2);  // step 1 ends on its 1500th sample
    play(988501 - 1501, 8192, false);
    EXPECT_EQ(po, 660);
    play(1500, 8192, false);
    EXPECT_EQ(po, 0);  // the loop after 661 steps
    EXPECT_EQ(t2, 1);
    play(1499, 8192, false);
    EXPECT_EQ(po, 0);  // the second pass gives step 0 its full 1500 samples
    play(1, 8192, false);
    EXPECT_EQ(po, 1);
}

// The sample at time t of step k (first pass): step k >= 1 covers t = 1500(k-1)+1 ... 1500k.
int at(int k, int i) { return 1500 * (k - 1) + i; }

TEST(Tune, NoteBeforeRestFadesToExactZeroAndRestsHoldIt)
{
    std::vector<Sint16> s = play(at(460, 1500) + 1);
    ASSERT_EQ(sn[5], 'F');
    ASSERT_EQ(sn[6], ' ');
    ASSERT_EQ(sn[7], 'A');
    EXPECT_EQ(s[at(5, 1500)], 0);                // e = 0 on the step's last sample
    EXPECT_NE(s[at(5, 1312)], 0);
    for (int i = 1; i <= 1312; i++)              // the rest holds the zero
        ASSERT_EQ(s[at(6, i)], 0) << i;
    EXPECT_LE(std::abs(s[at(6, 1313)]), 86);     // then the A fades in from (1 - e) = 1/375
    EXPECT_NEAR(s[at(6, 1500)], 32000 * std::sin(2 * PI * hz('A') * at(6, 1500) / 22050), 1.0);
    for (int k = 455; k <= 459; k++)             // rest followed by rest: silence
        for (int i = 1; i <= 1500; i++)
            ASSERT_EQ(s[at(k, i)], 0) << k << " " << i;
}

TEST(Tune, EqualLettersJoinWithoutSeam)
{
    std::vector<Sint16> s = play(at(5, 1500) + 1);  // steps 0-5 are all F
    for (int t = 1; t <= at(5, 1312); t++)
        ASSERT_NEAR(s[t], 32000 * std::sin(2 * PI * hz('F') * t / 22050), 3.0) << t;
}

TEST(Tune, PeakIs32000OverAWholeLoop)
{
    std::vector<Sint16> s = play(991501);
    auto [lo, hi] = std::minmax_element(s.begin(), s.end());
    EXPECT_EQ(*hi, 32000);
    EXPECT_GE(*lo, -32000);
    EXPECT_LE(*lo, -31999);
}

// The tune worked out sample by sample from its time t alone: step 0 is only sample 0 on
// the first pass, after that step k (mod 661) holds t = 1500(k-1)+1 ... 1500k, and the
// sample's place in its step is (t-1) mod 1500 + 1. w1, the held sample and the fade are
// floats; t*w1 is a float product, as C has it for an unsigned times a float.
std::vector<Sint16> tune(int n)
{
    std::vector<Sint16> out(n);
    float held = 0;
    for (uint32_t t = 0; t < uint32_t(n); t++) {
        int k = t == 0 ? 0 : int((t - 1) / 1500 + 1) % 661, in = t == 0 ? 0 : int((t - 1) % 1500) + 1;
        int k2 = (k + 1) % 661;  // the next step, across the loop
        char c = k < 454 ? MELODY[k] : ' ', c2 = k2 < 454 ? MELODY[k2] : ' ';
        float w1 = float(step(c));
        if (c != ' ')
            held = float(std::sin(double(float(t) * w1)));
        if (in >= 1313) {
            float e = float(1 - (in - 1312.5) / 187.5);
            held = held * e;
            if (c2 != ' ')
                held = float(std::sin(t * step(c2)) * double(1.0f - e) + double(held));
        }
        out[t] = Sint16(double(held) * 32000.0);
    }
    return out;
}

TEST(Tune, MatchesTheScoreSampleForSampleThroughTheLoop)
{
    const int n = 991500 + 3000;  // one whole pass and the start of the next
    std::vector<Sint16> got = play(n), want = tune(n);
    int bad = 0, first = -1;
    for (int t = 0; t < n; t++)
        if (got[t] != want[t] && bad++ == 0)
            first = t;
    EXPECT_EQ(bad, 0) << "first at sample " << first << ": " << got[first] << " for " << want[first];
}

TEST(Tune, BufferSizeDoesNotChangeTheSound)
{
    std::vector<Sint16> a = play(40000, 8192), b = play(40000, 40000), c = play(40000, 777);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
}

TEST(Tune, OscillatorUsesASinglePrecisionStepAndProduct)
{
    // deep into the second pass the float product t1*w1 drifts visibly from the exact phase
    std::vector<Sint16> s = play(991500 + 700);
    uint32_t t = 991500 + 600;
    float w1 = step('F');
    float v = std::sin(double(float(t) * w1));
    EXPECT_EQ(s[t], Sint16(v * 32000.0));
}

TEST(Tune, TimeBaseIsUnsignedAndWrapsAfter2To32Samples)
{
    // inside the first F's, far from a crossfade
    po = 3, t2 = 5, hs = 0.0f, t1 = 2147483647u;
    std::vector<Sint16> s = play(2, 8192, false);
    EXPECT_EQ(s[1], Sint16(double(float(std::sin(double(2147483648.0f * float(step('F')))))) * 32000.0));
    po = 3, t2 = 5, t1 = 4294967295u;
    s = play(2, 8192, false);
    EXPECT_EQ(t1, 1u);
    EXPECT_EQ(s[1], 0);  // t1 = 0 again: phase 0, and a step boundary
    EXPECT_EQ(po, 4);
    EXPECT_EQ(t2, 1);
}

TEST(Tune, OddLengthWritesWholeSamplesOnly)
{
    Uint8 buf[6];
    memset(buf, 0xAB, sizeof buf);
    po = 0, t1 = 0, t2 = 0, hs = 0.0f;
    cb(nullptr, buf, 5);
    EXPECT_EQ(t1, 2u);
    EXPECT_EQ(buf[4], 0xAB);
}

// ---- the pictures ----

SDL_Surface *surface(int w, int h) { return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0); }

std::vector<Uint32> pixels(SDL_Surface *s) { return std::vector<Uint32>((Uint32 *)s->pixels, (Uint32 *)s->pixels + 400 * 300); }

// A 400x300 screen laid out as 0x00RRGGBB, with the tables and the texture built.
SDL_Surface *screen()
{
    static SDL_Surface *s = [] {
        G = surface(256, 256);
        tables();
        texture();
        return surface(400, 300);
    }();
    return s;
}

struct Pictures : ::testing::Test {
    static SDL_Surface *s;
    static void SetUpTestSuite() { s = screen(); }
    static Uint32 px(SDL_Surface *f, int x, int y) { return ((Uint32 *)((Uint8 *)f->pixels + y * f->pitch))[x]; }
    std::vector<Uint32> shot() { return pixels(s); }
    double ph = 0, an = 0;
    float zd = 1;
};
SDL_Surface *Pictures::s;

TEST_F(Pictures, SineTables)
{
    EXPECT_EQ(s3[75], 1.0f);
    EXPECT_EQ(c3[150], -1.0f);
    EXPECT_EQ(s4[100], 1.0f);
    EXPECT_EQ(c4[200], -1.0f);
    for (int k = 1; k < 10000; k++) {  // every entry rounded once, from its double value
        ASSERT_EQ(s3[k], float(std::sin(2 * k * PI / 300))) << k;
        ASSERT_EQ(c3[k], float(std::cos(2 * k * PI / 300))) << k;
        ASSERT_EQ(s4[k], float(std::sin(2 * k * PI / 400))) << k;
        ASSERT_EQ(c4[k], float(std::cos(2 * k * PI / 400))) << k;
    }
}

TEST_F(Pictures, TrianglesFillTheirExtentWithTheCornerColour)
{
    SDL_Surface *keep = G;
    G = surface(256, 256);
    ab(0.0, 128.0, 128.0, 9);
    int x0 = 256, x1 = -1, y0 = 256, y1 = -1;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++)
            if (px(G, x, y))
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    EXPECT_EQ(x0, 0);
    EXPECT_LE(x1, 127);
    EXPECT_EQ(y0, 18);
    EXPECT_EQ(y1, 191);
    EXPECT_EQ(px(G, 0, 128), 0x008080u);   // the corner shared by every depth from (0, 128)
    EXPECT_EQ(px(G, 64, 128), 0x4080C0u);  // corner of the second half-size triangle
    EXPECT_EQ(px(G, 127, 128), 0u);        // a top edge of h pixels ends at column h-1
    SDL_FreeSurface(G);
    G = keep;
}

TEST_F(Pictures, TextureTilesModulo256)
{
    EXPECT_EQ(px(G, 0, 0), 0u);  // texel (0, 0) is empty: the moire of a zero zoom
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            ASSERT_EQ(px(G, x + 128, y), px(G, x, y));
            ASSERT_EQ(px(G, x, y + 128), px(G, x + 64, y));
            ASSERT_EQ(px(G, x + 128, y + 128), px(G, x, y + 128));
        }
}

TEST_F(Pictures, AnimationValuesAdvancePerStage)
{
    struct Case { int st; double ph, an; float zd; double ph2, an2; float zd2; };
    const Case cases[] = {
        {0, 1.0, 2.0, 1, 1.04, 2.06, 1},
        {1, 1.0, 2.0, -1, 1.0, 1.9, -1},
        {1, 1.0, 5.0, 1, 1.0, 5.1, -1},    // past 5 the zoom turns back
        {1, 1.0, -1.0, -1, 1.0, -1.1, 1},  // below -1 it turns forward again
        {2, 1.0, 2.0, 1, 1.17, 2.0, 1},
        {4, 1.0, 2.0, 1, 1.17, 2.0, 1},
    };
    for (const Case &c : cases) {
        ph = c.ph, an = c.an, zd = c.zd;
        draw(s, c.st, 7, 1, ph, an, zd);
        EXPECT_DOUBLE_EQ(ph, c.ph2) << c.st;
        EXPECT_DOUBLE_EQ(an, c.an2) << c.st;
        EXPECT_EQ(zd, c.zd2) << c.st;
    }
}

TEST_F(Pictures, BallsOverAScrollingGradient)
{
    draw(s, 0, 10, 1, ph, an, zd);  // one figure, centred near (40, 250)
    Uint8 b = int(127 * std::sin(2 * 10 * PI / 1200) + 128);
    EXPECT_EQ(px(s, 399, 0), Uint32(((30 + 399) % 256) << 16 | 30 << 8 | b));
    EXPECT_EQ(px(s, 250, 100), Uint32((30 + 250) % 256 << 16 | 130 << 8 | b));
}

TEST_F(Pictures, FigureSquaresClippedAtTheLeftEdgeKeepTheirInnerSquare)
{
    // The library clips a fill's rectangle in place, as the figures rely on.
    SDL_Rect r = {-20, 50, 16, 16};
    SDL_FillRect(s, &r, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 50);
    r = {-5, -7, 16, 16};
    SDL_FillRect(s, &r, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.w, 11);
    EXPECT_EQ(r.h, 9);

    draw(s, 0, 1, 1, ph, an, zd);  // drift phase 0: the figure's centre is 40 px from the left
    int at3 = 0;
    for (int y = 0; y < 300; y++) {
        for (int x = 0; x < 3; x++)
            ASSERT_NE(px(s, x, y), 0xFF0000u) << x << "," << y;
        at3 += px(s, 3, y) == 0xFF0000u;
    }
    EXPECT_GE(at3, 10);
    for (int x = 0; x < 400; x++)
        for (int y = 0; y < 3; y++)
            ASSERT_NE(px(s, x, y), 0xFF0000u);
}

TEST_F(Pictures, FigureCountPicksTheColours)
{
    const Uint32 cl[5] = {0xFF0000, 0x00FF00, 0x000FF0, 0xFFFF00, 0xFF0FF0};
    for (int n = 1; n <= 5; n++) {
        ph = 3.0, an = 0;
        draw(s, 0, 321, n, ph, an, zd);
        std::vector<Uint32> p = shot();
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(std::count(p.begin(), p.end(), cl[i]) > 0, i < n) << n << " " << i;
    }
}

TEST_F(Pictures, ZoomAtZeroOrBelowIsAllMoire)
{
    an = -0.5;
    draw(s, 1, 1, 1, ph, an, zd);
    struct Case { int x, y; Uint32 grey; };
    const Case cases[] = {{0, 0, 0xF9F9F9}, {3, 1, 0xFFFFFF}, {1, 1, 0xFBFBFB}, {100, 1, 0xC1C1C1}, {2, 2, 0xFEFEFE}};
    for (const Case &c : cases)
        EXPECT_EQ(px(s, c.x, c.y), c.grey) << c.x << "," << c.y;
    for (Uint32 p : shot()) {
        Uint32 g = p & 255;
        ASSERT_EQ(p, g * 0x010101u);
        ASSERT_GE(g, 128u);
    }
}

TEST_F(Pictures, ZoomPutsTexelZeroUnderItsDriftingPoint)
{
    SDL_Surface *keep = G;
    G = surface(256, 256);
    *(Uint32 *)G->pixels = 0x123456;
    for (int f : {1, 90, 400}) {
        an = 2.0, zd = 1;
        draw(s, 1, f, 1, ph, an, zd);
        EXPECT_EQ(px(s, 175 + f / 9, 125 - f / 9), 0x123456u) << f;
    }
    SDL_FreeSurface(G);
    G = keep;
    an = 0, zd = 1;
    draw(s, 1, 1, 1, ph, an, zd);  // the first frame already shows the texture, at scale 0.1
    std::vector<Uint32> p = shot();
    EXPECT_GT(std::count_if(p.begin(), p.end(), [](Uint32 c) { return c != (c & 255) * 0x010101u; }), 1000);
}

// Drift phases that put the disc centre (200 - B, 150 + A) at the extremes.
const double FULL = 30 - 0.17;   // A = 100, B = -160: the stage 4 box is the whole screen
const double EMPTY = 7.5 - 0.17; // A = -100: the stage 4 box is empty

TEST_F(Pictures, TableReadsStayInsideTheirRange)
{
    // Poison every entry outside 4...2697: the pictures must not change.
    static float keep[4][10000];
    float *t[4] = {s3, c3, s4, c4};
    for (int st : {2, 3, 4})
        for (int f : {1, 500}) {
            ph = st == 4 ? FULL : 30 - 0.17 - 2.5;
            double p0 = ph;
            draw(s, st, f, 1, ph, an, zd);
            std::vector<Uint32> clean = shot();
            for (int i = 0; i < 4; i++) {
                memcpy(keep[i], t[i], sizeof keep[i]);
                for (int k = 0; k < 10000; k++)
                    if (k < 4 || k > 2697)
                        t[i][k] = 1000.0f;
            }
            ph = p0;
            draw(s, st, f, 1, ph, an, zd);
            for (int i = 0; i < 4; i++)
                memcpy(t[i], keep[i], sizeof keep[i]);
            EXPECT_EQ(shot(), clean) << st << " " << f;
        }
}

TEST_F(Pictures, StageFourBox)
{
    ph = EMPTY;
    draw(s, 4, 123, 1, ph, an, zd);
    std::vector<Uint32> p = shot();
    EXPECT_EQ(std::count(p.begin(), p.end(), 0u), 400 * 300);
    ph = FULL;
    draw(s, 4, 123, 1, ph, an, zd);
    for (int x = 0; x < 400; x++)
        ASSERT_EQ(px(s, x, 0), 0u);  // row and column 0 are never drawn
    for (int y = 0; y < 300; y++)
        ASSERT_EQ(px(s, 0, y), 0u);
    p = shot();
    EXPECT_LT(std::count(p.begin(), p.end(), 0u), 1000);
    for (Uint32 c : p)
        ASSERT_TRUE(c == (c & 255) * 0x010101u && (c & 255) <= 254);
}

TEST_F(Pictures, DiscsOnBlack)
{
    struct Case { int st; double r; };
    for (Case c : {Case{2, 80}, Case{3, 90}})
        for (int f : {1, 77, 500}) {
            ph = 2.0;
            draw(s, c.st, f, 1, ph, an, zd);
            float A = 100 * std::cos(2 * PI * ph / 15), B = 160 * std::cos(2 * PI * ph / 20);
            int lit = 0;
            for (int y = 0; y < 300; y++)
                for (int x = 0; x < 400; x++) {
                    Uint32 p = px(s, x, y);
                    if (!p)
                        continue;
                    lit++;
                    ASSERT_LE(std::hypot(x - 200 + B, y - 150 - A), c.r + 0.01) << x << "," << y;
                    if (c.st == 2)  // plasma colour: red runs f ahead of green = blue
                        ASSERT_TRUE((p & 255) == (p >> 8 & 255) && (p >> 16) == ((p & 255) + f) % 256);
                    else
                        ASSERT_EQ(p & 255, 50u);
                }
            EXPECT_GT(lit, 0.9 * PI * c.r * c.r) << c.st << " " << f;
        }
}

// ---- the pictures worked out from their formulas ----
// Values the show keeps as floats are rounded to float where they are stored; every other
// step is done in double. Pictures are 400x300 words 0x00RRGGBB; the tables and the
// texture are the show's own (checked above).

Uint32 rgb(int r, int g, int b) { return Uint32(Uint8(r)) << 16 | Uint32(Uint8(g)) << 8 | Uint8(b); }

struct Ref {
    std::vector<Uint32> p = std::vector<Uint32>(400 * 300);
    double ph = 0, an = 0;  // drift phase and angle
    float zd = 1;           // zoom direction
    void restart(bool drift) { an = 0, zd = 1, ph = drift ? 0 : ph; }
    Uint32 &at(int x, int y) { return p[y * 400 + x]; }
    // a fill as the library does it: the rectangle is clipped to the picture in place
    void fill(int &x, int &y, int w, int h, Uint32 c)
    {
        int x1 = std::min(x + w, 400), y1 = std::min(y + h, 300);
        x = std::max(x, 0), y = std::max(y, 0);
        for (int j = y; j < y1; j++)
            for (int i = x; i < x1; i++)
                at(i, j) = c;
    }

    void balls(int f, int n, bool paint)
    {
        an += 0.06, ph += 0.04;
        if (!paint)
            return;
        const double fx[] = {10, 15, 20, 25, 30}, fy[] = {5, 10, 15, 20, 25};
        const Uint32 cl[] = {0xFF0000, 0x00FF00, 0x000FF0, 0xFFFF00, 0xFF0FF0};
        float cA = float(std::cos(an)), sA = float(std::sin(an));
        Uint8 b = Uint8(int(127 * std::sin(2 * f * PI / 1200) + 128));
        for (int y = 0; y < 300; y++)
            for (int x = 0; x < 400; x++)
                at(x, y) = rgb(3 * f + x, 3 * f + y, b);
        for (int i = 0; i < n; i++) {
            float r = float(10 * std::cos(i * PI / n + an) + 10);
            float ox = float(std::cos(2 * PI * ph / fx[i])), oy = float(std::cos(2 * PI * ph / fy[i]));
            for (int rb = 7; rb >= 0; rb--)
                for (int a = 1; a <= 16; a++) {
                    double sb = std::sin(2 * PI * rb / 16);
                    float px = float(r * std::cos(2 * PI * a / 16) * sb);
                    float py = float(r * std::sin(2 * PI * a / 16) * sb);
                    float pz = float(r * std::cos(2 * PI * rb / 16));
                    float tx = float(double(px) * cA - double(pz) * sA);
                    float tz = float(double(tx) * sA + double(pz) * cA);  // from the turned x
                    int sx = Sint16(int(tx * 150.0 / (150 - double(tz)) * 3 + 200 - 160.0 * ox - 3));
                    int sy = Sint16(int(py * 200.0 / (200 - double(tz)) * 3 + 150 + 100.0 * oy - 3));
                    fill(sx, sy, 16, 16, 0);
                    sx += 3, sy += 3;
                    fill(sx, sy, 10, 10, cl[i]);
                }
        }
    }

    void zoom(int f, bool paint)
    {
        an += zd * 0.1;
        float dx = 0, dy = 0;
        if (an > 0)
            dx = float(std::cos(f * PI / 20) * an), dy = float(std::sin(f * PI / 20) * an);
        if (an > 5.0 || an < -1.0)
            zd = -zd;
        if (!paint)
            return;
        int q = f / 9;
        float u = float((125 - q) * double(dy) - (q + 175) * double(dx));
        float v = float((q - 125) * double(dx) - (q + 175) * double(dy));
        for (int y = 0; y < 300; y++) {
            for (int x = 0; x < 400; x++) {
                int tu = Uint8(Sint16(int(u))), tv = Uint8(Sint16(int(v)));
                Uint32 t = ((Uint32 *)((Uint8 *)G->pixels + tv * G->pitch))[tu];
                int c = (6 * f - 2 * x * y) & 255;
                c = c <= 127 ? 255 - c : c;
                at(x, y) = t ? t : rgb(c, c, c);
                u = float(double(u) + dx), v = float(double(v) + dy);
            }
            u = float(u - (400.0 * dx + dy)), v = float(v - (400.0 * dy - dx));
        }
    }

    void discs(int st, int f, bool paint)
    {
        ph += 0.17;
        if (!paint)
            return;
        float A = float(100 * std::cos(2 * PI * ph / 15)), B = float(160 * std::cos(2 * PI * ph / 20));
        std::fill(p.begin(), p.end(), 0);
        auto P = [](double v) { return v > 0 ? int(v + 1) : 1; };
        int y0 = st < 4 ? P(A + 50.0) : P(50.0 - A), x0 = st < 4 ? P(100.0 - B) : P(100.0 + B);
        for (int y = y0; y < std::min(A + 250.0, 300.0); y++) {
            float q1 = c3[3 * (y + f)], q2 = s3[2 * (y + f)];
            float ry = float((y - 150 - double(A)) * (y - 150 - double(A)));
            for (int x = x0; x < std::min(300.0 - B, 400.0); x++) {
                float s1 = st == 2 ? s4[200 + (3 * f + x) % 200] : s4[3 * f + x];
                float s2 = st == 2 ? c4[200 + 3 * (f + x) % 200] : c4[3 * (f + x)];
                int n = Uint8(Sint16(int(128 * (double(s1) + double(q1) + double(s2) + double(q2)) + 128)));
                Uint32 pc = rgb(n + f, n, n), left = at(x - 1, y), up = at(x, y - 1);
                float d = float(std::sqrt((x - 200 + double(B)) * (x - 200 + double(B)) + double(ry)));
                if (st == 2) {
                    at(x, y) = d <= 80 ? pc : 0;
                } else if (st == 3) {
                    int e1 = Uint8(n - int(left & 255)), e2 = Uint8(int(up & 255) - n);
                    int k = d > 100 ? 0 : Uint8(Sint16(int(100 - double(d))));
                    at(x, y) = d > 90 ? 0 : rgb(std::abs(e1 * k) + std::abs(k - e2), std::abs(k - e1) + std::abs(k - e2), 50);
                } else {
                    int l = int32_t(pc - left), u = int32_t(up - pc);
                    int g = std::abs(100 - l) % 128 + std::abs(100 - u) % 128;
                    at(x, y) = rgb(g, g, g);
                }
            }
        }
    }

    void draw(int st, int f, int n, bool paint = true)
    {
        if (st == 0)
            balls(f, n, paint);
        else if (st == 1)
            zoom(f, paint);
        else
            discs(st, f, paint);
    }
};

// The run as the schedule lays it out: picture(n, stage, frame, figures) for the n-th
// picture presented, restart(drift) where a stage starts afresh.
template <class Picture, class Restart> void schedule(Picture picture, Restart restart)
{
    int n = 0;
    for (int f = 1; f <= 1000; f++)
        picture(n++, 0, f, 1 + (f - 1) / 200);  // one figure more after every 200 frames
    for (int st = 1; st <= 4; st++) {
        restart(st <= 2);  // the discs' drift runs on from one disc to the next
        for (int f = 1; f <= 500; f++)
            picture(n++, st, f, 1);
    }
    restart(false);
    n++;  // the frame between the showings draws nothing
    for (int f = 2; f <= 999; f++)
        picture(n++, 0, f, 5);
}

// Every picture of the run, drawn by the show's renderers and worked out here, to the bit.
TEST_F(Pictures, EveryFrameOfTheRunMatchesItsFormulas)
{
    Ref r;
    int bad = 0;
    schedule(
        [&](int n, int st, int f, int figs) {
            draw(s, st, f, figs, ph, an, zd);
            r.draw(st, f, figs);
            if (shot() != r.p && bad++ < 5)
                ADD_FAILURE() << "picture " << n << ": stage " << st << " frame " << f;
            ASSERT_EQ(ph, r.ph);
            ASSERT_EQ(an, r.an);
            ASSERT_EQ(zd, r.zd);
        },
        [&](bool drift) {
            r.restart(drift);
            an = 0, zd = 1, ph = drift ? 0 : ph;
        });
    EXPECT_EQ(bad, 0);
}

// ---- the whole show, end to end ----

// At 100/3 frames a second the virtual display's blanks are 30 ms apart, the show's own
// pace, so its n-th picture is recorded as frame n.
const std::string FPS = "100/3";

// The pictures of the run at the frames asked for, as worked out from their formulas.
std::map<int, std::vector<Uint32>> model(const std::set<int> &at)
{
    screen();
    std::map<int, std::vector<Uint32>> out;
    Ref r;
    schedule(
        [&](int n, int st, int f, int figs) {
            r.draw(st, f, figs, at.count(n));
            if (at.count(n))
                out[n] = r.p;
        },
        [&](bool drift) { r.restart(drift); });
    return out;
}

std::string list(const std::set<int> &s)
{
    std::string l;
    for (int n : s)
        l += (l.empty() ? "" : ",") + std::to_string(n);
    return l;
}

// Frames around every change of stage and figure count, and a few between.
const std::set<int> CHECKED = {0, 199, 200, 999, 1000, 1001, 1250, 1499, 1500, 1777, 1999, 2000,
                               2345, 2499, 2500, 2750, 2999, 3000, 3001, 3199, 3200, 3500, 3998};

// The whole run, recorded once: every frame listed is compared with the model.
TEST(WholeRun, FollowsTheScheduleToItsEnd)
{
    ::Run r = capture("quintar", {"--fps", FPS, "--seconds", "125", "--until-exit", "--frames", list(CHECKED)});
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.frames, 3999);  // 3000 + 1 + 998: the second showing's frame 1000 is not shown
    for (auto &[n, w] : model(CHECKED)) {
        std::vector<uint32_t> got = frame(r, n);
        ASSERT_EQ(got.size(), w.size()) << "frame " << n;
        int bad = 0;
        for (size_t i = 0; i < w.size(); i++)
            bad += got[i] != w[i];
        EXPECT_EQ(bad, 0) << "frame " << n;
    }
    // the frame between the showings draws nothing: the last picture of stage 4 again
    EXPECT_EQ(frame(r, 3000), frame(r, 2999));
    EXPECT_NE(frame(r, 3001), frame(r, 3000));
}

// Each picture takes 30 ms whatever the display: on one of 100 frames a second it is held
// for three frames; on one of 20 a second every present is already late, and the pictures
// then follow one another without any being skipped or the show stalling. The same where
// the tick clock wraps at 2^32 ms, 150 ms into the run.
TEST(WholeRun, PacesEachPictureTo30Milliseconds)
{
    struct Case { const char *fps; int frames_each; const char *ticks; };
    std::map<int, std::vector<Uint32>> want = model({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    for (Case c : {Case{"100", 3, "0"}, Case{"20", 1, "0"}, Case{"100", 3, "4294967146"},
                   Case{"20", 1, "4294967146"}}) {
        ::Run r = capture("quintar", {"--fps", c.fps, "--frames", "0-11", "--start-ticks", c.ticks});
        ASSERT_EQ(r.frames, 12) << c.fps << "\n" << r.log;
        for (int n = 0; n < 12; n++)
            EXPECT_EQ(frame(r, n), want[n / c.frames_each]) << c.fps << " " << c.ticks << " frame " << n;
    }
}

TEST(WholeRun, PlaysTheTuneFromTheStartAndLoopsIt)
{
    ::Run r = capture("quintar", {"--fps", FPS, "--seconds", "50", "--frames", "0"});
    Wav w = sound(r);
    EXPECT_EQ(w.rate, 22050);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    ASSERT_GT(w.samples.size(), 991500u + 8192);  // past the loop of 661 steps
    std::vector<Sint16> s = play(int(w.samples.size()));
    EXPECT_TRUE(std::equal(s.begin(), s.end(), w.samples.begin()));
}

const std::vector<EndCase> endings = {
    {"space@f50", 50},                // any key
    {"a@f7", 7},
    {"space@0ms", 0},                 // during start-up: nothing is shown
    {"motion*50@f30,space@f30", 80},  // one event a frame: the key waits behind the burst
    {"close@f5,space@f20", 20},       // the close request is dropped
};

TEST(Keys, EndTheShowOneEventAFrame)
{
    expect_ends("quintar", {"--fps", FPS, "--seconds", "5", "--frames", "0"}, endings);
}

TEST(Keys, CloseRequestIsIgnored)
{
    ::Run r = capture("quintar", {"--fps", FPS, "--seconds", "2", "--keys", "close@f10", "--frames", "65"});
    EXPECT_EQ(r.exit_status, -1);  // still running when the recording ended
    EXPECT_EQ(r.frames, 66);
    EXPECT_EQ(frame(r, 65), model({65})[65]);
}

TEST(Start, DisplayModeThatCannotBeSetExitsWithStatus3)
{
    expect_start_failures("quintar", {{"SDL_VIDEODRIVER=none SDL_AUDIODRIVER=dummy", 3, "quintar: cannot set the 400x300 display mode: "}});
}

// Runs the built show directly in a fresh folder with the given drivers; returns its pid.
pid_t start(const char *dir, const char *video, const char *audio)
{
    pid_t p = fork();
    if (p == 0) {
        if (chdir(dir) == 0 && setenv("SDL_VIDEODRIVER", video, 1) == 0 && setenv("SDL_AUDIODRIVER", audio, 1) == 0)
            execl(BUILD_DIR "/quintar", "quintar", (char *)nullptr);
        _exit(127);
    }
    return p;
}

struct Failure : ::testing::Test {
    char dir[32] = "/tmp/quintar-XXXXXX";
    void SetUp() override { ASSERT_TRUE(mkdtemp(dir)); }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(Failure, AudioThatCannotOpenLeavesTheShowRunning)
{
    pid_t p = start(dir, "offscreen", "none");
    usleep(1500 * 1000);
    int st;
    EXPECT_EQ(waitpid(p, &st, WNOHANG), 0);  // still playing its pictures, silently
    kill(p, SIGKILL);
    waitpid(p, &st, 0);
}

}  // namespace
