// sornel: the prism chain, the height-field surface and the tone-and-drum sound.
#pragma once
#include <SDL.h>
#include <atomic>

// ---- The pictures (scene.cpp) ----
extern const float X, Y;        // window size; X/Y is the aspect ratio
extern std::atomic<float> o;    // time: the ticks, then ms/10000 (chain) or ms/300 (surface); the sound reads it
extern int hm[100][100];        // surface heights; row 99 and column 99 stay 0

void c(float h);   // one prism of radius 0.1 and height h along +z
void C();          // the chain of 629 prisms at time o/10000 (o is rescaled)
void ihm();        // fills hm from the time o
void surface();    // the 99 x 99 translucent quads over hm
void setup();      // the drawing state of the whole show: blending, material, light
void draw();       // the frame at the tick count in o: chain or surface

// ---- The sound (sound.cpp) ----
struct Sound {
    const Sint16 *d;  // the samples
    int n;            // length in bytes
};
struct Voice {        // a slot of five values; the sound is held by pointer, not in an int
    const Sint16 *d;  // the sound playing; null when the slot is idle
    int n, p;         // its length in samples and the place reached
    int l, r;         // left and right volume in 1/256
};

extern const char *dp;          // drum pattern: one step per audio buffer
extern std::atomic<int> step;   // current step of dp; the callback advances it, the surface reads it
extern Sound snds[1];           // the sounds: only the noise hit
extern Voice voz[2];            // voice slots; the pattern starts slot 0 only
extern const float P;           // the tone's phase step is P + P

void noise();                                           // builds the noise hit snds[0] from rand()
void sp(int slot, int sound, float left, float right);  // starts a sound on a slot from its beginning
float rs(float first, float ph, float *out, int n);     // n sine values from phase ph; returns the next phase
void s(void *, Uint8 *stream, int len);                 // the audio callback: tone, then the drum over it
