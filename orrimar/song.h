// orrimar's song: five voices read from pattern strings, each through its own echo line.
#pragma once
#include <SDL.h>

extern unsigned p;          // samples played so far; also the phase of every oscillator
extern const char *l, *b;   // lead and bass patterns, 512 steps each
extern const char *r[3];    // the three chord patterns, 128 steps each
extern int R, U, D;         // lengths of the lead, bass and chord patterns
extern float F[5][32768];   // echo lines: lead, three chords, bass; each a ring stored twice

void G(void *u, Uint8 *o, int n);  // the audio callback: n bytes of mono 16-bit samples
