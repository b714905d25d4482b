// pellam tests: the font and labels, the credits, the court, the road and the maze,
// drawn into a 640x480 surface without a window.
#include "e2e.h"
#include "pellam.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const Uint32 DARK = 0x00001E, BLUE = 0x0000FF, WHITE = 0xFFFFFF, GREY = 0x999999;
const Uint32 MARK = 0x123456;  // painted before a draw, to see what the draw leaves alone

struct Screen : ::testing::Test {
    void SetUp() override
    {
        b = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->pitch, W * 4);
        V = static_cast<Uint32 *>(b->pixels);
        fill(MARK);
    }
    void TearDown() override { SDL_FreeSurface(b); }
    static void fill(Uint32 v)
    {
        for (int j = 0; j < W * H; j++)
            V[j] = v;
    }
    static Uint32 at(int x, int y) { return V[y * W + x]; }
    // Counts the pixels of colour v in the rectangle [x0, x1) x [y0, y1).
    static int count(Uint32 v, int x0, int y0, int x1, int y1)
    {
        int sum = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                sum += at(x, y) == v;
        return sum;
    }
};

// --- rectangle fill ---

TEST_F(Screen, FillTakesTopFirstAndLeftFourth)
{
    Q(5, 20, 3, 100, 0xABCDEF);
    EXPECT_EQ(count(0xABCDEF, 0, 0, W, H), 60);
    EXPECT_EQ(count(0xABCDEF, 100, 5, 120, 8), 60);
}

TEST_F(Screen, FillIsClippedToTheWindow)
{
    Q(-5, 20, 10, 630, 0xABCDEF);  // 10 of 20 columns and 5 of 10 rows inside
    EXPECT_EQ(count(0xABCDEF, 0, 0, W, H), 50);
    EXPECT_EQ(count(0xABCDEF, 630, 0, W, 5), 50);
}

// --- block font and labels ---

TEST_F(Screen, EachLetterHasItsNumberOfStrokeSquares)
{
    // Stroke squares (clear bits) per letter a..y of the block font.
    const int strokes[25] = {20, 23, 17, 25, 21, 23, 23, 29, 17, 15, 30, 18, 28,
                             22, 16, 23, 27, 23, 20, 18, 20, 18, 22, 21, 18};
    char abc[26];
    for (int g = 0; g < 25; g++)
        abc[g] = char('a' + g);
    for (int part = 0; part < 25; part += 8) {  // eight 80-pixel cells fit in the window
        fill(MARK);
        label(abc + part, part + 8 <= 25 ? 8 : 25 - part, 0);
        for (int g = part; g < part + 8 && g < 25; g++) {
            int x = 80 * (g - part);
            SCOPED_TRACE(abc[g]);
            EXPECT_EQ(count(BLUE, x, 0, x + 80, 150), 100 * strokes[g]);
            EXPECT_EQ(count(DARK, x, 0, x + 80, 150), 100 * (120 - strokes[g]));
        }
        EXPECT_EQ(count(MARK, 0, 150, W, H), W * (H - 150));  // nothing below the cells
    }
}

TEST_F(Screen, LetterRowsReadLeftToRightFromBitSeven)
{
    label("a", 1, 0);
    // Row 9 of "a" is 0x83: one background square, five of stroke, two of background.
    const Uint32 row9[8] = {DARK, BLUE, BLUE, BLUE, BLUE, BLUE, DARK, DARK};
    for (int q = 0; q < 8; q++)
        EXPECT_EQ(count(row9[q], 10 * q, 90, 10 * q + 10, 100), 100) << "square " << q;
    // The bars in row 0 of "h" (0xC3) are drawn like any other row.
    label("h", 1, 80);
    EXPECT_EQ(count(BLUE, 100, 0, 140, 10), 400);
    EXPECT_EQ(count(DARK, 80, 0, 100, 10), 200);
}

TEST_F(Screen, UnderscoreIsAGapAndTheLabelCoversOnlyItsCells)
{
    label("bino_t", 6, 0);
    EXPECT_EQ(count(MARK, 320, 0, 400, 150), 80 * 150);  // the gap keeps what was there
    for (int cell : {0, 1, 2, 3, 5})
        EXPECT_EQ(count(MARK, 80 * cell, 0, 80 * cell + 80, 150), 0) << "cell " << cell;
    EXPECT_EQ(count(MARK, 480, 0, W, 150), 160 * 150);  // nothing right of "t"
    EXPECT_EQ(count(BLUE, 400, 0, 480, 150), 100 * 18);  // "t" sits after the gap
}

