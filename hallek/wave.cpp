// hallek's painters: the interference table, the drifting wave frame and the loading picture.
#include "wave.h"
#include <cmath>

int w = 400, h = 300;
int d = 0;
float l = 0.009f;
float R = 0.1f;
float D = 0.04f;
float pi2 = 6.283185f;
float pia = 0.001570793f;
float A[1000];
uint32_t *v;
int p;
int x, y;

#define X 1,
#define _ 0,
// "- lera vellatre -": a dash, thirteen 5-wide cells a blank column apart, a dash.
const int M[5][87] = {
    {_ _ _ _ _ X _ _ _ _ _ X X X X X _ X X X X X _ X X X X X _ _ _ _ _ _ _ X _ _ _ X _ X X X X X _ X _ _ _ _ _ X _ _ _ _ _ X X X X X _ X X X X X _ X X X X X _ X X X X X _ _ _ _ _},
    {_ _ _ _ _ X _ _ _ _ _ X _ _ _ X _ X _ _ _ X _ _ _ _ _ X _ _ _ _ _ _ _ X _ _ _ X _ X _ _ _ X _ X _ _ _ _ _ X _ _ _ _ _ _ _ _ _ X _ _ _ X _ _ _ X _ _ _ X _ X _ _ _ X _ _ _ _ _},
    {X X X _ _ X _ _ _ _ _ X X X X X _ X X X X _ _ X X X X X _ _ _ _ _ _ _ X _ _ _ X _ X X X X X _ X _ _ _ _ _ X _ _ _ _ _ X X X X X _ _ _ X _ _ _ X X X X _ _ X X X X X _ _ X X X},
    {_ _ _ _ _ X _ _ _ _ _ X _ _ _ _ _ X _ _ _ X _ X _ _ _ X _ _ _ _ _ _ _ X _ _ _ X _ X _ _ _ _ _ X _ _ _ _ _ X _ _ _ _ _ X _ _ _ X _ _ _ X _ _ _ X _ _ _ X _ X _ _ _ _ _ _ _ _ _},
    {_ _ _ _ _ X X X X X _ X X X X X _ X _ _ _ X _ X X X X X _ _ _ _ _ _ _ X X X X _ _ X X X X X _ X X X X X _ X X X X X _ X X X X X _ _ _ X _ _ _ X _ _ _ X _ X X X X X _ _ _ _ _},
};
#undef X
#undef _

void init()
{
    for (int i = 0; i < 1000; i++) {
        float Px = R * std::cos(double(i * pia));
        float Py = R * std::sin(double(i * pia));
        float m = Px - D, n = Px + D;
        float dd = std::sqrt(double(m * m + Py * Py)) - std::sqrt(double(n * n + Py * Py));
        A[i] = std::cos(double(pi2 * dd / l)) + 1;
    }
}

// Beyond a quarter turn (k >= 1000, up to 2000 at the antipode) the red index reads
// the table mirrored about its end, k -> 2000 - k: the table is a quarter arc and
// 1 + cos(2 pi delta / lambda) is symmetric about the quarter turn, so the pattern goes on
// smoothly instead of reading past the table.
static int red_index(int k)
{
    if (k < 1000)
        return k;
    k = 2000 - k;
    return k > 999 ? 999 : k < 0 ? 0 : k;
}

// cos(lon) depends on the column alone and cos(lat) on the row alone, so each is taken
// once per frame; the pixels are the same as taking both at every pixel.
void show(float a, float b, float c)
{
    static double cx[400], cy[300];  // cos(lon) of each column, cos(lat) of each row
    float s = c * R / w;
    for (x = 0; x < w; x++) {
        float lon = (x - w / 2) * s + b;
        cx[x] = std::cos(double(lon));
    }
    for (y = 0; y < h; y++) {
        float lat = (h / 2 - y) * s + a;
        cy[y] = std::cos(double(lat));
    }
    for (y = 0; y < h; y++) {
        uint32_t *o = v + y * p;
        for (x = 0; x < w; x++) {
            int k = std::acos(cx[x] * cy[y]) / pia;
            o[x] = int(128 * A[red_index(k)]);
            o[x] <<= 8;
            o[x] += int(128 * A[(k + x) % 1000]);
            o[x] <<= 8;
            o[x] += int(128 * A[(k + y) % 1000]);
        }
    }
}

// Fills a w0 x h0 rectangle whose top-left pixel is at column x0, row y0.
static void rect(int x0, int y0, int w0, int h0, uint32_t colour)
{
    for (y = y0; y < y0 + h0; y++)
        for (x = x0; x < x0 + w0; x++)
            v[y * p + x] = colour;
}

void load()
{
    rect(148, 143, 104, 14, 0xFFFFFF);
    rect(149, 144, 102, 12, 0);
    rect(150, 145, d, 10, 0xAAAAAA);
    for (y = 0; y < 5; y++)
        for (x = 0; x < 87; x++)
            v[(134 + y) * p + 156 + x] = M[y][x] * 0xFFFFFF;
}
