// ambrell: the two one-bit pictures, the rotating zoom over them and its schedule.
#include "ambrell.h"
#include <cmath>
#include <cstring>

// One cell row as a word: the first character is column 0, the lowest bit.
static constexpr uint32_t row(const char *s)
{
    uint32_t w = 0;
    for (int c = 0; c < 32; c++)
        if (s[c] == 'X')
            w |= 1u << c;
    return w;
}

const uint32_t credit[24] = {
    row("................................"), row("................................"),
    row("................................"), row("................................"),
    row("..............X......X.........."), row("..............X..XX..X.........."),
    row("...XX..XX...XXX.X.X..XXX..X..X.."), row("..X...X..X.X..X.XX...X..X.X..X.."),
    row("..X...X..X.X..X.X....X..X..XX..."), row("...XX..XX...XX...XX..XXX....X..."),
    row("...........................X...."), row("................................"),
    row("...X......X..............X......"), row("...X......X..........XX..X......"),
    row(".XXX..XX..XXX..X..X.X.X.XXX..XXX"), row("X..X.X..X.X..X.X..X.XX...X..X..X"),
    row("X..X.X..X.X..X..XX..X....X..X..X"), row(".XX...XX..XXX....X...XX...X..XXX"),
    row("................X..............."), row("................................"),
    row("................................"), row("................................"),
    row("................................"), row("................................"),
};

// The letters of the sign are 8x12 cells each, drawn as the one-cell outline (corners
// included) of capitals whose strokes are two cells thick; the arms of the V step inwards.
const uint32_t sign[24] = {
    row("..XXXXXXXX..XXXXXXXX..XXXXXXXX.."), row("..X......X..X......X..X..XX..X.."),
    row("..X......X..X......X..X..XX..X.."), row("..XXX..XXX..X..XXXXX..X..XX..X.."),
    row("....X..X....X..XXXX...XX....XX.."), row("....X..X....X.....X....X....X..."),
    row("....X..X....X.....X....X....X..."), row("....X..X....X..XXXX....XX..XX..."),
    row("....X..X....X..XXXXX....X..X...."), row("....X..X....X......X....X..X...."),
    row("....X..X....X......X....X..X...."), row("....XXXX....XXXXXXXX....XXXX...."),
    row("................................"), row("................................"),
    row("................................"), row("................................"),
    row("..............................X."), row("X.X.XX.XX..X.X.XX..XX..XX.XX..XX"),
    row("XX.X.X.X.X.XX.X.X.XX..X.X.X.X.X."), row("X..XX..X.X.X..XX....X.XX..X.X.X."),
    row("X...XX.XX..X...XX.XX...XX.X.X..X"), row(".......X........................"),
    row(".......X........................"), row("................................"),
};

// Cell (c, r) is the 8x8 block at (8c, 32 + 8r); the colour steps down after column 0 of
// each row, so column 0 is one step brighter than the rest of its row.
void A(uint32_t *p, const uint32_t b[24], uint32_t step)
{
    memset(p, 0, 65536 * 4);
    uint32_t colour = 0x00FFFFFF;
    for (int i = 0; i < 768; i++) {
        int r = i / 32, c = i % 32;
        if (b[r] >> c & 1)
            for (int y = 32 + 8 * r; y < 40 + 8 * r; y++)
                for (int x = 8 * c; x < 8 * c + 8; x++)
                    p[y * 256 + x] = colour;
        if (c == 0)
            colour -= step;
    }
}

// Walks the picture in steps of (dx, dy) per column and (-dy, dx) per row. Without shrink
// the picture repeats; with it, all beyond its right or bottom edge is black.
void B(uint32_t *s, const uint32_t *p, double z, double ph, bool shrink)
{
    double dx = z * std::cos(ph), dy = z * std::sin(ph);
    double u = 0, v = 0;
    int so = 0, to = 0;  // source and target offsets
    if (!shrink) {
        u = (1 - dx + dy) * 128;
        v = (1 - dx - dy) * 128;
    } else if (z > 1) {
        to = int(128 - 128 / z);
    } else {
        so = int(128 - 128 * z);
    }
    for (int y = 0; y < 256; y++) {
        double ru = u, rv = v;
        for (int x = 0; x < 256; x++) {
            u += dx;
            v += dy;
            uint32_t &t = s[((to + y) & 255) * 256 + ((to + x) & 255)];
            if (shrink && (u >= 256 || v >= 256))
                t = 0;
            else
                t = p[((int(v) + so) & 255) * 256 + ((int(u) + so) & 255)];
        }
        u = ru - dy;
        v = rv + dx;
    }
}

// Spins in over 124 frames to z = 1, holds at 1.0625 for 1400 ms, shrinks by 0.125 per
// frame, and asks for the next scene once z has passed 25. All steps are exact in binary.
void zoom_update(double &z, double &ph, int64_t &gate, int &force)
{
    if (z == 1) {
        gate = T + 1400;
        z += 0.0625;
    }
    if (z < 1) {
        ph += 0.25;
        z += 0.0078125;
    } else if (z > 25) {
        force = 1;
        z = 0.03125;
        ph = -31.0;
    } else if (T > gate) {
        z += 0.125;
    }
}
