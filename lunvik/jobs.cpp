// lunvik's timeline: the frame clock, the table of drawing jobs and the random helper.
#include "jobs.h"
#include "cubes.h"
#include "figures.h"
#include <GL/gl.h>
#include <cstdlib>

double f = 1.0;
double step = 1.0;

Job jobs[10] = {
    {spiral, 10000, 600, 0},
    {ellipses, 10000, 400, 0},
    {cube, 1000, 0, 0},
    {cube2, 600, 0, 0},
    {koe, 550, 100, 0},
    {koe, 550, 120, 1},
    {koe, 550, 140, 2},
    {koe, 600, 160, 3},
    {koe, 650, 180, 4},
    {nullptr, 0, 0, 0},
};

// Selected by f alone: on the way down the jobs come back in reverse order, their own
// time running backwards.
void draw()
{
    for (Job *j = jobs; j->fn; j++) {
        glPushMatrix();
        if (j->start <= f && f < j->end)
            j->fn(f - j->start, j->par);
        glPopMatrix();
    }
}

// f = 1, 2, ..., 1000, 1001, 1000, ..., 1, 0, 1, ...: 2002 frames a cycle.
void advance()
{
    f += step;
    if (f > 1000 || f < 1)
        step = -step;
}

// The figures are scaled for a generator that returns 0 .. 32767; this C library's
// returns up to 2^31 - 1, so each draw keeps its low 15 bits (one call per draw).
int rnd()
{
    return rand() & 0x7FFF;
}

double ran(double x)
{
    return rnd() / 32767.0 * x - x / 2;
}
