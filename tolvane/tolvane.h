// tolvane's state, its sound callback and its drawing: what the frame loop and the tests share.
#pragma once
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <atomic>

// The sound, and the two values that cross between the audio thread and the drawing.
extern std::atomic<int> h;   // phase number, 4 down to 1; read by the callback
extern int sj;               // callbacks since its last reset (past 100, at the next writing call)
extern std::atomic<int> sm;  // callbacks since start; its mod 360 is the disk's sweep in phase 1
void M(void *u, Uint8 *stream, int len);

// The pictures and the clocks that move them.
extern float AL;             // brightness offset of the tube
extern float P, A1, A2;      // phase clock, tube bend (13 sin P), object clock
extern GLuint b, i1, i2, i3; // feedback snapshot, checkerboard, noise texture, END bitmap
extern GLuint cur;           // the texture on the tube
extern GLUquadric *q;        // draws the sphere and the disk
extern float g[33][33][3];   // tube grid: g[angle][depth] = (x, y, z)

void lights();               // the light, the light model, shininess and line width, set once
void textures();             // builds b, i1, i2 and i3, in that order
void grid();                 // the tube grid from A1
void Z();                    // the object, seen by its own camera
void draw();                 // one whole frame, from the feedback snapshot to the end word
void clocks(SDL_AudioSpec *a);  // the clocks and the phase after a frame; reopens the sound in phase 2
