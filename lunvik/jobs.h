// lunvik's timeline: the frame clock, the table of drawing jobs and the random helper.
#pragma once

struct Job {
    void (*fn)(double t, int par);  // the drawing function; null ends the table
    int end, start;                 // drawn while start <= f < end
    int par;                        // the parameter passed on
};

extern double f;      // the timeline clock in frames: 1 .. 1001 and back to 0, over and over
extern double step;   // +1 or -1: the way f runs
extern Job jobs[10];  // the drawing jobs in drawing order, the last one empty

void draw();    // one frame's jobs: each in its own push and pop, called while start <= f < end
void advance(); // the next frame's f: steps on, and turns after 1001 and after 0

int rnd();               // one draw of the C library's generator, reduced to 0 .. 32767
double ran(double x);    // a random double spread evenly over [-x/2, x/2]
