// hallek's wave frame taken the plain way, both cosines at every pixel: the form the
// show's row-and-column version must match pixel for pixel.
#pragma once
#include <cmath>
#include "wave.h"

inline void show_direct(float a, float b, float c)
{
    float s = c * R / w;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float lat = (h / 2 - y) * s + a;
            float lon = (x - w / 2) * s + b;
            int k = std::acos(std::cos(double(lon)) * std::cos(double(lat))) / pia;
            int r = k < 1000 ? k : 2000 - k > 999 ? 999 : 2000 - k < 0 ? 0 : 2000 - k;
            uint32_t *o = v + y * p + x;
            *o = int(128 * A[r]);
            *o <<= 8;
            *o += int(128 * A[(k + x) % 1000]);
            *o <<= 8;
            *o += int(128 * A[(k + y) % 1000]);
        }
}
