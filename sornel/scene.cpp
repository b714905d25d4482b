// sornel's pictures: the prism, the chain of prisms and the height-field surface.
#include "sornel.h"
#include <GL/gl.h>
#include <GL/glu.h>
#include <cmath>

const float X = 500, Y = 400;  // window size; X/Y is the aspect ratio
std::atomic<float> o{0};       // time: the ticks, then ms/10000 (chain) or ms/300 (surface); the sound reads it
int hm[100][100];              // surface heights; row 99 and column 99 stay 0

// The rim has ten points 0.7 rad apart, so it closes with a small overlap past 2 pi.
// The caps' points are rounded from double; the side's from the single-precision
// cosine and sine that are also its normals. A negative h builds towards -z.
void c(float h)
{
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0, 0, -1);
    glVertex3f(0, 0, 0);
    for (int k = 0; k <= 9; k++)
        glVertex3f(0.1 * std::cos(0.7 * k), 0.1 * std::sin(0.7 * k), 0);
    glEnd();
    glBegin(GL_TRIANGLE_FAN);
    glNormal3f(0, 0, 1);
    glVertex3f(0, 0, h);
    for (int k = 9; k >= 0; k--)
        glVertex3f(0.1 * std::cos(0.7 * k), 0.1 * std::sin(0.7 * k), h);
    glEnd();
    glBegin(GL_QUAD_STRIP);
    for (int k = 0; k <= 9; k++) {
        float c = std::cos(0.7 * k), s = std::sin(0.7 * k);
        glNormal3f(c, s, 0);
        glVertex3f(0.1 * c, 0.1 * s, 0);
        glVertex3f(0.1 * c, 0.1 * s, h);
    }
    glEnd();
}

// Each link turns and moves on from the one before (no push or pop), so the whole
// chain reshapes itself as the time grows. The turn's angle and axis are worked out
// in double from the float time and rounded to float by the call.
void C()
{
    o = o / 10000;
    float t = o;
    for (float a = 0; a < 629; a++) {
        float sa = std::sin(double(a)), ca = std::cos(double(a));
        glRotatef(-t - 0.5, -t, 0.01 - t, 0.3);
        glColor4f(ca, sa, sa, 0.5);
        glTranslatef(sa, ca, sa);
        c(sa);
    }
}

// An interference pattern of product frequencies: i*j is an int, its product with
// the float time a float, the sine taken in double.
void ihm()
{
    float t = o;
    for (int i = 0; i < 99; i++)
        for (int j = 0; j < 99; j++)
            hm[i][j] = 100 * std::sin(double(i * j * t));
}

// Height of grid point (i, j) in single precision: about -89 to -11, -50 when flat.
static float z(int i, int j)
{
    return hm[i][j] / 256.0f * 100 - 50;
}

// One quad per cell, red across the rows and green (past 1 from column 46) across
// the columns. No normals: the surface lights with the one the chain left current.
void surface()
{
    for (int i = 0; i < 99; i++)
        for (int j = 0; j < 99; j++) {
            glBegin(GL_QUADS);
            glColor4f(i / 99.0f, j / 45.0f, 0.5, 0.1);
            glVertex3f(j, i, z(i, j));
            glVertex3f(j + 1, i, z(i, j + 1));
            glVertex3f(j + 1, i + 1, z(i + 1, j + 1));
            glVertex3f(j, i + 1, z(i + 1, j));
            glEnd();
        }
}

// Additive blending without a depth test, so overlapping pieces glow. Every colour
// call sets the ambient and diffuse of both faces; one white directional light from
// (1, 1, 1), set while the view is the identity.
void setup()
{
    static const float white[4] = {1, 1, 1, 0}, from[4] = {1, 1, 1, 0};
    glEnable(GL_BLEND);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_FLAT);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glLightfv(GL_LIGHT0, GL_POSITION, from);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

// The frame at the tick count in o: the chain for the first 45 seconds, turning ten
// degrees a second; then the surface, tumbling, its heights made anew on loud steps.
void draw()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(65, X / Y, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
    if (o < 45000) {
        glRotatef(o / 100, 0, 0.1, 1);
        glTranslatef(0, 0, 7);
        C();
    } else {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glShadeModel(GL_SMOOTH);
        o = o / 300;
        glTranslatef(0, -5, -8);
        glScalef(0.2, 0.2, 0.2);
        glRotatef(o, -1, 1, 0);
        glTranslatef(-50, -50, 0);
        if (dp[step] == '|')
            ihm();
        surface();
    }
}
