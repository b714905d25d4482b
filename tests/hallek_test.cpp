// hallek: the table, the wave frame and the loading picture against what they must show.
#include <gtest/gtest.h>
#include <vector>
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

}  // namespace
