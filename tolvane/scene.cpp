// tolvane's pictures: the four textures, the bending tube, the object, its glow and the
// end word, and the clocks and phases that move them from frame to frame.
#include "tolvane.h"
#include <cmath>
#include <cstdlib>

float AL = 0.5f;              // brightness offset of the tube: falls in phase 3, rises in phase 2
float P = 0, A1 = 0, A2 = 0;  // phase clock, tube bend, object clock
GLuint b, i1, i2, i3;         // feedback snapshot, checkerboard, noise texture, END bitmap
GLuint cur;                   // the texture on the tube
GLUquadric *q;                // the sphere's and the disk's quadric
float g[33][33][3];           // tube grid, remade every frame

// One light, set while the model-view matrix is the identity, so it stays fixed to
// the eye; the object's edges 5 pixels wide.
void lights()
{
    static const float dim[4] = {0.2f, 0.2f, 0.2f, 1}, at[4] = {0, 5, 10, 1}, grey[4] = {0.3f, 0.3f, 0.3f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, dim);
    glLightfv(GL_LIGHT0, GL_POSITION, at);
    glLightfv(GL_LIGHT0, GL_AMBIENT, dim);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMateriali(GL_FRONT, GL_SHININESS, 128);
    glLineWidth(5);
}

// A texture with nearest-texel minification, filled through the mipmap builder.
static GLuint make(GLint parts, int w, int ht, GLenum format, GLenum type, const void *data)
{
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gluBuild2DMipmaps(GL_TEXTURE_2D, parts, w, ht, format, type, data);
    return t;
}

void textures()
{
    static Uint8 blank[64][64][3];  // b's first content, never shown: each frame replaces it first
    static Uint8 ck[64][64][3], nz[64][64][3];
    static const float X = 1, o = 0;
    static const float end[8][16] = {  // the word END, first row at the top
        {X, X, X, X, o, X, o, o, o, X, o, X, X, X, o, o},
        {X, X, X, X, o, X, o, o, o, X, o, X, o, X, X, o},
        {X, X, o, o, o, X, X, o, o, X, o, X, o, X, X, o},
        {X, X, X, o, o, X, X, X, o, X, o, X, o, X, X, o},
        {X, X, X, o, o, X, o, X, X, X, o, X, o, X, X, o},
        {X, X, o, o, o, X, o, o, X, X, o, X, o, X, X, o},
        {X, X, X, X, o, X, o, o, o, X, o, X, o, X, X, o},
        {X, X, X, X, o, X, o, o, o, X, o, X, X, X, o, o},
    };
    for (int r = 0; r < 64; r++) {
        for (int c = 0; c < 64; c++) {
            Uint8 v = (r ^ c) & 8 ? 255 : 0;  // 8x8 squares, black at the first corner
            ck[r][c][0] = ck[r][c][1] = ck[r][c][2] = v;
            float x = (r - 32) / 32.0f, y = (32 - c) / 32.0f;
            int d = int(100 * (1 - x * x - y * y));  // a dome, -100 in the corners to 100 in the middle
            Uint8 D = Uint8(d);
            nz[r][c][0] = r % 3 == 0 ? 3 * D / 5 : 1;
            nz[r][c][1] = rand() % 255;
            nz[r][c][2] = c % 5 == 0 ? D : 1;
        }
    }
    b = make(3, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, blank);
    i1 = make(3, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, ck);
    i2 = make(3, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, nz);
    i3 = make(1, 16, 8, GL_LUMINANCE, GL_FLOAT, end);
}

// Ring j is a circle about the swaying centre line, its radius falling from 3 to 1/3.
void grid()
{
    for (int i = 0; i < 33; i++) {
        for (int j = 0; j < 33; j++) {
            double t = 0.19625 * i;
            double s = 3 - j / 12.0;
            float u = 2 * j + A1;
            float x = std::cos(t) + 2 * std::sin(double(u / 29)) + std::cos(double(u / 13)) -
                      2 * std::sin(double(A1 / 29)) - std::cos(double(A1 / 13));
            float y = std::sin(t) + 2 * std::cos(double(u / 33)) + std::sin(double(u / 17)) -
                      2 * std::cos(double(A1 / 33)) - std::sin(double(A1 / 17));
            g[i][j][0] = s * x;
            g[i][j][1] = s * y;
            g[i][j][2] = -j;
        }
    }
}

