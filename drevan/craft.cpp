// drevan's craft: 38 packed triangle words of the right half, mirrored into 76 triangles.
#include "drevan.h"
#include <cstdint>

GLuint l;  // display list of the craft

// Coordinates in hundredths of a unit, picked by three 3-bit indices per vertex.
static const int X[8] = {0, 2, 4, 7, 8, 11, 25, 59};
static const int Y[8] = {0, 11, 18, 27, 58, 60, 66, 100};
static const int Z[8] = {0, 2, 5, 8, 11, 13, 18, 27};

static const double C[7][3] = {
    {1, 0, 1}, {0.1, 0.9, 0.9}, {1, 0, 0}, {0.3, 0.3, 0.3}, {1, 1, 1}, {1, 0, 0}, {1, 0, 0},
};

// Bits 0-8, 9-17 and 18-26: the (a, b, c) indices of the three vertices, 3 bits each;
// bits 27-31: the colour.
static const uint32_t W[38] = {
    0x26C1F2F8, 0x26C9F3B0, 0x25ADF3B2, 0x2B91F36B, 0x258365B0, 0x258B6560, 0x25AF6562,
    0x1DAEC55C, 0x1D72C558, 0x1D8AC158, 0x3506B1C0, 0x35078140, 0x1D72B144, 0x1D12B141,
    0x2B92D75C, 0x2B75C95C, 0x2B76B944, 0x2B15BB44, 0x1B7DC8DD, 0x1B7DBAD7, 0x1B5DBACE,
    0x1B39BAC5, 0x13E5C8A4, 0x1291C8DF, 0x135D9C8E, 0x13398A85, 0x12399C85, 0x0D128000,
    0x0B168800, 0x0A158A00, 0x08110A00, 0x029000F8, 0x03E548F8, 0x037D1CA4, 0x035D1CDF,
    0x02390AA4, 0x021408A4, 0x001000A4,
};

void m()
{
    l = glGenLists(1);
    glNewList(l, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (uint32_t w : W) {
        double v[3][3], u[3][3];  // the triangle and its mirror image in x = 0
        for (int i = 0; i < 3; i++) {
            uint32_t f = w >> (9 * i);
            v[i][0] = X[f & 7] / 100.0;
            v[i][1] = Y[f >> 3 & 7] / 100.0 - 0.5;
            v[i][2] = Z[f >> 6 & 7] / 100.0 - 0.07;
            u[i][0] = -v[i][0];
            u[i][1] = v[i][1];
            u[i][2] = v[i][2];
        }
        glColor3dv(C[w >> 27]);
        glVertex3dv(v[0]);
        glVertex3dv(v[1]);
        glVertex3dv(v[2]);
        glVertex3dv(u[1]);  // the mirror's first two corners swapped keep it facing out
        glVertex3dv(u[0]);
        glVertex3dv(u[2]);
    }
    glEnd();
    glEndList();
}
