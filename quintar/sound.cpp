// quintar: the tune, a sine voice reading note letters with a short crossfade into each step.
#include "quintar.h"
#include <cmath>

static const double PI = 3.1415926535;

// 454 letters of melody, a 207-step rest, then text that is never played.
static const char score[] =
    "FFFFFF AAAAAAAAA FFF F H J K MMMMMMMMMMMM M MMM MMM N P RRR N N "
    "NNN I I II RR RR RR PP NN PPPP N MMMMMMMMMMM III MMM KKK K M "
    "NNNNNNNNNNN MMM KKK III I K MMMMMMMMMMM KKK III HHHHHHHHHH J "
    "LLLLLLLLLLL OOOOOO MMMM A AAA A A AAA A A AAA AAA FFFFFF AAAAAAAAA "
    "FFF F H J K MMMMMMMMMMMM M MMM MMM N P RRR N N NNN I I II RR RR RR "
    "PP NN PPPP N MMMMMMMMMMM III MMM KKK K M NNNNNNNNNNN MMM KKK III I "
    "K MMMMMMMMMMM KKK III HHHHHHHHH HHH MMMMMM QQQQQQ "
    "RRRRRRRRRRRRRRRRR"
    "                                      "  // 6 x 38 spaces: the rest and the gap
    "                                      "
    "                                      "
    "                                      "
    "                                      "
    "                                      "
    "Quintar 2k4"
    "                                ";

const char *sn = score;
int po = 0;
uint32_t t1 = 0;
int t2 = 0;
float hs = 0.0f;

void cb(void *, Uint8 *out, int len)
{
    Sint16 *o = (Sint16 *)out;
    for (int k = 0; k < len / 2; k++) {  // whole samples only: an odd byte is left as it came
        int c = sn[po], c2 = sn[(po + 1) % 661];
        float w1 = 2 * PI * 220 * std::pow(2.0, (c - 64) / 12.0) / 22050;
        if (c != ' ')
            hs = std::sin(double(t1 * w1));
        if (t2 > 1312.5) {  // the last 188 samples of the step fade into the next
            float e = 1 - (t2 - 1312.5) / 187.5;
            hs = hs * e;
            if (c2 != ' ') {
                double w2 = 2 * PI * 220 * std::pow(2.0, (c2 - 64) / 12.0) / 22050;
                hs = std::sin(t1 * w2) * (1 - e) + hs;
            }
        }
        if (t1 % 1500 == 0) {
            t2 = 0;
            po = (po + 1) % 661;
        }
        o[k] = Sint16(hs * 32000.0);
        t1++;
        t2++;
    }
}
