// ambrell: the pixel operations against the numbers they are built on, and the show end to end.
#include "ambrell.h"
#include "e2e.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <set>
#include <vector>

namespace {

using Pic = std::vector<uint32_t>;
Pic pic(uint32_t v) { return Pic(65536, v); }
uint32_t at(const Pic &p, int x, int y) { return p[y * 256 + x]; }

// FNV-1a over the pixel words: pins a whole picture worked out separately from the rules.
uint32_t digest(const Pic &p)
{
    uint32_t h = 2166136261u;
    for (uint32_t v : p) h = (h ^ v) * 16777619u;
    return h;
}

// ---- The show's generator ---------------------------------------------------------------

// Every picture depends on the C library's sequence in detail: the show's own state must
// give exactly what srand and rand give, for the seeds the show makes (row numbers shifted
// by the clock, clocks shifted and ORed, sums that wrap) and at the ends of the range.
TEST(Generator, SameSequenceAsTheLibrarysRand)
{
    std::vector<unsigned> seeds = {0, 1, 2, 3, 12345, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (unsigned y = 0; y < 256; y++)
        for (int k = 0; k < 16; k++) seeds.push_back(y << k);
    for (unsigned t = 0; t < 500; t++) seeds.push_back(((0x7FFFFF00u + 997 * t) << 2) | 3);
    for (unsigned s : seeds) {
        srand(s);
        srnd(s);
        for (int i = 0; i < 300; i++)
            ASSERT_EQ(rnd(), rand()) << "seed " << s << " draw " << i;
    }
    // the state is the show's own: draws of the library's rand in between change nothing
    srand(77);
    std::vector<int> want(50);
    for (int &v : want) v = rand();
    srnd(77);
    for (int i = 0; i < 50; i++) {
        srand(i);
        rand();
        ASSERT_EQ(rnd(), want[i]) << i;
    }
}

// ---- Noise, square, stripes, blend ----------------------------------------------------

TEST(Brighten, SignedThreshold)
{
    struct Case { uint32_t in, out; };
    const Case cases[] = {
        {0x00F0F0F0, 0x00FFFFFF},  // above the threshold saturates
        {0x00EFEFEF, 0x00FFFFFF},  // at the threshold the add itself reaches white
        {0xFFFFFFFF, 0x0010100F},  // signed compare: the top bit counts as small
        {0x00EFEFF0, 0x00FFFFFF},  // the whole word is compared, not each channel
        {0x00000000, 0x00101010},
        {0x00E0FF10, 0x00F10F20},  // a channel past 0xEF carries into the next
        {0x80000000, 0x80101010},
    };
    for (const Case &c : cases) {
        Pic p = pic(c.in);
        L(p.data());
        EXPECT_EQ(p[12345], c.out) << std::hex << c.in;
    }
}

TEST(Brighten, FeedbackStartTurnsWhiteAfterSixteenCalls)
{
    Pic p = pic(0xFFFFFFFF);
    for (int i = 0; i < 15; i++)
        L(p.data());
    EXPECT_EQ(p[0], 0x00F0F0EFu);
    L(p.data());
    EXPECT_EQ(p[0], 0x00FFFFFFu);
}

TEST(CrossStamp, ArmsWrapAroundThePicture)
{
    const uint32_t c[3] = {1, 2, 3};
    Pic p = pic(0);
    C(p.data(), 0, c);
    EXPECT_EQ(p[0], 1u);
    EXPECT_EQ(p[1], 2u);
    EXPECT_EQ(p[65535], 2u);  // left of the first pixel is the last
    EXPECT_EQ(p[256], 3u);
    EXPECT_EQ(p[65280], 3u);  // above the top row is the bottom row
    int set = 0;
    for (uint32_t v : p) set += v != 0;
    EXPECT_EQ(set, 5);
}

TEST(Square, AtAngleZeroIsTheClosedOutlineFrom96To160)
{
    Pic p = pic(0xFFFFFF);
    G(p.data(), 32, 0.0);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            bool edge = (x >= 96 && x <= 160 && (y == 96 || y == 160)) ||
                        (y >= 96 && y <= 160 && (x == 96 || x == 160));
            // distance in pixels to the outline, inside or out
            int dist = x > 96 && x < 160 && y > 96 && y < 160
                ? std::min(std::min(x - 96, 160 - x), std::min(y - 96, 160 - y))
                : std::max(x < 96 ? 96 - x : x > 160 ? x - 160 : 0,
                           y < 96 ? 96 - y : y > 160 ? y - 160 : 0);
            uint32_t v = at(p, x, y);
            if (edge)
                EXPECT_LE(v, 0x202020u) << x << "," << y;
            else if (dist >= 2)
                ASSERT_EQ(v, 0xFFFFFFu) << x << "," << y;
            else
                EXPECT_TRUE(v == 0xFFFFFF || v == 0x202020 || v == 0x101010) << x << "," << y;
        }
    EXPECT_EQ(at(p, 160, 160), 0u);  // a corner stamp is drawn last in every step
}

// Turned, the y terms shear with sin th and every truncation goes toward zero, also where
// cos th is negative.
TEST(Square, TurnedOutlinesStampWhereTheFormulasPutThem)
{
    struct Case { int a; double th; uint32_t digest; };
    const Case cases[] = {
        {20, 0.7, 0xaa6689dc}, {40, 2.0, 0xfca9c982}, {73, 4.0, 0x7988d419}, {15, 5.5, 0x6139e6dc},
    };
    for (const Case &c : cases) {
        Pic p = pic(0xFFFFFF);
        G(p.data(), c.a, c.th);
        EXPECT_EQ(digest(p), c.digest) << c.a << " " << c.th;
    }
}

TEST(Noise, StarsAndDotsOverDarkGrey)
{
    T = 1000;
    Pic p = pic(0);
    E(p.data());
    const std::set<uint32_t> allowed = {0x30303030, 0xC0C0C0, 0xFFFFFF, 0x989898, 0xA0A0A0};
    int stars = 0, dots = 0;
    for (uint32_t v : p) {
        ASSERT_TRUE(allowed.count(v)) << std::hex << v;
        stars += v == 0xFFFFFF;
        dots += v == 0xC0C0C0;
    }
    EXPECT_NEAR(stars, 65536 / 64, 200);  // one pixel in 64 a star
    EXPECT_GT(dots, 65536 * 3 / 64 / 2);  // about three in 64 dots, less what arms cover
}

// Row y is seeded with y << ((T >> 4) & 15), so at T = 0 the rows are seeded 0, 1, 2 ...
TEST(Noise, RowsSeededFromTheirNumberAndTheClock)
{
    struct Case { int64_t t; uint32_t digest; };
    // past the ticks' 32-bit wrap the seeds take the same low bits of the clock
    for (const Case &c : {Case{0, 0x69dcab36}, Case{1234, 0x3016e412},
                          Case{(int64_t(1) << 32) + 1234, 0x3016e412}}) {
        T = c.t;
        Pic p = pic(0);
        E(p.data());
        EXPECT_EQ(digest(p), c.digest) << c.t;
    }
}

TEST(Noise, SixteenPatternsRepeatingEvery256ms)
{
    Pic a = pic(0), b = pic(0), c = pic(0);
    T = 4992; E(a.data());
    T = 4992 + 256; E(b.data());
    T = 4992 + 16; E(c.data());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    T = 5007; E(c.data());
    EXPECT_EQ(a, c);  // same 16 ms slot
}

TEST(Stripes, TwoPalettesAlternateFromCallToCall)
{
    struct Case { bool and_mode; uint32_t start, fill; uint32_t band0, odd, even, after; };
    const Case cases[] = {
        {true, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xAEAEAE, 0xDADADA, 0x8F8F8F},
        {true, 0x8F8F8F, 0xFFFFFF, 0x8F8F8F, 0xDEDEDE, 0xAAAAAA, 0xFFFFFF},
        {false, 0xFFFFFF, 0x000000, 0xFFFFFF, 0xAEAEAE, 0xDADADA, 0x8F8F8F},
        {false, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x515151, 0x252525, 0x8F8F8F},
        {true, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFF, 0xAEAEAE, 0xDADADA, 0x8F8F8F},  // AND clears the top byte
    };
    for (const Case &c : cases) {
        Pic p = pic(c.fill);
        uint32_t col = c.start;
        F(p.data(), col, c.and_mode);
        EXPECT_EQ(col, c.after);
        for (int y = 0; y < 256; y++) {
            int b = y / 2;
            uint32_t want = b == 0 ? c.band0 : b % 2 ? c.odd : c.even;
            ASSERT_EQ(at(p, 0, y), want) << y;
            ASSERT_EQ(at(p, 255, y), want) << y;
        }
    }
}

TEST(Blend, WeighsBlueChannelsIntoGrey)
{
    struct Case { uint32_t p, o; double k; uint32_t out; };
    const Case cases[] = {
        {0x123456, 0x0000FF, 1.0, 0x565656},   // k = 1: the picture's blue
        {0x123456, 0xABCDEF, 0.0, 0xEFEFEF},   // k = 0: the other picture's blue
        {0x123456, 0x0000FF, 0.5, 0xAAAAAA},   // 43 + 127.5 truncates to 170
        {0x0000FF, 0x000030, 0.999, 0xFEFEFE}, // just under 1 already loses the top step
    };
    for (const Case &c : cases) {
        Pic p = pic(c.p), o = pic(c.o);
        D(p.data(), o.data(), c.k);
        EXPECT_EQ(p[777], c.out) << c.k;
    }
}

// ---- Panels, row wave, roll, bars ----------------------------------------------------

TEST(Panel, FrameColumnsAndUntouchedMiddle)
{
    Pic p = pic(0x123456);
    J(p.data(), 0xB0B0B0);
    for (int y : {0, 100, 255})
        for (int x = 0; x < 256; x++) {
            uint32_t want = x < 12 ? 0x30303030 : x < 40 ? 0xD0D0D0D0 : x < 192 ? 0x123456
                          : x < 200 ? 0xD0D0D0D0 : 0xB0B0B0;
            ASSERT_EQ(at(p, x, y), want) << x;
        }
}

// A picture in which every pixel holds its own index, to follow where each one moves.
Pic indexed()
{
    Pic p(65536);
    for (int i = 0; i < 65536; i++) p[i] = i;
    return p;
}

TEST(Roll, MovesRowsUpAndKeepsEveryPixel)
{
    for (int n : {0, 1, 100, 255}) {
        Pic p = indexed();
        H(p.data(), n);
        for (int r = 0; r < 256; r++)
            for (int x = 0; x < 256; x += 51)
                ASSERT_EQ(at(p, x, (r - n) & 255), uint32_t(r * 256 + x)) << n << " row " << r;
    }
}

TEST(RowWave, EachRowIsRotatedRightByItsShift)
{
    const double P0[6] = {48, 18, 2, 4, 0.8, 10}, P1[6] = {22, 8, 1, 8, 1.2, 18};
    struct Case { const double *P; bool moving; int t; };
    const Case cases[] = {{P0, false, 1234}, {P1, false, 98765}, {P1, true, 40000}, {P0, true, 7}};
    for (const Case &c : cases) {
        T = c.t;
        rs = 0;
        Pic p = indexed();
        K(p.data(), c.P, c.moving);
        int limit = int(c.P[0]) + 63 + 3;  // largest amplitude plus the jitter
        int last = 0;
        for (int y = 0; y < 256; y++) {
            int s = (256 - int(at(p, 0, y) & 255)) & 255;  // column 0 came from column -s
            for (int x = 0; x < 256; x++)
                ASSERT_EQ(at(p, (x + s) & 255, y), uint32_t(y * 256 + x)) << y;
            EXPECT_TRUE(s <= limit || s >= 256 - limit) << s;
            last = s;
        }
        EXPECT_EQ(rs, last);  // the last row's shift seeds the next call
    }
}

// The first rows' shifts and the last one, from a row shift of 0: the amplitude ramps up
// row by row, and a small negative shift wraps to 255. Past 2^31 ms the moving wave's time
// (y + T) / 100 keeps counting (also for rows whose y + T crosses it), and past the ticks'
// 32-bit wrap it runs on while the seeds take the clock's low bits.
TEST(RowWave, ShiftsFollowTheSeededSine)
{
    const double P0[6] = {48, 18, 2, 4, 0.8, 10}, P1[6] = {22, 8, 1, 8, 1.2, 18};
    const int64_t t31 = int64_t(1) << 31, t32 = int64_t(1) << 32;
    struct Case { const double *P; bool moving; int64_t t; int first[8], last; };
    const Case cases[] = {
        {P0, false, 1234, {2, 6, 10, 14, 16, 20, 23, 27}, 19},
        {P1, false, 98765, {0, 0, 1, 2, 5, 5, 6, 8}, 17},
        {P1, true, 40000, {0, 255, 251, 252, 251, 254, 255, 254}, 251},
        {P0, true, 7, {2, 1, 0, 2, 1, 0, 2, 1}, 9},
        {P0, true, t31 - 100, {45, 254, 29, 44, 230, 238, 227, 29}, 208},
        {P1, true, t31 + 40000, {244, 21, 249, 251, 239, 14, 5, 15}, 232},
        {P1, true, t32 + 40000, {231, 252, 29, 17, 22, 29, 255, 9}, 230},
        {P1, false, t32 + 98765, {0, 0, 1, 2, 5, 5, 6, 8}, 17},
    };
    for (const Case &c : cases) {
        T = c.t;
        rs = 0;
        Pic p = indexed();
        K(p.data(), c.P, c.moving);
        for (int y = 0; y < 8; y++)
            EXPECT_EQ((256 - int(at(p, 0, y) & 255)) & 255, c.first[y]) << c.t << " row " << y;
        EXPECT_EQ(rs, c.last) << c.t;
    }
}

TEST(RowWave, LastShiftOfOneCallSeedsTheNext)
{
    const double P0[6] = {48, 18, 2, 4, 0.8, 10};
    T = 3210;
    rs = 0;
    Pic a = indexed(), b = indexed();
    K(a.data(), P0, false);
    int carried = rs;
    rs = 0;
    K(b.data(), P0, false);
    EXPECT_EQ(a, b);  // same clock, same starting shift: same picture
    rs = carried + 1;
    Pic c = indexed();
    K(c.data(), P0, false);
    EXPECT_NE(a, c);
}

TEST(Bars, BandRowsInBothModes)
{
    const uint32_t R = 0xFFAAAA, Gc = 0xAAFFAA, Bc = 0xAAAAFF, g = 0x555555;
    struct Case { int row, and_mode, first, second; uint32_t a, b, c; };
    const Case cases[] = {
        // OR bands brighten at `row`, the AND set sits at rows 0-5
        {10, 0, 10, 0, g | R, g | Gc, g | Bc},
        // AND bands tint at `row`, the second set at 2 row + 42
        {10, 1, 10, 62, g & R, g & Gc, g & Bc},
        {200, 1, 200, (400 + 42) & 255, g & R, g & Gc, g & Bc},
        {253, 1, 253, 36, g & R, g & Gc, g & Bc},  // wraps from the bottom to the top
    };
    for (const Case &c : cases) {
        Pic p = pic(g);
        I(p.data(), c.row, c.and_mode);
        const uint32_t band[3] = {c.a, c.b, c.c}, tint[3] = {g & R, g & Gc, g & Bc};
        for (int y = 0; y < 256; y++) {
            int k1 = ((y - c.first) & 255) / 2, k2 = ((y - c.second) & 255) / 2;
            uint32_t want = k1 < 3 ? band[k1] : k2 < 3 ? tint[k2] : g;
            ASSERT_EQ(at(p, 17, y), want) << c.row << " " << y;
        }
    }
}

TEST(Bars, AtRow256TheOrBandsMeetTheAndSet)
{
    Pic p = pic(0x000000);
    I(p.data(), 256, 0);
    EXPECT_EQ(at(p, 0, 0), 0xFFAAAAu);  // OR first, then tinted by the same colour
    EXPECT_EQ(at(p, 0, 3), 0xAAFFAAu);
    EXPECT_EQ(at(p, 0, 5), 0xAAAAFFu);
    EXPECT_EQ(at(p, 0, 6), 0u);
}

// ---- Pictures and zoom ----------------------------------------------------------------

TEST(Picture, ColourStepsDownAfterColumnZeroOfEachRow)
{
    struct Case { const uint32_t *bits; uint32_t step; int c, r; };
    const Case cases[] = {
        {credit, 0x000206, 14, 4}, {credit, 0x000206, 0, 15}, {credit, 0x000206, 31, 14},
        {sign, 0x060600, 2, 0}, {sign, 0x060600, 0, 17}, {sign, 0x060600, 7, 22},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.bits[c.r] >> c.c & 1) << c.c << "," << c.r;
        Pic p = pic(0x777777);
        A(p.data(), c.bits, c.step);
        uint32_t want = 0xFFFFFF - (c.c == 0 ? c.r : c.r + 1) * c.step;
        for (int y = 32 + 8 * c.r; y < 40 + 8 * c.r; y++)
            for (int x = 8 * c.c; x < 8 * c.c + 8; x++)
                ASSERT_EQ(at(p, x, y), want) << c.c << "," << c.r;
    }
}

