// hallek: the table, the wave frame and the loading picture against what they must show.
#include <SDL.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "e2e.h"
#include "hallek_direct.h"
#include "wave.h"

namespace {

const int pitch = 416;  // wider than a row, so a painter that ignores the pitch shows
const uint32_t mark = 0xDEADBEEF;

struct Screen {
    std::vector<uint32_t> px = std::vector<uint32_t>(pitch * 300, mark);
    Screen() { v = px.data(); p = pitch; }
    uint32_t at(int x, int y) const { return px[y * pitch + x]; }
};

TEST(HallekTable, ValuesStayBelowTwoAndEndNearTwo)
{
    init();
    for (int i = 0; i < 1000; i++) {
        EXPECT_GE(A[i], 0.0f) << i;
        EXPECT_LT(A[i], 2.0f) << i;
        EXPECT_LE(int(128 * A[i]), 255) << i;
    }
    EXPECT_NEAR(A[999], 1.997, 0.0005);
    // At i = 0 the point is 0.08 nearer one source: 8.89 wavelengths.
    EXPECT_NEAR(A[0], 1 + std::cos(2 * M_PI * 0.08 / 0.009), 0.001);
    // Entries worked out apart from the show, every intermediate rounded to float.
    struct Entry { int i; float want; } exact[] = {
        {0, 0x1.c41b8p+0f}, {1, 0x1.c417cep+0f}, {250, 0x1.cbc088p+0f},
        {500, 0x1.fb57b8p+0f}, {636, 0x1.7f2ceap-5f}, {998, 0x1.fc9a68p+0f}, {999, 0x1.ff25cap+0f},
    };
    for (const Entry &e : exact)
        EXPECT_EQ(A[e.i], e.want) << e.i;
}

// FNV-1a over a frame's words, row by row.
uint64_t digest(const std::vector<uint32_t> &px)
{
    uint64_t hash = 1469598103934665603ull;
    for (uint32_t c : px)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

TEST(HallekWave, RowAndColumnFormMatchesThePlainForm)
{
    init();
    struct View { float a, b, c; } views[] = {
        {1, 0, 65},                       // the still fade-in frame, the widest view
        {0.54030231f, 0.84147098f, 5},    // the narrowest zoom
        {0.7f, -0.9f, 30},
        {-1, 1, 65},                      // antipodal pixels: red index up to 2000
    };
    for (const View &o : views) {
        Screen fast, plain;
        v = fast.px.data();
        show(o.a, o.b, o.c);
        v = plain.px.data();
        show_direct(o.a, o.b, o.c);
        EXPECT_EQ(fast.px, plain.px) << o.a << " " << o.b << " " << o.c;
        for (int y = 0; y < 300; y++)
            for (int x = 400; x < pitch; x++)
                ASSERT_EQ(fast.at(x, y), mark) << "wrote past the row at " << x << "," << y;
    }
}

TEST(HallekWave, CentreOfTheStillFrameReadsTheTable)
{
    init();
    Screen sc;
    show(1, 0, 65);
    // Column 200, row 150 is (lon, lat) = (0, 1): angle 1 rad.
    int k = std::acos(std::cos(1.0)) / pia;
    ASSERT_EQ(k, 636);
    uint32_t want = int(128 * A[k]) << 16 | int(128 * A[(k + 200) % 1000]) << 8 | int(128 * A[(k + 150) % 1000]);
    EXPECT_EQ(sc.at(200, 150), want);
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 400; x++)
            ASSERT_EQ(sc.at(x, y) >> 24, 0u) << x << "," << y;
}

TEST(HallekLoad, RectanglesBarAndTitleAtTheirPlaces)
{
    struct Px { int x, y; uint32_t want; } cases[] = {
        {148, 143, 0xFFFFFF}, {251, 156, 0xFFFFFF},   // the white frame's corners
        {147, 143, mark}, {252, 143, mark}, {148, 142, mark}, {148, 157, mark},
        {149, 144, 0}, {250, 155, 0},                 // black inside the frame
        {150, 145, 0xAAAAAA}, {199, 154, 0xAAAAAA},   // a 50-pixel bar
        {200, 145, 0}, {150, 155, 0},
        {156, 136, 0xFFFFFF}, {158, 136, 0xFFFFFF},   // the left dash, middle row only
        {156, 134, 0}, {156, 138, 0}, {159, 136, 0},
        {161, 134, 0xFFFFFF}, {161, 138, 0xFFFFFF}, {162, 134, 0},  // 'l'
        {185, 134, 0}, {189, 138, 0},                 // the space cell
        {240, 136, 0xFFFFFF}, {242, 136, 0xFFFFFF},   // the closing dash
        {155, 134, mark}, {243, 134, mark}, {156, 133, mark}, {156, 139, mark},
    };
    Screen sc;
    d = 50;
    load();
    for (const Px &c : cases)
        EXPECT_EQ(sc.at(c.x, c.y), c.want) << c.x << "," << c.y;
}

TEST(HallekLoad, TitleSpellsItsWord)
{
    // Each glyph's five rows, as drawn in the title's cells.
    const char *want[5] = {
        ".....X.....XXXXX.XXXXX.XXXXX.......X...X.XXXXX.X.....X.....XXXXX.XXXXX.XXXXX.XXXXX.....",
        ".....X.....X...X.X...X.....X.......X...X.X...X.X.....X.........X...X...X...X.X...X.....",
        "XXX..X.....XXXXX.XXXX..XXXXX.......X...X.XXXXX.X.....X.....XXXXX...X...XXXX..XXXXX..XXX",
        ".....X.....X.....X...X.X...X.......X...X.X.....X.....X.....X...X...X...X...X.X.........",
        ".....XXXXX.XXXXX.X...X.XXXXX.......XXXX..XXXXX.XXXXX.XXXXX.XXXXX...X...X...X.XXXXX.....",
    };
    Screen sc;
    d = 0;
    load();
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 87; x++)
            EXPECT_EQ(sc.at(156 + x, 134 + y), want[y][x] == 'X' ? 0xFFFFFFu : 0u) << x << "," << y;
    EXPECT_EQ(sc.at(150, 145), 0u);  // an empty bar
}

