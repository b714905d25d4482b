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

TEST(Score, PlaysMelodyThenRestAndHidesTheTitle)
{
    EXPECT_EQ(strlen(sn), 725u);
    for (int k = 454; k < 661 + 21; k++)
        ASSERT_EQ(sn[k], ' ') << k;
    EXPECT_EQ(std::string(sn + 682, 11), "Quintar 2k4");
    // the melody is stated twice, the second time with another ending
    EXPECT_EQ(std::string(sn, 182), std::string(sn + 236, 182));
    EXPECT_NE(sn[182], sn[236 + 182]);
    for (int k = 0; k < 454; k++)
        ASSERT_TRUE(sn[k] == ' ' || strchr("AFHIJKLMNOPQR", sn[k])) << k;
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
    float w1 = 2 * PI * 220 * std::pow(2.0, ('F' - 64) / 12.0) / 22050;
    float v = std::sin(double(float(t) * w1));
    EXPECT_EQ(s[t], Sint16(v * 32000.0));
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
    EXPECT_EQ(s3[1], float(std::sin(2 * PI / 300)));
    EXPECT_EQ(c4[2697], float(std::cos(2 * 2697 * PI / 400)));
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

// ---- the whole show, end to end ----

// At 100/3 frames a second the virtual display's blanks are 30 ms apart, the show's own
// pace, so its n-th picture is recorded as frame n.
const std::string FPS = "100/3";

// The run as the schedule lays it out, drawn by the renderers: the whole picture at the
// frames asked for, a 1x1 one elsewhere (which advances drift, angle and zoom the same).
std::map<int, std::vector<Uint32>> model(const std::set<int> &at)
{
    SDL_Surface *full = screen(), *tiny = surface(1, 1);
    std::map<int, std::vector<Uint32>> out;
    double ph = 0, an = 0;
    float zd = 1;
    int n = 0;
    auto frame = [&](int st, int f, int figs) {
        bool keep = at.count(n);
        draw(keep ? full : tiny, st, f, figs, ph, an, zd);
        if (keep)
            out[n] = pixels(full);
        n++;
    };
    for (int f = 1; f <= 1000; f++)
        frame(0, f, 1 + (f - 1) / 200);  // one figure more after every 200 frames
    ph = an = 0;
    for (int f = 1; f <= 500; f++)
        frame(1, f, 1);
    ph = 0;
    for (int st = 2; st <= 4; st++) {  // the discs' drift runs on from one to the next
        an = 0, zd = 1;
        for (int f = 1; f <= 500; f++)
            frame(st, f, 1);
    }
    n++;  // the frame between the showings draws nothing
    an = 0, zd = 1;
    for (int f = 2; f <= 999; f++)
        frame(0, f, 5);
    SDL_FreeSurface(tiny);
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

struct Input { const char *keys; int frames; };
const Input endings[] = {
    {"space@f50", 50},                // any key
    {"a@f7", 7},
    {"space@0ms", 0},                 // during start-up: nothing is shown
    {"motion*50@f30,space@f30", 80},  // one event a frame: the key waits behind the burst
    {"close@f5,space@f20", 20},       // the close request is dropped
};

TEST(Keys, EndTheShowOneEventAFrame)
{
    for (const Input &c : endings) {
        ::Run r = capture("quintar", {"--fps", FPS, "--seconds", "5", "--until-exit", "--keys", c.keys, "--frames", "0"});
        EXPECT_EQ(r.status, 0) << c.keys << "\n" << r.log;
        EXPECT_EQ(r.exit_status, 0) << c.keys;
        EXPECT_EQ(r.frames, c.frames) << c.keys;
    }
}

TEST(Keys, CloseRequestIsIgnored)
{
    ::Run r = capture("quintar", {"--fps", FPS, "--seconds", "2", "--keys", "close@f10", "--frames", "65"});
    EXPECT_EQ(r.exit_status, -1);  // still running when the recording ended
    EXPECT_EQ(r.frames, 66);
    EXPECT_EQ(frame(r, 65), model({65})[65]);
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
    std::string err()
    {
        ::Run r;
        r.dir = dir;
        return text(r, "stderr.txt");
    }
};

TEST_F(Failure, DisplayModeThatCannotBeSetExitsWithStatus3)
{
    int st;
    ASSERT_EQ(waitpid(start(dir, "none", "dummy"), &st, 0) > 0, true);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 3) << st;
    std::string e = err();
    EXPECT_EQ(e.rfind("quintar: cannot set the 400x300 display mode: ", 0), 0u) << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1);
}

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
