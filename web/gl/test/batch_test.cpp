// The layer's batches to the bit: a display list's replay hands WebGL the same vertices
// and triangles as the same calls made one by one, and the lighting follows every change
// of the lights and the material between two draws.
#include "prefix.h"
#include <GL/gl.h>
#include <GL/glu.h>
#include "es.h"
#include "layer.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

static std::vector<unsigned char> sent;  // every buffer the layer has handed WebGL, in order

// A WebGL call that does nothing and returns 0.
template <class F> struct Stub;
template <class R, class... A> struct Stub<R(A...)> {
    static R call(A...) { return R(); }
};

// Every shader compiles and the program links.
static void compiled(GLuint, GLenum, GLint *ok)
{
    *ok = 1;
}

static void buffer(GLenum, long n, const void *p, GLenum)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    sent.insert(sent.end(), b, b + n);
}

// A fresh layer on WebGL calls that do nothing but keep the buffers.
static void start()
{
#define ES_STUB(r, n, p) es_gl##n = Stub<r p>::call;
    ES_CALLS(ES_STUB)
#undef ES_STUB
    es_glGetShaderiv = compiled;
    es_glBufferData = buffer;
    webgl_layer_start(64, 64);
    sent.clear();
}

static void view()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, 1, 0.5, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -3);
}

// Two lights, one of them near, specular, colour material and culling: all a vertex's lighting.
static void lights()
{
    static const float p0[4] = {1, 2, 1, 0}, p1[4] = {-1, 0.5f, 1, 1}, white[4] = {1, 1, 1, 1};
    static const float d1[4] = {0.3f, 0.6f, 0.9f, 1}, amb[4] = {0.2f, 0.1f, 0.05f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, p0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, white);
    glLightfv(GL_LIGHT1, GL_POSITION, p1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, d1);
    glLightfv(GL_LIGHT1, GL_AMBIENT, amb);
    glMaterialfv(GL_FRONT, GL_SPECULAR, white);
    glMaterialf(GL_FRONT, GL_SHININESS, 30);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_CULL_FACE);
}

static void quad(float x)
{
    glBegin(GL_QUADS);
    glVertex3f(x, -0.5f, 0);
    glVertex3f(x + 0.5f, -0.5f, 0);
    glVertex3f(x + 0.5f, 0.5f, 0);
    glVertex3f(x, 0.5f, 0);
    glEnd();
}

static GLuint inner;  // a list that leaves another normal behind

// Each scene's calls, made once directly and once from a list. Where the same vertex comes
// again in one, something between may or may not change what it becomes.
static void sphere() { gluSphere(gluNewQuadric(), 0.8, 24, 12); }
static void turned()  // the same quad, turned between
{
    quad(0);
    glRotatef(20, 0, 0, 1);
    quad(0);
}
static void recoloured()  // colour material makes a new colour a new material
{
    glColor3f(1, 0.5f, 0.2f);
    quad(0);
    glColor3f(0.2f, 0.5f, 1);
    quad(0);
    glColor3f(1, 0.5f, 0.2f);
    quad(0);
}
static void renormal()  // the normal from before the list, then one of the list equal to it or not
{
    quad(0);
    glNormal3f(0, 0, 1);
    quad(0);
    glNormal3f(0.6f, 0, 0.8f);
    quad(0);
    glNormal3f(0, 0, 1);
    quad(0);
}
static void nested()  // a list called between that leaves its own normal
{
    glNormal3f(0, 0, 1);
    quad(0);
    glCallList(inner);
    quad(0);
    glNormal3f(0, 0, 1);
    quad(0);
}
static void relit()  // the light moved and the material changed between
{
    static const float p[4] = {0, -1, 1, 1}, e[4] = {0.1f, 0, 0.2f, 1};
    quad(0);
    glLightfv(GL_LIGHT1, GL_POSITION, p);
    quad(0);
    glMaterialfv(GL_FRONT, GL_EMISSION, e);
    quad(0);
    glDisable(GL_LIGHT0);
    quad(0);
}
static void loose()  // vertices outside a begin and end are dropped, also when they repeat
{
    glVertex3f(0, -0.5f, 0);
    quad(0);
    glVertex3f(0, -0.5f, 0);
    quad(0);
}

struct Scene {
    const char *name;
    void (*draw)();
};
static const Scene scenes[] = {
    {"sphere", sphere}, {"turned", turned}, {"recoloured", recoloured}, {"renormal", renormal},
    {"nested", nested}, {"relit", relit}, {"loose", loose},
};