TEST(Picture, CellsMapToBlocksAndTheRestIsBlack)
{
    for (const uint32_t *bits : {credit, sign}) {
        Pic p = pic(0x777777);
        A(p.data(), bits, 0x000206);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                bool on = y >= 32 && y < 224 && (bits[(y - 32) / 8] >> (x / 8) & 1);
                ASSERT_EQ(at(p, x, y) != 0, on) << x << "," << y;
            }
    }
    // the sign's letters stay in their three 8-column fields of rows 0-11
    for (int r = 0; r < 12; r++)
        EXPECT_EQ(sign[r] & ~(0xFFu << 2 | 0xFFu << 12 | 0xFFu << 22), 0u) << r;
    for (int r : {12, 13, 14, 15, 23})
        EXPECT_EQ(sign[r], 0u);
    for (int r : {0, 11})  // each outline closes at top and bottom
        for (int f : {2, 12, 22})
            EXPECT_NE(sign[r] >> f & 0xFF, 0u);
}

// Each letter of the sign is the one-cell ring, corners included, around a hollow whose
// strokes are two cells thick everywhere.
TEST(Picture, SignLettersAreOutlinesOfTwoCellStrokes)
{
    for (int f : {2, 12, 22}) {
        // the letter's 8x12 field with a clear border, 10x14
        auto set = [&](int x, int y) {
            return x >= 1 && x <= 8 && y >= 1 && y <= 12 && (sign[y - 1] >> (f + x - 1) & 1);
        };
        bool out[14][10] = {}, hollow[14][10] = {};
        std::vector<std::pair<int, int>> todo = {{0, 0}};
        out[0][0] = true;
        while (!todo.empty()) {  // what the outside reaches without crossing the ring
            auto [x, y] = todo.back();
            todo.pop_back();
            for (auto [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}})
                if (nx >= 0 && nx < 10 && ny >= 0 && ny < 14 && !out[ny][nx] && !set(nx, ny)) {
                    out[ny][nx] = true;
                    todo.push_back({nx, ny});
                }
        }
        for (int y = 0; y < 14; y++)
            for (int x = 0; x < 10; x++) hollow[y][x] = !out[y][x] && !set(x, y);
        for (int y = 1; y < 13; y++)
            for (int x = 1; x < 9; x++) {
                bool ring = false, thick = false;
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) ring |= hollow[y + dy][x + dx];
                for (int dy : {-1, 0})
                    for (int dx : {-1, 0})
                        thick |= hollow[y + dy][x + dx] && hollow[y + dy][x + dx + 1] &&
                                 hollow[y + dy + 1][x + dx] && hollow[y + dy + 1][x + dx + 1];
                if (hollow[y][x])
                    EXPECT_TRUE(thick) << "a one-cell stroke at " << f + x - 1 << "," << y - 1;
                else
                    EXPECT_EQ(set(x, y), ring) << "the ring at " << f + x - 1 << "," << y - 1;
            }
    }
}

