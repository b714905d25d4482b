// lunvik's flat figures: the radial disk, the brush ribbon, the two-path band and their jobs.
#pragma once

void polygon(int n, double step, double base, double amp);  // closed radial figure round the origin
void strip(int a, int n, double w, const double (*seg)[2]);  // red ribbon along n segments (length, turns)
void quads(int n, double da, double db, double dw);         // red band between two turning paths

void spiral(double, int);       // the turning ribbon spiral, lower left
void ellipses(double t, int);   // the turning disks and rings, upper right
void koe(double, int k);        // brush stroke k (0 .. 4) crawling in from the left
