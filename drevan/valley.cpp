// drevan's valley: a ring of 400 terrain rows winding along a sum of 17 random sine waves.
#include "drevan.h"
#include <cmath>

double A[17], P[17], F[17];  // meander waves: amplitude 0..2.5, period 10..50, phase 0..6.28
double V[400][17][3];        // terrain ring: slot R mod 400 holds absolute row R

// Low in the middle, high at the sides: 0 at column 8, 9.76171875 at columns 1 and 15.
double z(double c)
{
    double e = c / 2 - 4;
    return e * e * (25 - e * e) / 16;
}

void waves()
{
    for (int k = 0; k < 17; k++) {
        A[k] = r15() * 2.5 / 32767;
        P[k] = r15() * 40.0 / 32767 + 10;
        F[k] = r15() * 6.28 / 32767;
    }
}

// The x of every column of slot s for the absolute row q + 400: each column is one unit
// from the next, the whole row shifted by the waves added one by one.
static void meander(int s, int64_t q)
{
    double t[17];
    for (int k = 0; k < 17; k++)
        t[k] = A[k] * std::sin(q / 2.0 / P[k] + F[k]);
    for (int j = 0; j < 17; j++) {
        double x = j - 8;
        for (int k = 0; k < 17; k++)
            x += t[k];
        V[s][j][0] = x;
    }
}

void ring()
{
    for (int i = 0; i < 400; i++) {
        for (int j = 0; j < 17; j++) {
            V[i][j][1] = i / 2.0;
            V[i][j][2] = z(j);
        }
        meander(i, i - 400);
    }
}

double cx(int64_t r) { return V[r % 400][8][0]; }

const double *vx(int s, int j) { return V[s][j]; }

void valley(int64_t n)
{
    glLoadIdentity();
    glTranslated(0, -n / 2.0, 0);  // row n at y = 0
    for (int r = 0; r < 399; r++) {
        int s = (n + r) % 400, t = (n + r + 1) % 400;
        glBegin(GL_TRIANGLE_STRIP);
        for (int j = 0; j < 17; j++) {
            // green on the floor fading up the walls; rows 400k to 400k + 10 tinted blue
            glColor3d(0, std::exp(-std::fabs(0.6 * (j - 8))), s <= 10 ? 1 : 0);
            glVertex3dv(V[s][j]);
            glVertex3dv(V[t][j]);
        }
        glEnd();
    }
    // the river: a blue ribbon from column 7 to column 9, a row further on at column 9
    glLoadIdentity();
    glTranslated(0, -n / 2.0, 0);
    glBegin(GL_TRIANGLE_STRIP);
    glColor3d(0, 0, 1);
    for (int r = 0; r < 399; r++) {
        glVertex3dv(V[(n + r) % 400][7]);
        glVertex3dv(V[(n + r + 1) % 400][9]);
    }
    glEnd();
}

// y moves 200 on; x is worked out afresh, so nothing accumulates in it.
void recycle(int64_t n)
{
    int s = n % 400;
    for (int j = 0; j < 17; j++)
        V[s][j][1] += 200;
    meander(s, n);
}