TEST(Batch, ListReplaysAsDirectCalls)
{
    for (const Scene &s : scenes) {
        std::vector<unsigned char> direct, replayed;
        for (int list = 0; list < 2; list++) {
            start();
            inner = glGenLists(2);
            glNewList(inner, GL_COMPILE);
            glNormal3f(0.6f, 0, 0.8f);
            quad(0.5f);
            glEndList();
            view();
            lights();
            glNormal3f(0.8f, 0, 0.6f);
            if (list) {
                glNewList(inner + 1, GL_COMPILE);
                s.draw();
                glEndList();
                glCallList(inner + 1);
                glCallList(inner + 1);  // the list again, from where the first left the state
            } else {
                s.draw();
                s.draw();
            }
            webgl_layer_finish();
            (list ? replayed : direct) = sent;
        }
        ASSERT_FALSE(direct.empty()) << s.name;
        EXPECT_TRUE(direct == replayed) << s.name << ": the list's replay hands WebGL other bytes";
    }
}

// Each change of state that the lighting of a vertex depends on, made between two quads.
enum { LIGHT, MATERIAL, MODEL, DISABLE, COLOUR, TRACK };
struct Change {
    const char *name;
    int call;
    GLenum a, b;  // the light or face, and what of it
    float v[4];
};
static const Change changes[] = {
    {"a light's ambient", LIGHT, GL_LIGHT0, GL_AMBIENT, {0.3f, 0.2f, 0.1f, 1}},
    {"a light's diffuse", LIGHT, GL_LIGHT1, GL_DIFFUSE, {0.9f, 0.2f, 0.4f, 1}},
    {"a light's specular", LIGHT, GL_LIGHT0, GL_SPECULAR, {0, 0, 0, 1}},
    {"a light moved near", LIGHT, GL_LIGHT0, GL_POSITION, {1, 1, 2, 1}},
    {"a light moved to infinity", LIGHT, GL_LIGHT1, GL_POSITION, {1, 1, 2, 0}},
    {"a light's attenuation", LIGHT, GL_LIGHT1, GL_QUADRATIC_ATTENUATION, {0.5f}},
    {"a light turned off", DISABLE, GL_LIGHT1, 0, {}},
    {"the light model's ambient", MODEL, 0, GL_LIGHT_MODEL_AMBIENT, {0.4f, 0.4f, 0.1f, 1}},
    {"the emission", MATERIAL, GL_FRONT, GL_EMISSION, {0.2f, 0.1f, 0, 1}},
    {"the material's specular", MATERIAL, GL_FRONT, GL_SPECULAR, {0, 0, 0, 1}},
    {"the shininess", MATERIAL, GL_FRONT, GL_SHININESS, {5}},
    {"the tracked colour", COLOUR, 0, 0, {0.3f, 0.9f, 0.6f, 1}},
    {"colour material's mode", TRACK, GL_FRONT, GL_SPECULAR, {}},
};

static void make(const Change &c)
{
    switch (c.call) {
    case LIGHT: glLightfv(c.a, c.b, c.v); break;
    case MATERIAL: glMaterialfv(c.a, c.b, c.v); break;
    case MODEL: glLightModelfv(c.b, c.v); break;
    case DISABLE: glDisable(c.a); break;
    case COLOUR: glColor4f(c.v[0], c.v[1], c.v[2], c.v[3]); break;
    case TRACK: glColorMaterial(c.a, c.b); break;
    }
}

// A fresh layer set to draw the lit quads of the checks below.
static void scene()
{
    start();
    view();
    lights();
    glColor3f(1, 0.5f, 0.2f);
}

TEST(Batch, LightingFollowsEachChange)
{
    for (const Change &c : changes) {
        // one quad, the change, another: the second as the change alone would draw it
        scene();
        quad(-0.5f);
        glFinish();
        std::vector<unsigned char> first = sent;
        make(c);
        quad(0);
        webgl_layer_finish();
        std::vector<unsigned char> both = sent;

        scene();
        make(c);
        quad(0);
        webgl_layer_finish();
        std::vector<unsigned char> alone = first;
        alone.insert(alone.end(), sent.begin(), sent.end());
        EXPECT_TRUE(both == alone) << c.name << ": the quad after it is lit as before it";

        scene();  // and the change does change the quad
        quad(0);
        webgl_layer_finish();
        EXPECT_FALSE(std::vector<unsigned char>(both.begin() + first.size(), both.end()) == sent) << c.name;
    }
}

// The lights as they were before an attribute push, once popped: the third quad is lit
// as the first, not as the second with a light off.
TEST(Batch, PopRestoresTheLighting)
{
    scene();
    quad(0);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_LIGHT0);
    quad(0);
    glPopAttrib();
    quad(0);
    webgl_layer_finish();
    const size_t q = 4 * 40;  // a quad's four vertices, the first buffer handed over
    ASSERT_GE(sent.size(), 3 * q);
    EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + q, sent.begin() + 2 * q));
    EXPECT_FALSE(std::equal(sent.begin(), sent.begin() + q, sent.begin() + q));
}