TEST_F(Screen, CharactersWithoutALetterAreBlankCells)
{
    label("/ -4z", 5, 0);
    EXPECT_EQ(count(DARK, 0, 0, 400, 150), 400 * 150);
    EXPECT_EQ(count(MARK, 400, 0, W, 150), 240 * 150);
}

// --- credit scroller ---

TEST_F(Screen, AllOfTheCreditTextIsDrawn)
{
    ASSERT_EQ(strlen(st), 164u);
    scroll_start(50000);
    EXPECT_TRUE(scroll(50000 + 4 * (640 + 163 * 80)));  // the last cell at column 0
    EXPECT_EQ(mx, -163 * 80);
    EXPECT_EQ(count(BLUE, 0, 0, 80, 150), 100 * 21);  // its "e"
    EXPECT_EQ(count(0, 80, 0, W, H), (W - 80) * H);   // and nothing after it
}

TEST_F(Screen, CreditsEnterAtTheRightEdgeOverBlack)
{
    scroll_start(50000);
    EXPECT_EQ(px, 164);
    EXPECT_TRUE(scroll(50000));
    EXPECT_EQ(mx, 640);
    EXPECT_EQ(count(0, 0, 0, W, H), W * H);  // the first cell is still just outside
    EXPECT_TRUE(scroll(50040));  // 10 pixels in: the left square column of "s", all background
    EXPECT_EQ(mx, 630);
    EXPECT_EQ(count(DARK, 630, 0, W, 150), 10 * 150);
    EXPECT_TRUE(scroll(50080));  // 20 pixels in: its second column has four stroke squares
    EXPECT_EQ(mx, 620);
    EXPECT_EQ(count(DARK, 620, 0, 630, 150), 10 * 150);
    EXPECT_EQ(count(BLUE, 630, 0, W, 150), 4 * 100);
    EXPECT_EQ(count(0, 0, 150, W, H) + count(0, 0, 0, 620, 150), W * H - 20 * 150);
}

struct ScrollCase { Uint32 now; int offset; bool on; };
const ScrollCase scroll_rule[] = {
    {50004, 639, true},
    {131360, -19700, true},   // exactly -19700 is still shown
    {131363, -19700, true},   // -19700.75 truncates toward zero
    {131364, -19701, false},  // the first offset below the limit ends the credits
    {131500, -19735, false},
};

TEST_F(Screen, CreditsEndOnceTheOffsetDropsBelowMinus19700)
{
    for (const ScrollCase &e : scroll_rule) {
        scroll_start(50000);
        fill(MARK);
        EXPECT_EQ(scroll(e.now), e.on) << e.now;
        EXPECT_EQ(mx, e.offset) << e.now;
        EXPECT_EQ(count(0, 0, 150, W, H), W * (H - 150)) << e.now;  // cleared every frame
    }
}

// --- bat-and-ball court ---

struct Court : Screen {
    void SetUp() override
    {
        Screen::SetUp();
        my = 99;  // the ball's starting row and velocity are the show's initial values
        ix = 10;
        iy = 10;
        court_start();
    }
    // The ball's left and top edges in the picture, from its white pixels between the bats.
    static bool ball(int *x, int *y)
    {
        for (int yy = 0; yy < H; yy++)
            for (int xx = 60; xx < 580; xx++)
                if (at(xx, yy) == WHITE) {
                    *x = xx;
                    *y = yy;
                    return true;
                }
        return false;
    }
};

TEST_F(Court, EndsWhenTheLeftBatPasses329After310Frames)
{
    int shown = 0;
    while (court())
        shown++;
    EXPECT_EQ(shown, 309);  // the 310th frame ends the stage unseen
    EXPECT_EQ(px, 330);
    EXPECT_EQ(py, 40);
}

