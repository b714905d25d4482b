// orrimar's scene: the sphere lists, the lights and material of a chain, and the chains.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>

extern GLUquadric *Q;  // builds the two sphere lists
extern GLuint L;       // display list of the fine sphere; L+1 is the coarse one
extern float T;        // smoothed clock in milliseconds: the only time base of the pictures

void B();                          // compiles the two sphere lists
void I(int f);                     // lights and material for the fine (0) or the coarse (1) chain
void K(int n, float s, int list);  // n copies of list along the curve of scale s at time T