// What the screen must hold: the loading picture with a bar of the given length, or the
// wave at time T.
std::vector<uint32_t> loading(int bar)
{
    std::vector<uint32_t> px(400 * 300, 0);
    v = px.data();
    p = 400;
    d = bar;
    load();
    return px;
}

std::vector<uint32_t> wave_at(float T)
{
    std::vector<uint32_t> px(400 * 300);
    v = px.data();
    p = 400;
    init();
    show(std::cos(T * std::sin(double(T))), std::sin(T * std::cos(double(T))),
         (std::cos(double(T)) + 1) * 30 + 5);
    return px;
}

TEST(HallekWave, FramesMatchTheirWorkedOutDigests)
{
    // Worked out apart from the show: the still frame (its top rows look past the quarter
    // turn, red read mirrored) and the frame fifteen steps of 0.01 on.
    EXPECT_EQ(digest(wave_at(0)), 0xa00c9ce754296dc9ull);
    EXPECT_EQ(digest(wave_at(0x1.333334p-3f)), 0x96085a6654ffcbfbull);
}

// px under black veils of the given alphas in turn, blended by the library as on the screen.
std::vector<uint32_t> veiled(std::vector<uint32_t> px, std::initializer_list<int> alphas)
{
    SDL_Surface *to = SDL_CreateRGBSurfaceFrom(px.data(), 400, 300, 32, 1600, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    SDL_Surface *veil = SDL_CreateRGBSurface(SDL_SRCALPHA, 400, 300, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    for (int a : alphas) {
        SDL_FillRect(veil, nullptr, Uint32(a) << 24);
        SDL_BlitSurface(veil, nullptr, to, nullptr);
    }
    SDL_FreeSurface(veil);
    SDL_FreeSurface(to);
    for (uint32_t &c : px)
        c &= 0xFFFFFF;  // the blend leaves an alpha in the top byte, which the screen shows not
    return px;
}

// One 60 Hz recording of the first three seconds, shared by the phase cases.
const CaptureRun &phases()
{
    static CaptureRun r = capture("hallek", {"--frames", "0,5,6,7,30,56,57,58,70,107,108,109,130,158,159,160,170,173"});
    return r;
}

TEST(HallekShow, LoadingBarGrowsTwoPixelsAFrameAfter100ms)
{
    const CaptureRun &r = phases();
    ASSERT_EQ(r.status, 0) << r.log;
    // The bar starts growing on the first frame drawn at or after 100 ms (frame 6 at 60 Hz).
    struct Case { int frame, bar; } cases[] = {{0, 0}, {5, 0}, {6, 0}, {7, 2}, {30, 48}, {56, 100}};
    for (const Case &c : cases)
        EXPECT_EQ(frame(r, c.frame), loading(c.bar)) << "frame " << c.frame;
}

TEST(HallekShow, FadesOutToBlackThenTheStillWaveComesUp)
{
    const CaptureRun &r = phases();
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<uint32_t> full = loading(100), black(400 * 300, 0), still = wave_at(0);
    auto brightness = [](const std::vector<uint32_t> &px) {
        long sum = 0;
        for (uint32_t c : px)
            sum += (c >> 16 & 255) + (c >> 8 & 255) + (c & 255);
        return sum;
    };
    std::vector<uint32_t> f57 = frame(r, 57), f70 = frame(r, 70);
    EXPECT_LT(brightness(f57), brightness(full));   // alpha 7 over the full bar
    EXPECT_LT(brightness(f70), brightness(f57));    // the veils add up
    EXPECT_GT(brightness(f70), 0);
    EXPECT_EQ(frame(r, 107), black);                // the last veil is full black
    std::vector<uint32_t> f108 = frame(r, 108), f130 = frame(r, 130);
    EXPECT_GT(brightness(f108), 0);                 // alpha 248 over the still wave
    EXPECT_LT(brightness(f108), brightness(f130));
    EXPECT_LT(brightness(f130), brightness(still));
    EXPECT_EQ(frame(r, 158), still);                // the last fade-in frame has no veil
    // The veils' alphas, each taken from the counter after that frame's step of 5.
    EXPECT_EQ(f57, veiled(full, {7}));
    EXPECT_EQ(frame(r, 58), veiled(full, {7, 12}));
    EXPECT_EQ(f108, veiled(still, {248}));
    EXPECT_EQ(frame(r, 109), veiled(still, {243}));
    EXPECT_EQ(f130, veiled(still, {138}));
}

TEST(HallekShow, WaveMovesOnFromTheStillFrame)
{
    const CaptureRun &r = phases();
    ASSERT_EQ(r.status, 0) << r.log;
    // T steps by the double 0.01 and is rounded back to float: by frame 173 that is a
    // float above fifteen steps of 0.01f, and the picture differs.
    float T = 0;
    for (int n = 159; n <= 173; n++) {
        T = T + 0.01;
        if (n == 159 || n == 160 || n == 170 || n == 173) {
            EXPECT_EQ(frame(r, n), wave_at(T)) << "frame " << n;
        }
    }
    EXPECT_EQ(T, 0x1.333334p-3f);
}

TEST(HallekShow, EndsOnAKeyAndOnNothingElse)
{
    // A key seen at the top of frame N's loop ends the show before frame N is drawn.
    expect_ends("hallek", {"--seconds", "4"}, {
        {"space@f20", 20},                       // during the loading picture
        {"close@f5,motion*40@f10,a@f200", 200},  // neither the close request nor the
        {"motion*40@f10,a@f10", 10},             // ignored motion costs a frame
    });
    expect_runs_on("hallek", {"--seconds", "4", "--keys", "motion*40@f10,close@f20"}, 240);
}

TEST(HallekShow, DisplayModeThatCannotBeSetExitsWithOneLine)
{
    expect_start_failures("hallek", {{"SDL_VIDEODRIVER=none-such", 3, "hallek: cannot set the 400x300 display mode: "}});
}

}  // namespace
