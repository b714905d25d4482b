// quintar: the tune's callback and the five stage pictures, shared by the frame loop and the tests.
#pragma once
#include <SDL.h>
#include <cstdint>

// The tune: one sine voice reading one letter of the score per 1500-sample step.
extern const char *sn;   // the score; its first 661 letters are played, then it starts over
extern int po;           // the step being played, 0 to 660
extern uint32_t t1;      // samples produced since playback began: the oscillator's time base
extern int t2;           // samples since the current step began
extern float hs;         // the last sample value, held through rests and from buffer to buffer
void cb(void *user, Uint8 *out, int len);

// The pictures: sine tables and a triangle texture built once, five stage renderers.
extern float s3[10000], c3[10000], s4[10000], c4[10000];  // sin/cos of 2k*pi/300 and 2k*pi/400
extern SDL_Surface *G;                                   // the 256x256 texture, 0 = empty
void tables();
void ab(double x, double y, double size, int depth);
void texture();
// Draws stage st (0-4) of frame f into the screen s with n ball figures, advancing the
// drift phase ph, the angle an and the zoom direction zd as the stage wants.
void draw(SDL_Surface *s, int st, int f, int n, double &ph, double &an, float &zd);
