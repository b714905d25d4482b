// lunvik's flat figures: the radial disk, the brush ribbon, the two-path band and their jobs.
#include "figures.h"
#include "jobs.h"
#include <GL/gl.h>
#include <cmath>

static const double T = 6.2831853;  // one turn, in radians

void polygon(int n, double step, double base, double amp)
{
    glBegin(GL_TRIANGLE_FAN);
    glVertex2d(0, 0);
    for (int k = n; k >= 0; k--) {
        double s = (n - k) * step;
        double r = base + amp * std::cos(s * T / n);
        double p = k * T / n;
        glVertex2d(r * std::sin(p), r * std::cos(p));
    }
    glEnd();
}

// Pairs of points a fixed diagonal (-w, -w) apart along the path; the alpha fades the
// last 11 points (m <= 10) and, overriding that, every point whose a is at most 100.
void strip(int a, int n, double w, const double (*seg)[2])
{
    double x = w / 2, y = w / 2;
    glBegin(GL_QUAD_STRIP);
    for (int m = n - 1; m >= -1; m--) {
        double al = 0.5;
        if (m <= 10)
            al = m / 20.0;
        if (a <= 100)
            al = a / 200.0;
        glColor4d(1, 0, 0, al);
        glVertex2d(x - w, y - w);
        glVertex2d(x, y);
        if (m > -1) {
            const double *s = seg[n - 1 - m];
            x += std::cos(s[1] * T) * s[0];
            y += std::sin(s[1] * T) * s[0];
            a += 1;
        }
    }
    glEnd();
}

// Both paths start at the origin heading along +y; p and q are headings in turns.
void quads(int n, double da, double db, double dw)
{
    glColor4d(1, 0, 0, 0.3);
    double s = 0.1, p = 0, q = 0;
    double px = 0, py = 0, qx = 0, qy = 0;
    glBegin(GL_QUAD_STRIP);
    glVertex2d(px, py);
    glVertex2d(qx, qy);
    for (int k = 0; k < n; k++) {
        px += std::sin(p * T) * s;
        py += std::cos(p * T) * s;
        qx += std::sin(q * T) * s;
        qy += std::cos(q * T) * s;
        glVertex2d(px, py);
        glVertex2d(qx, qy);
        p += da;
        q += db;
        s += dw;
    }
    glEnd();
}

// Kept from call to call: the turning rates grow for 31 calls, then shrink for 32, and
// so on, while the step growth a drifts the other way.
static int i = 1;                                 // calls so far, from 1
static double r1 = 0.01, r2 = 0.015, a = 0;       // turning rates of the two paths, step growth
static double dr1 = 0.002, dr2 = 0.0022, da = -0.0005;  // their changes per call

void spiral(double, int)
{
    r1 += dr1;
    r2 += dr2;
    a += da;
    glTranslated(-1, -1, -0.02);
    glRotated(3 * f, 0, 0, 1);
    quads(60, r1 / 2, r2 / 2, a);
    if (i % 32 == 0) {
        da = -da;
        dr1 = -dr1;
        dr2 = -dr2;
    }
    i += 1;
}

// The rings: colour, turning rate in degrees per frame, radius scale.
static const double R[4][5] = {
    {0, 0, 0, 0, 2.0},
    {1, 1, 1, 2.3, 1.6},
    {0, 0, 0, 0, 1.5},
    {1, 1, 0, -0.3, 1.3},
};

void ellipses(double t, int)
{
    glScaled(2, 2, 2);
    glTranslated(1.1, 1.1, 0);
    glColor3d(0, 0, 0);
    glRotated(-t, 0, 0, 1);
    polygon(180, 3, 2.1, 0.2);
    glScaled(0.99, 0.99, 0.99);
    glColor3d(1, 1, 0.5);
    polygon(180, 3, 2.1, 0.2);
    for (const double *r : R) {
        glColor3d(r[0], r[1], r[2]);
        glRotated(r[3] * t, 0, 0, 1);
        polygon(60, 1, (t + 100) * r[4] / (t + 25), 0.16);
    }
}

static int kb[5];               // each stroke's counter: segments drawn while growing, negative while leaving
static double kp[5][290][2];    // each stroke's path: length and heading in turns of every segment

// A new path turns by a random drift that changes every 10 to 20 segments; the more
// it has turned, the shorter its steps.
static void path(double (*seg)[2])
{
    int p = 10;
    double e = 0, c = 0;
    for (int i = 0; i < 290; i++) {
        if (i % p == 0) {
            e = ran(0.3);
            p = 10 + rnd() / 3276;
        }
        seg[i][0] = (ran(0.1) + 0.4) / (10 * c * c + 0.8);
        c = (c + e) * 0.8;
        seg[i][1] = c > 0.5 ? 0.5 : c < -0.5 ? -0.5 : c;
    }
}

// 58 calls growing (b = 0 .. 285), then 40 leaving (b = -200 .. -5): 98 calls a cycle.
void koe(double, int k)
{
    int b = kb[k];
    if (b >= 0 && b <= 4) {
        path(kp[k]);
        b = 0;
    }
    glTranslated(-3, 0, 0);
    glScaled(0.2, 0.2, 0.2);
    if (b >= 0)
        strip(140 - b, b, 0.5, kp[k]);
    else
        strip(-350 - b, 290, 0.5, kp[k]);
    b += 5;
    if (b > 289)
        b = -200;
    kb[k] = b;
}
