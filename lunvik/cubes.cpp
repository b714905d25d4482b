// lunvik's cube scenes: the unit cube, the random swarm in display list 3, the nested stack.
#include "cubes.h"
#include "jobs.h"
#include <GL/gl.h>

// The first fan runs from corner (1, 1, 1) round the three faces meeting there, the
// second is its mirror image from (0, 0, 0). The translation stays in the matrix.
void genbox()
{
    glTranslated(-0.5, -0.5, -0.5);
    for (int s = 1; s >= 0; s--) {
        glBegin(GL_TRIANGLE_FAN);
        for (int m = 192; m > 0; m /= 2)
            glVertex3d(((m & 0x21) == 0) == s, ((m & 0x18) == 0) == s, ((m & 6) == 0) == s);
        glEnd();
    }
}

static int i = 0;           // the swarm's size: 0 up to 512 and back in steps of 8, one step a call
static int j = 0;           // the next record to make
static int d;               // the size's step, +8 or -8
static int n;               // the list is rebuilt while i < n (10 .. 74)
static double r[73][7];     // the records: x, y, z, the rotation axis u, v, w, the angle in degrees

// The list is rebuilt whenever i < n, on the way up and again on the way down, where
// the swarm thins out record by record; a fresh swarm is drawn each time i is back at 0.
void cube(double, int)
{
    if (i == 0) {
        j = 0;
        d = 8;
        n = 10 + rnd() / 511;
    }
    if (i < n) {
        glNewList(3, GL_COMPILE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        for (; j <= i; j++) {
            double *c = r[j];
            c[0] = ran(10);   // x and y within 5 of the axis
            c[1] = ran(10);
            c[2] = ran(2);    // z within 1 of the swarm's plane
            c[3] = ran(1);    // the axis u, v, w
            c[4] = ran(1);
            c[5] = ran(1);
            c[6] = ran(360);  // the angle
        }
        for (int k = 0; k <= i; k++) {
            const double *c = r[k];
            glPushMatrix();
            glColor3d(0, 0, 0);
            glTranslated(c[0], c[1], c[2] - 8);
            glRotated(c[6], c[5], c[4], c[3]);
            genbox();
            glColor3d(0, 0, 0);
            glScaled(0.5, 0.5, 0.5);
            genbox();  // centred on the big cube's corner (-0.5, -0.5, -0.5)
            glPopMatrix();
        }
        glDisable(GL_DEPTH_TEST);
        glEndList();
    }
    glCallList(3);
    i += d;
    if (i == 512)
        d = -8;
}

// The largest cube is drawn first; each next one is 0.9 times as big and turned a little
// further. Cube c shows once t + 1 > 20 (c + 1): the smallest first.
void cube2(double t, int)
{
    glTranslated(0, 0, t / 64 - 5);
    glScaled(5, 5, 5);
    for (int c = 9; c >= 0; c--) {
        double al = 0.5 - 10 * (c + 1) / (t + 1);
        glRotated(c - f / 9, 0.2, 0.1, 0.2);
        if (c % 2)
            glColor4d(0.6, 0.6, 0.6, al);
        else
            glColor4d(0.8, 0.8, 0.7, al);
        glScaled(0.9, 0.9, 0.9);
        glPushMatrix();
        genbox();
        glPopMatrix();
    }
}