TEST_F(Court, BatsSlideOneRowAFrameAndPassAt185)
{
    for (int f = 0; f < 309; f++) {
        ASSERT_TRUE(court());
        int left = 20 + f, right = 350 - f;
        ASSERT_EQ(count(WHITE, 10, left, 60, left + 150), 50 * 150) << f;
        int bottom = std::min(right + 150, H);  // clipped at the bottom edge at first
        ASSERT_EQ(count(WHITE, 580, right, 630, bottom), 50 * (bottom - right)) << f;
        ASSERT_EQ(count(WHITE, 0, 0, 10, H) + count(WHITE, 630, 0, W, H), 0) << f;
        if (f == 165) {
            EXPECT_EQ(left, right);  // they meet at row 185
        }
    }
}

TEST_F(Court, BallBouncesAtItsFixedLimits)
{
    // Columns 589 and 59, rows 479 and -1 are where it turns, drawn there once each.
    int xs[310], ys[310];
    for (int f = 0; f < 309; f++) {
        xs[f] = mx;
        ys[f] = my;
        ASSERT_TRUE(court());
    }
    EXPECT_EQ(xs[0], 99);
    EXPECT_EQ(ys[0], 99);
    EXPECT_EQ(xs[49], 589);
    EXPECT_EQ(xs[50], 579);
    EXPECT_EQ(ys[38], 479);
    EXPECT_EQ(ys[39], 469);
    EXPECT_EQ(xs[102], 59);
    EXPECT_EQ(xs[103], 69);
    EXPECT_EQ(ys[86], -1);
    EXPECT_EQ(ys[87], 9);
    for (int f = 0; f < 309; f++) {
        ASSERT_TRUE(59 <= xs[f] && xs[f] <= 589) << f;
        ASSERT_TRUE(-1 <= ys[f] && ys[f] <= 479) << f;
    }
}

TEST_F(Court, BallIsATenPixelSquareClippedAtTheEdge)
{
    int x = 0, y = 0;
    court();
    ASSERT_TRUE(ball(&x, &y));
    EXPECT_EQ(x, 99);
    EXPECT_EQ(y, 99);
    EXPECT_EQ(count(WHITE, 60, 0, 580, H), 100);
    for (int f = 1; f <= 38; f++)
        court();  // drawn at row 479: one row inside the window
    EXPECT_EQ(count(WHITE, 60, 0, 580, H), 10);
    EXPECT_EQ(count(WHITE, 479, 479, 489, 480), 10);
}

// --- road ---

