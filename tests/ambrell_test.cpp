// ambrell: the pixel operations against the numbers they are built on, and the show end to end.
#include "ambrell.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using Pic = std::vector<uint32_t>;
Pic pic(uint32_t v) { return Pic(65536, v); }
uint32_t at(const Pic &p, int x, int y) { return p[y * 256 + x]; }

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

TEST(ZoomSchedule, SpinsInToOneExactlyThenHoldsThenShrinks)
{
    double z = 0.03125, ph = -31.0;
    int gate = 0, force = 0;
    T = 1000;
    for (int i = 0; i < 123; i++) zoom_update(z, ph, gate, force);
    EXPECT_LT(z, 1.0);
    zoom_update(z, ph, gate, force);
    EXPECT_EQ(z, 1.0);  // after 124 frames, exactly
    EXPECT_EQ(ph, 0.0);
    zoom_update(z, ph, gate, force);
    EXPECT_EQ(z, 1.0625);
    EXPECT_EQ(gate, 2400);
    T = 2400;
    zoom_update(z, ph, gate, force);
    EXPECT_EQ(z, 1.0625);  // holds until the clock passes the gate
    T = 2401;
    for (int i = 0; i < 192; i++) zoom_update(z, ph, gate, force);
    EXPECT_EQ(z, 25.0625);
    EXPECT_EQ(force, 0);
    zoom_update(z, ph, gate, force);
    EXPECT_EQ(force, 1);
    EXPECT_EQ(z, 0.03125);
    EXPECT_EQ(ph, -31.0);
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

}  // namespace
