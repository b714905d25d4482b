// vistel's glow chain and zoom layers: the lattice drawn small in the lower-left corner,
// copied into a grey texture, and added back over the full-size lattice.
#include "vistel.h"

GLuint T[4];  // textures of 32, 64, 128 and 256 pixels square

void textures()
{
    glGenTextures(4, T);
    for (int n = 0; n < 4; n++) {
        glBindTexture(GL_TEXTURE_2D, T[n]);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, 32 << n, 32 << n, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
}

// The bound texture's image becomes the grey of the frame's lower-left size x size pixels.
static void copy(int size)
{
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 0, 0, size, size, 0);
}

// One unit per window pixel, y growing downward.
static void overlay()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Unlit, no depth test, each texel adds its grey times the current alpha.
static void additive()
{
    glDisable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
}

// The bound texture, upright over the whole viewport, in the current colour.
static void quad()
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 1);
    glVertex2f(0, 0);
    glTexCoord2f(0, 0);
    glVertex2f(0, 480);
    glTexCoord2f(1, 0);
    glVertex2f(640, 480);
    glTexCoord2f(1, 1);
    glVertex2f(640, 0);
    glEnd();
}

static void lattice(int w, int h)
{
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    cells();
}

// A 32 x 32 picture doubled with bilinear filtering up to 256 x 256 and added, soft, over
// the window; the full-size lattice clears the scratch pictures away first.
void glow()
{
    lattice(32, 32);
    glBindTexture(GL_TEXTURE_2D, T[0]);
    copy(32);
    additive();
    for (int n = 1; n < 4; n++) {
        int size = 32 << n;
        glViewport(0, 0, size, size);
        overlay();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindTexture(GL_TEXTURE_2D, T[n - 1]);
        quad();
        glBindTexture(GL_TEXTURE_2D, T[n]);
        copy(size);
    }
    lattice(640, 480);
    overlay();
    additive();
    glBindTexture(GL_TEXTURE_2D, T[3]);
    quad();
}

// A 128 x 128 picture added 24 times over the window, each layer showing a smaller
// middle part of it, fainter: streaks running out from the centre.
void zoom()
{
    lattice(128, 128);
    glBindTexture(GL_TEXTURE_2D, T[2]);
    copy(128);
    glViewport(0, 0, 640, 480);
    cells();
    overlay();
    additive();
    glBindTexture(GL_TEXTURE_2D, T[2]);
    float e = 0, a = 0.1;  // the layer's inset and alpha, both stepped in float
    glBegin(GL_QUADS);
    for (int n = 0; n < 24; n++) {
        glColor4f(1, 1, 1, a);
        glTexCoord2f(e, 1 - e);
        glVertex2f(0, 0);
        glTexCoord2f(e, e);
        glVertex2f(0, 480);
        glTexCoord2f(1 - e, e);
        glVertex2f(640, 480);
        glTexCoord2f(1 - e, 1 - e);
        glVertex2f(640, 0);
        e += 0.01;
        a -= 0.1 / 24;
    }
    glEnd();
}
