// orrimar's scene: the sphere lists, the lights and material of a chain, and the chains.
#include "scene.h"
#include <cmath>

GLUquadric *Q;  // builds the two sphere lists
GLuint L;       // display list of the fine sphere; L+1 is the coarse one
float T = 0;    // smoothed clock in milliseconds: the only time base of the pictures

// The same sphere twice: smooth with 40 slices and 20 stacks, and faceted with 8 and 4.
void B()
{
    Q = gluNewQuadric();
    L = glGenLists(2);
    glNewList(L, GL_COMPILE);
    gluSphere(Q, 0.1, 40, 20);
    glEndList();
    glNewList(L + 1, GL_COMPILE);
    gluSphere(Q, 0.1, 8, 4);
    glEndList();
}

// Takes the light positions through the current view matrix, so call it with the
// camera in place: the lights then stay fixed in the world.
void I(int f)
{
    static const float P[2][4] = {{1, 4, -2, 0}, {0, 0, -2, 0}};        // light 0 per chain: from above, from along -z
    static const float C[2][4] = {{0.8f, 0.3f, 0.2f, 1}, {0.5f, 0.75f, 1, 1}};  // light 0 colour: orange, pale blue
    static const float red[4] = {0.2f, 0, 0, 1};
    static const float white[4] = {1, 1, 1, 1};
    static const float black[4] = {0, 0, 0, 1};
    static const float below[4] = {0, -2, 0, 0};
    static const float teal[4] = {0, 0.2f, 0.3f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, P[f]);
    glLightfv(GL_LIGHT0, GL_AMBIENT, red);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, C[f]);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    if (f)
        glDisable(GL_LIGHT1);
    else
        glEnable(GL_LIGHT1);  // the dim teal light from below lights the fine chain only
    glLightfv(GL_LIGHT1, GL_POSITION, below);
    glLightfv(GL_LIGHT1, GL_AMBIENT, teal);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, teal);
    glLightfv(GL_LIGHT1, GL_SPECULAR, black);
    glMaterialfv(GL_FRONT, GL_AMBIENT, black);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialfv(GL_FRONT, GL_EMISSION, black);
    glMaterialf(GL_FRONT, GL_SHININESS, 60);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

// Sphere i sits on a Lissajous curve whose three frequencies wobble slowly with T;
// the whole chain slides along it as T grows. Each sphere is tilted 50 degrees and
// spun about its axis by 50 degrees a second plus 20 per index.
void K(int n, float s, int list)
{
    float s2 = s * s;
    float k = 1 / s2;
    glColor3f(1, 1, 1);
    for (int i = 0; i < n; i++) {
        float h = T * 0.0001 + i * s;
        float cx = std::cos(k * h * (0.05 * std::sin(0.00023 * T * k) + 0.0867 * s));
        float cy = std::sin(k * h * (0.05 * std::sin(0.0002 * T * k) + 0.2735 * s));
        float cz = std::cos(k * h * (0.05 * std::sin(0.00015 * T * k) + 0.1243 * s));
        glPushMatrix();
        glTranslatef(s * cx, s * cy, s * cz);
        glRotatef(50, 1, 0, 0);
        glRotatef(0.05 * T + 20 * i, 0, 1, 0);
        glCallList(list);
        glPopMatrix();
    }
}
