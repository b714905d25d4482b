// drevan: the flight, the valley ring and the craft, reachable without the window.
#pragma once
#include <GL/gl.h>
#include <cstdint>
#include <cstdlib>

// One random draw of 15 bits: the set-up scales its draws by 32767, and the bars and
// glides take theirs modulo 3 from the same range.
inline int r15() { return rand() & 0x7FFF; }

// ---- the valley ring (valley.cpp) ----
extern double A[17], P[17], F[17];  // meander waves: amplitude, period and phase
extern double V[400][17][3];        // terrain ring: slot R mod 400 holds absolute row R, 17 vertices (x, y, z)

double z(double c);             // height of the cross-section at column c (0..16, may be fractional)
void waves();                   // draws the 17 meander waves, 51 draws in the order A, P, F
void ring();                    // fills slots 0..399 with absolute rows 0..399
double cx(int64_t r);           // the centre line: x of column 8 of row r (taken modulo 400)
const double *vx(int s, int j); // the vertex of column j in slot s
void valley(int64_t n);         // the valley strips and the river for frame n
void recycle(int64_t n);        // replaces slot n mod 400 (row n) by row n + 400

// ---- the craft (craft.cpp) ----
extern GLuint l;  // display list of the craft
void m();         // unpacks the craft's words into l

// ---- the flight (flight.cpp) ----
extern int64_t n;                // frame counter; also the terrain row at the camera
extern int64_t E;                // frame at which the current bar is reached; 0: none scheduled
extern int a;                    // flight level of the current bar, 0..2
extern double L, L_to, L_from;   // the craft's level now, at the end and at the start of its glide
extern double H[50];             // height log: the craft's heights, read by the camera 49 frames later

double h(double L);  // height of flight level L
void start();        // fixed drawing state, the craft, the valley and the flight from their start
void takeoff();      // the flight's state at its start: no bar, level 0, the log at h(0)
void schedule();     // sets up the next bar once the last one is 100 frames behind
void camera();       // the projection: frustum, heading and bank along the centre line, position
void level();        // the craft's level towards the bar, and its height into the log
void craft();        // places and draws the craft
void bar();          // the grey bar across the valley at row E, in the terrain's frame
void sky();          // the sunset strip 200 units ahead
void frame();        // draws frame n and moves on to the next row
