// lunvik's organ: nine-partial drawbar voices of integrated sine oscillators, two-voice score.
#pragma once
#include <SDL.h>

struct Osc { double amp, x, v; };  // smoothed amplitude, position (swinging about 1), velocity
struct Note { double pitch, amp; }; // pitch value (24.5 * pitch Hz) and amplitude; pitch 0 holds

extern unsigned t;      // samples produced so far
extern double num;      // voices sounding: 1.0, or 2.0 while bit 20 of t is set
extern double a;        // the drawbar sweep, recomputed for every sample
extern Osc os[20];      // voice i owns 10 i .. 10 i + 9: nine partials, then its wobble
extern Note ch[65][2];  // the score: rows 0 .. 63 played; row 64 takes the hold copy of row 63

double osc(Osc &s, double amp, double period);  // one step of an oscillator; its output
double hammond(double p, int base);             // one voice's nine partials
double play();                                  // the mix of the sounding voices
void aud(void *, Uint8 *stream, int len);       // the audio callback: len bytes of mono 16-bit
