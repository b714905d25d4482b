// vistel's clock, switch pattern and rotation.
#include "vistel.h"
#include <cmath>

Uint32 u;                // tick at start, ms
Uint32 v;                // tick of the current frame
float t;                 // scene time in radians: a full turn every 16 s
Uint32 h;                // tick of the last pattern step
Uint8 g = 0;             // position in the switch pattern, 0..127
Uint8 s = 1;             // mode: 1 glow, 0 zoom
// The switch pattern, 128 steps: a full stop switches the mode. It holds nineteen, so
// every other pass through it starts in zoom mode.
const char *q = "           .                  .            .          .        .       .            .          .   .   .       .   . . . . .. ..";
float rx = 0, ry = 0, rz = 0;  // lattice rotation about x, y and z, degrees

// The tick difference is exact as a double; the time is rounded to float.
void tick()
{
    v = SDL_GetTicks();
    t = double(v - u) * M_PI / 8000;
}

// At most one step a frame, and the next counts from this frame's tick, so a slow
// frame delays the steps after it rather than catching up.
void step()
{
    if (v - h > 63) {
        g = (g + 1) % 128;
        h = v;
        if (q[g] == '.')
            toggle();
    }
}

// Zoom mode leaves a faint current colour behind; returning to glow mode restores
// the opaque white that was current when it was left.
void toggle()
{
    if (s) {
        glPushAttrib(0xFFFFF);
        s = 0;
    } else {
        glPopAttrib();
        s = 1;
    }
}

// 22.5, 23.75 and 20.625 degrees a second, from 0, 20 and -15 degrees.
void angles()
{
    rx = t * 180 / M_PI;
    ry = t * 190 / M_PI + 20;
    rz = t * 165 / M_PI - 15;
}
