// vistel's state and pieces: the clock and switch pattern, the blob field and its cubes,
// the glow and zoom passes.
#pragma once
#include <SDL.h>
#include <GL/gl.h>

// The clock and the switch pattern (frame.cpp)
extern Uint32 u;              // tick at start, ms
extern Uint32 v;              // tick of the current frame
extern float t;               // scene time in radians: a full turn every 16 s
extern Uint32 h;              // tick of the last pattern step
extern Uint8 g;               // position in the switch pattern, 0..127
extern Uint8 s;               // mode: 1 glow, 0 zoom
extern const char *q;         // the switch pattern: a full stop switches the mode
extern float rx, ry, rz;      // lattice rotation about x, y and z, degrees

void tick();                  // reads the clock into v and t
void step();                  // one pattern step once 64 ms have passed since the last
void toggle();                // switches the mode, saving or restoring the GL attributes
void angles();                // the rotation for the time t

// The blob field and the cubes (cells.cpp)
extern float V[24];           // cube corners, 8 of (x, y, z)
extern GLuint K[24];          // the six quads of the cube, as corner indices
extern float N[24];           // corner normals, through each corner from the centre
extern float X[3], Y[3], Z[3];  // blob centres, lattice units
extern float R[3];            // squared blob radii
extern float S[24 * 24 * 24]; // the field, cell (i, j, k) at i * 576 + j * 24 + k
extern float C[4];            // material colour of the current cube

void normals();               // fills N
void blobs(float t);          // moves the blobs to time t and recomputes S
void cells();                 // draws the lattice into the current viewport

// The glow chain and the zoom layers (passes.cpp)
extern GLuint T[4];           // textures of 32, 64, 128 and 256 pixels square

void textures();              // makes T
void glow();                  // the frame in glow mode
void zoom();                  // the frame in zoom mode