// The hold of 1400 ms also where it straddles 2^31 ms and the ticks' 32-bit wrap.
TEST(ZoomSchedule, SpinsInToOneExactlyThenHoldsThenShrinks)
{
    for (int64_t t0 : {int64_t(1000), (int64_t(1) << 31) - 700, (int64_t(1) << 32) - 700}) {
        SCOPED_TRACE(t0);
        double z = 0.03125, ph = -31.0;
        int64_t gate = 0;
        int force = 0;
        T = t0;
        for (int i = 0; i < 123; i++) zoom_update(z, ph, gate, force);
        EXPECT_LT(z, 1.0);
        zoom_update(z, ph, gate, force);
        EXPECT_EQ(z, 1.0);  // after 124 frames, exactly
        EXPECT_EQ(ph, 0.0);
        zoom_update(z, ph, gate, force);
        EXPECT_EQ(z, 1.0625);
        EXPECT_EQ(gate, t0 + 1400);
        T = t0 + 1400;
        zoom_update(z, ph, gate, force);
        EXPECT_EQ(z, 1.0625);  // holds until the clock passes the gate
        T = t0 + 1401;
        for (int i = 0; i < 192; i++) zoom_update(z, ph, gate, force);
        EXPECT_EQ(z, 25.0625);
        EXPECT_EQ(force, 0);
        zoom_update(z, ph, gate, force);
        EXPECT_EQ(force, 1);
        EXPECT_EQ(z, 0.03125);
        EXPECT_EQ(ph, -31.0);
    }
}

