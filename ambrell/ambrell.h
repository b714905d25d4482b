// ambrell: the pixel operations the scenes are built from, on 256x256 pictures of 0x00RRGGBB words.
#pragma once
#include <cstdint>

// The clock in ms, read at the top of each frame and counted on past the ticks' 32-bit wrap;
// its low 32 bits, the ticks as read, seed the noise and the row wave.
extern int64_t T;

// The C library's rand and srand on a state of the show's own: the same sequence, without
// the lock the library takes on every call (trails.cpp).
void srnd(unsigned seed);
int rnd();

// Noise, square trails, stripes and blend (trails.cpp).
void C(uint32_t *p, int i, const uint32_t c[3]);          // plus-sign stamp at index i
void E(uint32_t *p);                                       // noise field
void G(uint32_t *p, int a, double th);                     // the turning square of half-size a
void L(uint32_t *p);                                       // brighten every pixel by 16 a channel
void F(uint32_t *p, uint32_t &c, bool and_mode);           // two-row stripes by AND or XOR
void D(uint32_t *p, const uint32_t *o, double k);          // grey cross-fade of p with o

// Panels, row wave, roll and colour bars (panels.cpp).
extern int rs;  // row shift of the last row of the wave; seeds the next row
void J(uint32_t *p, uint32_t c);                           // panel frame, columns 40-191 untouched
void K(uint32_t *p, const double P[6], bool moving);       // row wave
void H(uint32_t *p, int n);                                // roll up by n rows (0-255)
void I(uint32_t *p, int row, int and_mode);                // colour bars

// One-bit pictures and the rotating zoom (zoom.cpp).
extern const uint32_t credit[24], sign[24];                // 32x24 cells, bit c = column c
void A(uint32_t *p, const uint32_t b[24], uint32_t step);  // scale a bitmap up eightfold
void B(uint32_t *s, const uint32_t *p, double z, double ph, bool shrink);
void zoom_update(double &z, double &ph, int64_t &gate, int &force);