TEST_F(Screen, SkyAndGroundRamps)
{
    road(0, 0);
    EXPECT_EQ(at(0, 0) & 0xFFFFFF, 0x010000u);
    EXPECT_EQ(at(0, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(at(639, 239) & 0xFFFFFF, 0x001100u);
    EXPECT_EQ(at(0, 240) & 0xFFFFFF, 0x050400u);
    EXPECT_EQ(at(639, 479) & 0xFFFFFF, 0xF4F300u);
}

// The road's run of road-coloured pixels on row y.
static void road_run(int y, int *left, int *right)
{
    *left = *right = -1;
    for (int x = 0; x < W; x++)
        if (V[y * W + x] == GREY || V[y * W + x] == WHITE) {
            if (*left < 0)
                *left = x;
            *right = x + 1;
        }
}

struct RoadRow { Uint32 ms; int y, left, right; };
const RoadRow road_rows[] = {  // edges from sin((ms*1000*k + 70*y) / 5000), worked out by hand
    {25000, 240, 315, 335}, {25000, 300, 214, 354}, {25000, 400, 80, 420}, {25000, 479, 35, 533},
    {27777, 240, 277, 297}, {27777, 300, 257, 397}, {27777, 400, 175, 515}, {27777, 479, 53, 551},
    {31999, 241, 336, 358}, {31999, 479, 8, 506},
};

TEST_F(Screen, RoadEdgesFollowTheBend)
{
    for (const RoadRow &e : road_rows) {
        road(e.ms, e.ms);
        int left, right;
        road_run(e.y, &left, &right);
        EXPECT_EQ(left, e.left) << e.ms << " row " << e.y;
        EXPECT_EQ(right, e.right) << e.ms << " row " << e.y;
    }
}

TEST_F(Screen, RoadStaysInsideColumns1To599)
{
    // Over more than a whole period of the bend (about 1.8 s), every row in the window.
    for (Uint32 ms = 25000; ms < 27000; ms += 3) {
        road(ms, ms);
        int left, right;
        for (int y = 240; y < H; y++) {
            road_run(y, &left, &right);
            ASSERT_GE(left, 1) << ms << " row " << y;
            ASSERT_LE(right, 599) << ms << " row " << y;
            ASSERT_EQ(right - left, 20 + (y - 240) * 2) << ms << " row " << y;
        }
    }
}

TEST_F(Screen, CentreLineDashesAre16RowsAndMoveDownEvery10ms)
{
    road(26000, 26000);
    int c0 = c;
    EXPECT_EQ(c0, (800000 - 26000) / 10);
    std::vector<bool> dash(H);
    for (int y = 240; y < H; y++) {
        int left, right;
        road_run(y, &left, &right);
        int mid = (left + right) / 2;
        dash[y] = count(WHITE, 0, y, W, y + 1) > 0;
        ASSERT_EQ(count(WHITE, 0, y, W, y + 1), dash[y] ? 11 : 0) << y;
        if (dash[y]) {
            ASSERT_EQ(count(WHITE, mid, y, mid + 11, y + 1), 11) << y;
        }
        ASSERT_EQ(dash[y], ((c0 + y) & 16) != 0) << y;
    }
    road(26000, 26010);  // the bend stays, the dashes move one row down
    for (int y = 241; y < H; y++)
        ASSERT_EQ(count(WHITE, 0, y, W, y + 1) > 0, bool(dash[y - 1])) << y;
}

// --- maze ---

const Uint32 CEILING = 0x009900, FLOOR = 0x000063;

// The rows [top, bottom] of column i that are neither ceiling nor floor.
static void slice(int i, int *top, int *bottom)
{
    int y = 0;
    while (y < H && V[y * W + i] == CEILING)
        y++;
    *top = y;
    y = H - 1;
    while (y >= 0 && V[y * W + i] == FLOOR)
        y--;
    *bottom = y;
}

static bool wall_colour(Uint32 v)
{
    return v == 0x0000FF || v == 0x000FE0 || v == 0x00FF00 || v == 0xFF0000;
}

TEST_F(Screen, MazeCentreColumnsSeeBothPillarsFromTheSouth)
{
    h[0] = -180;  // camera at orbit angle 0, (256, 406), looking at the middle
    maze(0);
    EXPECT_EQ(px, 256);
    EXPECT_EQ(py, 406);
    EXPECT_FLOAT_EQ(h[0], -180);
    int top, bottom;
    slice(320, &top, &bottom);  // the green pillar, 151 units away: 6000/151 = 39.7
    EXPECT_EQ(at(320, 240), 0x00FF00u);
    EXPECT_EQ(top, 200);
    EXPECT_EQ(bottom, 279);
    slice(319, &top, &bottom);  // the red one, whose near face is 87 units away
    EXPECT_EQ(at(319, 240), 0xFF0000u);
    EXPECT_EQ(top, 171);
    EXPECT_EQ(bottom, 308);
}

TEST_F(Screen, MazeCorrectionAngleIsWholeDegrees)
{
    // i*90/640 - 45 is whole-number arithmetic: column 1 is corrected as if it were
    // 45 degrees off centre (with 44.86 its slice would be one row shorter at each end).
    h[0] = -180;
    maze(0);
    struct { int i, top, bottom; Uint32 colour; } cases[] = {
        {1, 208, 271, 0x0000FF}, {37, 213, 266, 0x000FE0}, {53, 215, 264, 0x000FE0}};
    for (const auto &e : cases) {
        int top, bottom;
        slice(e.i, &top, &bottom);
        EXPECT_EQ(top, e.top) << "column " << e.i;
        EXPECT_EQ(bottom, e.bottom) << "column " << e.i;
        EXPECT_EQ(at(e.i, 240), e.colour) << "column " << e.i;
    }
}

TEST_F(Screen, MazeSlicesStayInsideTheWindowAllRoundTheOrbit)
{
    // Heading one degree behind the camera, as the show runs it, for every orbit angle
    // up to the stage's deadline: slices stay within 110 rows of the middle.
    for (Uint32 a = 0; a <= 2500; a++) {
        h[0] = float(a) - 181;
        maze(a * 20);
        ASSERT_FLOAT_EQ(h[0], float(a) - 180);
        for (int i = 0; i < W; i++) {
            int top, bottom;
            slice(i, &top, &bottom);
            ASSERT_TRUE(wall_colour(at(i, 240))) << a << " column " << i;
            ASSERT_GE(top, 240 - 110) << a << " column " << i;
            ASSERT_LE(bottom, 240 + 110) << a << " column " << i;
            ASSERT_TRUE(wall_colour(at(i, top)) && wall_colour(at(i, bottom)));
        }
    }
}

TEST_F(Screen, MazeSlicesStayInsideTheWindowForAnyHeading)
{
    // The first frame of the stage keeps the heading it was given, wherever the camera is.
    for (Uint32 a = 0; a <= 2500; a += 50)
        for (int heading = 0; heading < 360; heading += 15) {
            h[0] = float(heading);
            maze(a * 20);
            for (int i = 0; i < W; i++) {
                int top, bottom;
                slice(i, &top, &bottom);
                ASSERT_GE(top, 30) << a << " heading " << heading << " column " << i;
                ASSERT_LE(bottom, H - 31) << a << " heading " << heading << " column " << i;
            }
        }
}

// --- the whole show, run under the capture tool ---

// What one recorded frame should show: the stage ("pong", "vroom", "doom", "" for the
// credits, or a title word) and the frame that stage began in.
struct Seen {
    int frame;
    const char *stage;
    int first;
};

// Each case is one recording; the expected pictures are drawn with the stage functions
// into the test's surface, at the virtual clock of the frame they are compared with.
struct Show : Screen {
    int fps = 60;
    Uint32 ms(int frame) const { return Uint32(Sint64(frame) * 1000 / fps); }

    // Records the show with the given options, writing the frames that seen checks.
    static ::Run record(std::vector<std::string> args, const std::vector<Seen> &seen)
    {
        std::string list;
        for (const Seen &e : seen)
            list += (list.empty() ? "" : ",") + std::to_string(e.frame);
        args.insert(args.end(), {"--frames", list});
        ::Run r = capture("pellam", args);
        EXPECT_EQ(r.status, 0) << r.log;
        return r;
    }
    // Whether frame f of r is exactly the picture in V (the top byte is not shown).
    static ::testing::AssertionResult shows(const ::Run &r, int f)
    {
        int w = 0, hh = 0;
        std::vector<uint32_t> got = frame(r, f, &w, &hh);
        if (got.empty())
            return ::testing::AssertionFailure() << "frame " << f << " was not written";
        if (w != W || hh != H)
            return ::testing::AssertionFailure() << "frame " << f << " is " << w << "x" << hh;
        int bad = 0, first = -1;
        for (int j = 0; j < W * H; j++)
            if ((got[j] ^ V[j]) & 0xFFFFFF) {
                bad++;
                if (first < 0)
                    first = j;
            }
        if (bad == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "frame " << f << ": " << bad << " pixels differ, first at (" << first % W << ", "
               << first / W << "): " << std::hex << (got[first] & 0xFFFFFF) << " instead of "
               << (V[first] & 0xFFFFFF);
    }
    // Draws what e should show, replaying its stage from the stage's first frame.
    void draw(const Seen &e)
    {
        std::string stage = e.stage;
        if (stage == "pong") {
            my = 99;  // the ball's start and velocity are the show's initial values
            ix = 10;
            iy = 10;
            court_start();
            for (int f = e.first; f <= e.frame; f++)
                court();
        } else if (stage == "vroom") {
            road(ms(e.frame), ms(e.frame));
        } else if (stage == "doom") {
            h[0] = 45;  // the first frame keeps the starting heading
            for (int f = e.first; f <= e.frame; f++)
                maze(ms(f));
        } else if (stage.empty()) {
            scroll_start(ms(e.first));
            scroll(ms(e.frame));
            return;  // the credits have no label
        } else {
            fill(0);
        }
        label(e.stage, int(stage.size()), 0);
    }
    void check(const ::Run &r, const std::vector<Seen> &seen)
    {
        for (const Seen &e : seen) {
            draw(e);
            EXPECT_TRUE(shows(r, e.frame)) << "\"" << e.stage << "\" from frame " << e.first;
        }
    }
};

TEST_F(Show, StagesFollowTheirDeadlinesWithoutKeys)
{
    // At 10 frames a second frame f is drawn at 100*f ms, so each title word has 20 frames,
    // and the court, at this rate, is ended by its deadline before the bats meet.
    fps = 10;
    const std::vector<Seen> seen = {
        {0, "quorbel", 0}, {19, "quorbel", 0}, {20, "of", 20}, {39, "of", 20}, {40, "mantu", 40},
        {60, "sork", 60}, {80, "in", 80}, {100, "bino_t", 100}, {119, "bino_t", 100},
        {120, "pong", 120}, {249, "pong", 120}, {250, "vroom", 250}, {319, "vroom", 250},
        {320, "doom", 320}, {321, "doom", 320}, {499, "doom", 320},
        {500, "", 500}, {501, "", 500}, {560, "", 500}, {1306, "", 500}};
    ::Run r = record({"--fps", "10", "--seconds", "135", "--until-exit"}, seen);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.frames, 1307);  // 130661 ms ends the credits before frame 1307 is drawn
    check(r, seen);
}

TEST_F(Show, KeysEndStagesEarlyAndTheNextOnesGainTheirTime)
{
    // A key in frame N ends the stage before N is drawn, so frame N is the next stage's.
    // "in" gets no key: it began 80 frames early and still runs to 10000 ms (frame 600).
    const std::vector<Seen> seen = {
        {59, "quorbel", 0}, {60, "of", 60}, {149, "of", 60}, {150, "mantu", 150},
        {299, "mantu", 150}, {300, "sork", 300}, {399, "sork", 300}, {400, "in", 400},
        {599, "in", 400}, {600, "bino_t", 600}, {649, "bino_t", 600},
        {650, "pong", 650}, {699, "pong", 650}, {700, "vroom", 700}, {799, "vroom", 700},
        {800, "doom", 800}, {801, "doom", 800}, {899, "doom", 800},
        {900, "", 900}, {950, "", 900}};  // the credits start from the clock of their first frame
    ::Run r = record({"--seconds", "20", "--until-exit", "--keys",
                      "space@f60,a@f150,b@f300,c@f400,d@f650,e@f700,f@f800,g@f900,h@f1000"},
                     seen);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.frames, 1000);  // the key in frame 1000 ends the show before it is drawn
    check(r, seen);
}

TEST_F(Show, CourtEndsByItsBatsAndCloseAndMotionOnlyCostFrames)
{
    // Six keys skip the titles; the court then shows its 309 pictures, undisturbed by a
    // close request. The burst of 50 motion events ahead of the key in frame 320 delays
    // its effect by 50 frames.
    const std::vector<Seen> seen = {
        {4, "bino_t", 4}, {5, "pong", 5}, {100, "pong", 5}, {101, "pong", 5}, {313, "pong", 5},
        {314, "vroom", 314}, {369, "vroom", 314}, {370, "doom", 370}, {400, "", 400}};
    ::Run r = record({"--seconds", "10", "--until-exit", "--keys",
                      "1@f0,2@f1,3@f2,4@f3,5@f4,6@f5,close@f100,motion*50@f320,7@f320,8@f400,9@f410"},
                     seen);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.frames, 410);
    check(r, seen);
}