TEST(Zoom, SmallestPictureShows10By11Pixels)
{
    Pic src = pic(0xFFFFFF), s = pic(0x123456);
    B(s.data(), src.data(), 25.0625, 0.0, true);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            bool in = x >= 122 && x <= 131 && y >= 122 && y <= 132;
            ASSERT_EQ(at(s, x, y), in ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

TEST(Zoom, TrueSizeIsOnePixelLeftWithOrWithoutShrink)
{
    Pic src = indexed();
    for (bool shrink : {false, true}) {
        Pic s = pic(0x123456);
        B(s.data(), src.data(), 1.0, 0.0, shrink);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++) {
                uint32_t want = x == 255 ? (shrink ? 0 : uint32_t(y * 256)) : uint32_t(y * 256 + x + 1);
                ASSERT_EQ(at(s, x, y), want) << shrink << " " << x << "," << y;
            }
    }
}

TEST(Zoom, SpinningInTheCentreStaysUnderTheCentre)
{
    // wherever the picture turns, the screen centre reads near the picture's centre
    Pic src = indexed();
    for (double z : {0.03125, 0.5, 0.9921875})
        for (double ph : {-31.0, -10.0, -0.25}) {
            Pic s = pic(0);
            B(s.data(), src.data(), z, ph, false);
            uint32_t v = at(s, 128, 128);
            int sx = v & 255, sy = v >> 8;
            EXPECT_LE(std::abs(sx - 128), 2) << z << " " << ph;
            EXPECT_LE(std::abs(sy - 128), 2) << z << " " << ph;
        }
}

// ---- The show end to end ------------------------------------------------------------
//
// At 100 frames per second every present is one recorded frame and frame f is drawn at
// T = 10 f, so the pacing never waits and the whole first pass is known frame by frame.

// First frame of each scene of the first pass, then of scene 0 again: the switch time
// starts at 3000 and grows by 6000 per switch, scene 1 stays 785 blend frames, the zoom
// scenes last 124 + 1 + 140 + 192 + 1 frames and leave by the force flag.
const int start[14] = {0, 302, 1087, 1502, 2102, 2702, 3302, 3902, 4502, 5102, 5702, 6160, 6618, 7502};
const int words[13] = {0x1, 0x6, 0x4, 0xC, 0xFC, 0xBC, 0x3C, 0x110, 0x830, 0x8F0, 0x600, 0x200, 0xF0};

// The show's frames computed from its operations, in the order a frame composes them.
struct Replay {
    Pic s = pic(0), fb = pic(0xFFFFFFFF), grey = pic(0), colour = pic(0), cred = pic(0),
        sgn = pic(0), scratch = pic(0);
    int n = 0, a = 32, da = 1, lo = 8, hi = 64, speed = 0, burst = 0, force = 0;
    int64_t gate = 0;
    double th = 0, z = 0.03125, ph = -31.0;
    uint32_t sc = 0xFFFFFF;
    uint8_t ro = 0, bc = 0;

    Replay()
    {
        J(grey.data(), 0xB0B0B0);
        J(colour.data(), 0xD080D0);
        for (int r = 0; r < 256; r++)
            for (int x = 40; x < 192; x++) {
                grey[r * 256 + x] = (r <= 176 ? 176 - r : r - 176) * 0x01010101u;
                colour[r * 256 + x] = r <= 128 ? 0xD080D0 - r * 0x100 : 0xD000D0 - (r - 128) * 0x010001;
            }
        A(cred.data(), credit, 0x000206);
        A(sgn.data(), sign, 0x060600);
        rs = 0;
    }

    void frame(int w)
    {
        static const double P0[6] = {48, 18, 2, 4, 0.8, 10}, P1[6] = {22, 8, 1, 8, 1.2, 18};
        uint32_t *p = s.data();
        if (w & 0x1) {
            E(p);
            return;
        }
        if (w & 0x4) {
            fb.swap(s);
            if (T > gate) {
                a += da;
                if (a <= lo || a >= hi) {
                    da = -da;
                    lo = (rnd() & 7) + 15;
                    hi = (rnd() & 31) + 42;
                }
                gate = T + 35;
            }
            p = s.data();
            L(p);
            G(p, a, th);
            fb = s;
            F(p, sc, w & 0x8);
            th += 1.0 / 64;
        }
        if (w & 0x10) {
            if (w & 0x100) s = colour;
            else if (w & 0x800) s = grey;
            else J(p, 0xB0B0B0);
            p = s.data();
            K(p, (w & 0x180) == 0x80 ? P1 : P0, w & 0x40);
            if (burst > 0) burst--;
            else if ((rnd() & 127) == 0) { speed = 31; burst = (rnd() & 7) + 8; }
            else speed = w & 0x100 ? 1 : 0;
            H(p, ro);
            ro = uint8_t(ro + speed);
            bc++;
            I(p, w & 0x20 ? 256 - ro : bc, w & 0x100 ? 1 : 0);
        }
        if (w & 0x200) {
            B(p, (w & 0x400 ? cred : sgn).data(), z, ph, z >= 1);
            F(p, sc, true);
            zoom_update(z, ph, gate, force);
        }
        if (w & 0x2) {
            E(scratch.data());
            n++;
            D(p, scratch.data(), std::fabs(std::sin(n / 100.0)));
        }
    }
};

// Frame f of a run against the replay's picture, naming the first pixel that differs.
void expect_frame(const Run &r, int f, const Pic &want)
{
    Pic got = frame(r, f);
    ASSERT_EQ(got.size(), 65536u) << f;
    int bad = -1;
    for (int i = 0; i < 65536 && bad < 0; i++)
        if (got[i] != (want[i] & 0xFFFFFF)) bad = i;
    EXPECT_EQ(bad, -1) << "frame " << f << " pixel (" << bad % 256 << ", " << bad / 256 << ") "
                       << std::hex << got[std::max(bad, 0)] << " not "
                       << (want[std::max(bad, 0)] & 0xFFFFFF);
}

// The whole first pass at 100 frames per second, recorded around every scene change and
// at a few frames inside, against the replay; one recording serves every check.
TEST(FirstPass, ScenesChangeAtTheirTimesFrameForFrame)
{
    // 0, 3.0, 10.9, 15, 21 ... 57 s by the clock, 61.6 and 66.2 s after the zooms, and the
    // list starts over when the switch time 75 s has passed
    const double secs[14] = {0, 3.0, 10.9, 15, 21, 27, 33, 39, 45, 51, 57, 61.6, 66.2, 75.0};
    for (int k = 0; k < 14; k++)
        EXPECT_NEAR(start[k] / 100.0, secs[k], 0.05) << k;

    std::vector<int> at = {0, 1, 150, 303, 700, 5703, 5826, 5900, 6284, 7000, 7509};
    for (int k = 1; k < 14; k++)
        at.insert(at.end(), {start[k] - 1, start[k]});
    std::string list;
    for (int f : at) list += (list.empty() ? "" : ",") + std::to_string(f);
    auto r = capture("ambrell", {"--fps", "100", "--seconds", "75.1", "--frames", list});
    ASSERT_EQ(r.status, 0) << r.log;
    ASSERT_EQ(r.frames, 7510);

    Replay show;
    for (int f = 0, k = 0; f < 7510; f++) {
        while (k < 13 && f >= start[k + 1]) k++;
        T = 10 * f;
        show.force = 0;
        show.frame(words[k % 13]);
        if (f == start[2] - 1) {
            EXPECT_EQ(show.n, 785);  // scene 1 leaves at blend count 785
        }
        // the zooms end by the force flag, before the clock's 63 and 69 s
        bool last_zoom_frame = f == start[11] - 1 || f == start[12] - 1;
        ASSERT_EQ(show.force, last_zoom_frame ? 1 : 0) << f;
        if (std::find(at.begin(), at.end(), f) == at.end())
            continue;
        expect_frame(r, f, show.s);
    }
}

// Started with the tick clock 1 s before 2^31 ms, or 1 s before the ticks wrap at 2^32,
// the show runs on across it, a new picture every 10 ms, and ends on its key. A clock
// that starts there is one the show has waited on that long without a frame: the pacing
// target (from 0) and the switch time (from 3000 ms) lie far behind, so the frames follow
// back to back, one per blank at 100 a second, scene 0 shows one frame and scene 1 runs
// on for its 785 blend frames.
TEST(Ambrell, RunsOnAcross2To31And2To32Milliseconds)
{
    const std::vector<int> at = {0, 1, 2, 97, 98, 99, 100, 101, 102, 103, 150, 199};
    std::string list;
    for (int f : at) list += (list.empty() ? "" : ",") + std::to_string(f);
    for (int64_t t0 : {(int64_t(1) << 31) - 1000, (int64_t(1) << 32) - 1000}) {
        SCOPED_TRACE(t0);
        auto r = capture("ambrell", {"--fps", "100", "--seconds", "3", "--start-ticks",
                                     std::to_string(t0), "--keys", "a@f200", "--until-exit",
                                     "--frames", list});
        ASSERT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.frames, 200);
        Replay show;
        for (int f = 0; f < 200; f++) {
            T = t0 + 10 * f;  // the ticks' low 32 bits seed the noise, as they read
            show.frame(f == 0 ? 0x1 : 0x6);
            if (std::find(at.begin(), at.end(), f) != at.end())
                expect_frame(r, f, show.s);
        }
    }
}

