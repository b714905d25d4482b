// hallek's heaviest frame: the interference wave over the whole screen.
#include "harness.h"
#include "wave.h"

const char *what = "wave";
static uint32_t screen[400 * 300];  // the screen stand-in

void setup()
{
    v = screen;
    p = 400;
    init();
}

void frame() { show(1, 0, 65); }