TEST_F(Show, TenKeysSkipTheWholeShow)
{
    // Each key ends a stage; its release is taken by the next stage's first frame.
    const std::vector<Seen> seen = {{0, "of", 0},   {1, "mantu", 1}, {2, "sork", 2},
                                    {3, "in", 3},   {4, "bino_t", 4}, {5, "pong", 5},
                                    {6, "vroom", 6}, {7, "doom", 7},  {8, "", 8}};
    ::Run r = record({"--seconds", "5", "--until-exit", "--keys",
                      "a@f0,a@f0,a@f0,a@f0,a@f0,a@f0,a@f0,a@f0,a@f0,a@f0"},
                     seen);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.frames, 9);
    check(r, seen);
}

TEST_F(Show, CloseRequestsAloneDoNotEndIt)
{
    const std::vector<Seen> seen = {{13, "quorbel", 0}, {59, "quorbel", 0}};
    ::Run r = record({"--seconds", "1", "--keys", "close@f10,close@f11,close@f12"}, seen);
    EXPECT_EQ(r.exit_status, -1);  // still running when the recording ended
    EXPECT_EQ(r.frames, 60);
    check(r, seen);
    EXPECT_EQ(text(r, "stderr.txt"), "");
}

TEST(Pellam, DisplayModeThatCannotBeSetExitsWithStatus3)
{
    expect_start_failures("pellam", {{"SDL_VIDEODRIVER=none-such", 3, "pellam: cannot set the 640x480 display mode: "}});
}

}  // namespace