// The show reads one event a frame: the close request and the mouse are dropped, the
// first key press ends it in the frame it arrives.
TEST(Ambrell, OnlyAKeyEndsIt)
{
    // the key behind fifty motions is read fifty frames later
    expect_ends("ambrell", {"--seconds", "3"}, {{"close@f20,a@f90", 90}, {"motion*50@f10,escape@f20", 60}});
}

// On a 1000 Hz display a frame is presented every 10 ms: the noise of frame f is the one
// of T = 10 (f / 10), once the first frames have run back to back.
TEST(Ambrell, PacedToTenMillisecondsAFrame)
{
    auto r = capture("ambrell", {"--fps", "1000", "--frames", "39,40,49,50,159,160,999"});
    ASSERT_EQ(r.status, 0) << r.log;
    for (int f : {39, 40, 49, 50, 159, 160, 999}) {
        T = f / 10 * 10;
        Pic w = pic(0);
        E(w.data());
        for (uint32_t &v : w) v &= 0xFFFFFF;
        EXPECT_EQ(frame(r, f), w) << f;
    }
}

TEST(Ambrell, DisplayModeFailureExitsWithOneLine)
{
    expect_start_failures("ambrell", {{"SDL_VIDEODRIVER=none-such", 3, "ambrell: cannot set the 256x256 display mode: "}});
}

}  // namespace