// The camera rides in the tube: from the middle of ring 3 towards the middle of ring 11.
static void camera()
{
    float e[3], c[3];
    for (int k = 0; k < 3; k++) {
        e[k] = (g[0][3][k] + g[15][3][k]) / 2;
        c[k] = (g[0][11][k] + g[15][11][k]) / 2;
    }
    gluLookAt(e[0], e[1], e[2], c[0], c[1], c[2], 0, 1, 0);
}

// Bands from the far end forward, each painted over the ones behind it; unlit, so
// the grey level alone shades it.
static void tube()
{
    glBindTexture(GL_TEXTURE_2D, cur);
    glDisable(GL_LIGHTING);
    glBegin(GL_QUADS);
    for (int k = 1; k <= 32; k++) {
        int d = 32 - k;
        for (int m = 0; m <= 32; m++) {
            float l = AL + k / 33.0;
            glColor3d(l, l, l);
            glTexCoord2d(d / 33.0, m / 33.0);
            glVertex3fv(g[m][d]);
            glTexCoord2d((d + 1) / 33.0, m / 33.0);
            glVertex3fv(g[m][d + 1]);
            glTexCoord2d((d + 1) / 33.0, (m + 1) / 33.0);
            glVertex3fv(g[(m + 1) % 33][d + 1]);
            glTexCoord2d(d / 33.0, (m + 1) / 33.0);
            glVertex3fv(g[(m + 1) % 33][d]);
        }
    }
    glEnd();
    glEnable(GL_LIGHTING);
}

void Z()
{
    float c[4] = {0.4f, 0.2f, h > 1 ? 0.8f : 0.0f, 1};  // violet, red in the last phase
    glDisable(GL_TEXTURE_2D);
    glLoadIdentity();
    gluLookAt(0, 5, 50, 0, 0, 0, 0, 1, 0);
    glTranslated(5 * std::cos(double(A2 / 50)), 10 * std::sin(double(A2 / 50)), 10 * std::sin(double(A2 / 100)) - 50);
    glRotated(A2 / 2, 1, 0, 0);
    glRotated(A2 / 3, 0, 1, 0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, c);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (h > 1)
        gluSphere(q, 10, 5, 5);
    else
        gluPartialDisk(q, 5, 10, 32, 32, 0, sm % 360);  // sweeps with the sound's call count
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
}

// 25 ever closer crops of the snapshot, added over the window. Lighting stays on, so
// each takes the object's lit material for its colour, times the snapshot's grey.
static void glow()
{
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, b);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    float e = 0;  // the inset of the crop on each side
    for (int k = 0; k < 25; k++) {
        glColor4d(1, 1, 1, 0.2 - 0.008 * k);
        glTexCoord2f(e, 1 - e);
        glVertex2i(0, 0);
        glTexCoord2f(e, e);
        glVertex2i(0, 480);
        glTexCoord2f(1 - e, e);
        glVertex2i(640, 480);
        glTexCoord2f(1 - e, 1 - e);
        glVertex2i(640, 0);
        e += 0.02;
    }
    glEnd();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// The word END in cyan over the window, sliding with the scrolled texture matrix.
static void word()
{
    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, i3);
    glBegin(GL_QUADS);
    glColor4d(0, 1, 1, 0.75);
    glTexCoord2i(0, 0);
    glVertex2i(0, 0);
    glTexCoord2i(0, 1);
    glVertex2i(0, 480);
    glTexCoord2i(1, 1);
    glVertex2i(640, 480);
    glTexCoord2i(1, 0);
    glVertex2i(640, 0);
    glEnd();
    glEnable(GL_LIGHTING);
}

void draw()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // the object alone in a small corner,
    glViewport(0, 0, 128, 128);                          // taken as the glow's snapshot
    Z();
    glBindTexture(GL_TEXTURE_2D, b);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 0, 0, 128, 128, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, 640, 480);
    glLoadIdentity();
    grid();
    camera();
    if (h > 1)
        tube();
    Z();
    glow();
    if (h <= 1)
        word();
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void clocks(SDL_AudioSpec *a)
{
    P += 0.05;
    A1 = 13 * std::sin(double(P));
    A2 += 10;
    if (h == 2) {
        if (a->freq <= 44099) {  // the first frame of phase 2: the sound goes on at 44100 Hz
            a->freq = 44100;
            SDL_CloseAudio();
            SDL_OpenAudio(a, nullptr);  // if this fails the show goes on silent; it is not tried again
            SDL_PauseAudio(0);
        }
        if (AL < 1)
            AL += 0.05;  // the tube brightens back
    }
    if (h == 3) {
        AL -= 0.05;  // the tube darkens from its far end
        if (AL < -0.5) {
            cur = i2;  // blacked out: phase 2 comes on the noise texture
            h = 2;
        }
    }
}
