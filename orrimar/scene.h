// orrimar's scene: the lights and material of a chain, and the sphere chains themselves.
#pragma once

extern float T;  // smoothed clock in milliseconds: the only time base of the pictures

void I(int f);                   // lights and material for the fine (0) or the coarse (1) chain
void K(int n, float s, int list); // n copies of list along the curve of scale s at time T
