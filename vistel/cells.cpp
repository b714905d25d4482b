// vistel's blob field and the cube drawn in each cell it reaches.
#include "vistel.h"
#include <cmath>

float V[24] = {
    -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1,
    -1, -1, -1,  -1, 1, -1,  1, 1, -1,  1, -1, -1,
};
GLuint K[24] = {0, 1, 2, 3, 4, 5, 6, 7, 5, 3, 2, 6, 4, 7, 1, 0, 7, 6, 2, 1, 4, 0, 3, 5};
float N[24];                              // corner normals, through each corner from the centre
float X[3] = {0, 12, 0};                  // blob centres; blob 1 stays at x = 12,
float Y[3] = {0, 0, 10};                  // blob 2 at y = 10,
float Z[3] = {12, 0, 0};                  // blob 0 at z = 12
float R[3] = {36.0, 12.25, 27.04};        // radii 6, 3.5 and 5.2, squared
float S[24 * 24 * 24];                    // the field
float C[4];                               // material colour of the current cube

void normals()
{
    for (int i = 0; i < 24; i++)
        N[i] = V[i] / std::sqrt(3.0);
}

// Each blob circles once every 16 s on a circle of radius 8 about the lattice's middle,
// and adds 1.75 (1 - d^2/r^2)^2 to every cell within its radius.
void blobs(float t)
{
    double c = std::cos(double(t)), n = std::sin(double(t));
    X[0] = 8 * c + 12;
    Y[0] = 8 * n + 12;
    Y[1] = 8 * c + 12;
    Z[1] = 8 * n + 12;
    X[2] = 8 * c + 12;
    Z[2] = 8 * n + 12;
    for (int l = 0; l < 3; l++)
        for (int i = 0; i < 24; i++)
            for (int j = 0; j < 24; j++)
                for (int k = 0; k < 24; k++) {
                    float &f = S[i * 576 + j * 24 + k];
                    if (l == 0)
                        f = 0;
                    float dx = i - X[l], dy = j - Y[l], dz = k - Z[l];
                    float d2 = dx * dx + dy * dy + dz * dz;
                    if (R[l] > d2) {
                        float w = 1 - d2 / R[l];
                        f += w * 1.75 * w;
                    }
                }
}

// Clears the window and draws one lit cube per cell above the threshold, its edge and
// its darkness growing with the field up to 1. Glow mode looks wider than zoom mode.
void cells()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    float e = std::tan(s ? 0.4908738521234052 : 0.39269908169872414);
    glFrustum(-e * 4 / 3, e * 4 / 3, -e, e, 1, 255);
    glMatrixMode(GL_MODELVIEW);
    for (int i = 0; i < 24; i++)
        for (int j = 0; j < 24; j++)
            for (int k = 0; k < 24; k++) {
                float f = S[i * 576 + j * 24 + k];
                if (!(f > 0.001))
                    continue;
                if (f > 1)
                    f = 1;
                glLoadIdentity();
                glTranslatef(0, 0, -35);
                glRotatef(rx, 1, 0, 0);
                glRotatef(ry, 0, 1, 0);
                glRotatef(rz, 0, 0, 1);
                glTranslatef(24 - 2 * i, 24 - 2 * j, 24 - 2 * k);
                glScalef(f, f, f);
                C[0] = C[1] = 0.05 + 0.8 * (1 - f);
                C[2] = 0.2 + 0.4 * (1 - f);
                C[3] = 1.0;
                glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, C);
                glVertexPointer(3, GL_FLOAT, 0, V);
                glNormalPointer(GL_FLOAT, 0, N);
                glDrawElements(GL_QUADS, 24, GL_UNSIGNED_INT, K);
            }
}
