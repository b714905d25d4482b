// hallek's state and painters: the interference table, the wave frame and the loading picture.
#pragma once
#include <cstdint>

extern int w, h;           // screen size in pixels
extern int d;              // phase counter; while loading also the bar length in pixels
extern float l, R, D;      // wavelength, radius of the sampled arc, half the source distance
extern float pi2, pia;     // 2 pi, and the angle step of one table entry
extern float A[1000];      // interference table, values in [0, 2)
extern const int M[5][87]; // the loading picture's title, one int a pixel
extern uint32_t *v;        // the screen's pixel memory
extern int p;              // the screen's pitch in words
extern int x, y;           // column and row counters of show and load

void init();
void show(float a, float b, float c);
void load();
