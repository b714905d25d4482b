// The layer's GLU against the desktop's libGLU, call for call: both build their spheres,
// disks and matrices into a recorder that stands in for GL, and the two records must
// be the same calls with the same numbers to the bit.
#include "prefix.h"
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// It points at a vector local to the test's loop and must be set before a library runs, as put()
// writes through it without a null test.
static std::vector<std::string> *log_to;  // the record being written

// Turns a call into one line of text, its name and then its numbers; glBegin(GL_TRIANGLE_FAN)
// gives "begin 0x1.8p+2". Float arguments reach it widened to double, which changes no value. With
// n at 0, v is not read and may be null.
static void put(const char *name, int n, const double *v)
{
    std::string s = name;
    char b[32];
    for (int i = 0; i < n; i++) {
        // Hexadecimal floats drop no bits, so two different finite numbers never print alike, and
        // even 0 and -0 differ. The longest takes 25 characters with its space, which fits b.
        snprintf(b, sizeof b, " %a", v[i]);
        s += b;
    }
    log_to->push_back(s);
}

// A texture image as its numbers and a sum of its bytes (rows 4-byte aligned); the proxy
// target the desktop library asks about sizes with is not recorded.
static void image(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                  GLenum format, GLenum type, const void *data)
{
    // This has to come before the sum, which reads data without a null test.
    if (target != GL_TEXTURE_2D)
        return;
    int n = format == GL_RGB ? 3 : format == GL_RGBA ? 4 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
    // The row length rounded up to a multiple of 4: one RGB byte texel makes (3 + 3) & ~3 = 4. The
    // loop below stops at the texels' own bytes, so the padding, whose content may differ between
    // the libraries, stays out of the sum.
    int size = type == GL_FLOAT ? 4 : 1, row = (w * n * size + 3) & ~3;
    // Each step multiplies by 31, so the order of the bytes counts: 1, 2 gives 33 and 2, 1 gives
    // 63. Unsigned overflow just wraps, the same way for both libraries.
    unsigned long sum = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w * n * size; x++)
            sum = sum * 31 + static_cast<const unsigned char *>(data)[y * row + x];
    // The remainder keeps the sum below 1000003, which a double holds exactly.
    double v[9] = {double(level), double(internal), double(w), double(h), double(border), double(format), double(type), double(sum % 1000003)};
    put("teximage", 8, v);
}

// What the desktop library asks of GL while it builds mipmaps: the version, a large size
// limit, GL's default pixel storage, and proxy images that always fit.
#define GL_MAX_TEXTURE_SIZE 0x0D33
#define GL_UNPACK_ALIGNMENT 0x0CF5
#define GL_PACK_ALIGNMENT 0x0D05
#define GL_TEXTURE_WIDTH 0x1000
// The alignment of 4 must agree with the rows image() steps through.
extern "C" void glGetIntegerv(GLenum p, GLint *v)
{
    *v = p == GL_MAX_TEXTURE_SIZE ? 8192 : p == GL_UNPACK_ALIGNMENT || p == GL_PACK_ALIGNMENT ? 4 : 0;
}
// Dropped without a record, since only the calls that both libraries should make alike are
// compared.
extern "C" void glPixelStorei(GLenum, GLint) {}
extern "C" const GLubyte *glGetString(GLenum)
{
    return reinterpret_cast<const GLubyte *>("1.1");
}
extern "C" void glGetTexLevelParameteriv(GLenum, GLint, GLenum p, GLint *v)
{
    *v = p == GL_TEXTURE_WIDTH ? 1 : 1;
}

// The desktop GLU calls these names; the layer's GLU calls the renamed ones.
#define RECORDER(P)                                                                             \
    extern "C" void P##glBegin(GLenum m) { double v = m; put("begin", 1, &v); }                 \
    extern "C" void P##glEnd(void) { put("end", 0, nullptr); }                                  \
    extern "C" void P##glVertex3f(GLfloat x, GLfloat y, GLfloat z)                              \
    {                                                                                           \
        double v[3] = {x, y, z};                                                                \
        put("vertex", 3, v);                                                                    \
    }                                                                                           \
    extern "C" void P##glNormal3f(GLfloat x, GLfloat y, GLfloat z)                              \
    {                                                                                           \
        double v[3] = {x, y, z};                                                                \
        put("normal", 3, v);                                                                    \
    }                                                                                           \
    extern "C" void P##glTexCoord2f(GLfloat s, GLfloat t)                                       \
    {                                                                                           \
        double v[2] = {s, t};                                                                   \
        put("texcoord", 2, v);                                                                  \
    }                                                                                           \
    extern "C" void P##glMultMatrixf(const GLfloat *m)                                          \
    {                                                                                           \
        double v[16];                                                                           \
        for (int i = 0; i < 16; i++)                                                            \
            v[i] = m[i];                                                                        \
        put("matrix", 16, v);                                                                   \
    }                                                                                           \
    extern "C" void P##glMultMatrixd(const GLdouble *m) { put("matrix", 16, m); }               \
    extern "C" void P##glTranslated(GLdouble x, GLdouble y, GLdouble z)                         \
    {                                                                                           \
        double v[3] = {x, y, z};                                                                \
        put("translate", 3, v);                                                                 \
    }                                                                                           \
    extern "C" void P##glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w,      \
                                    GLsizei h, GLint border, GLenum format, GLenum type,        \
                                    const void *data)                                           \
    {                                                                                           \
        image(target, level, internal, w, h, border, format, type, data);                       \
    }
#undef glBegin
#undef glEnd
#undef glVertex3f
#undef glNormal3f
#undef glTexCoord2f
#undef glMultMatrixf
#undef glMultMatrixd
#undef glTranslated
#undef glTexImage2D
// An empty P leaves the names bare, for the desktop library to link to. The undefs have to come
// first, because a macro of the same name would still be expanded after the pasting.
RECORDER()
RECORDER(wgl_)

// The desktop library's entry points, under their own names.
#undef gluNewQuadric
#undef gluDeleteQuadric
#undef gluQuadricTexture
#undef gluQuadricOrientation
#undef gluSphere
#undef gluPartialDisk
#undef gluPerspective
#undef gluLookAt
#undef gluBuild2DMipmaps
extern "C" {
// Declared by hand, with C linkage, because the header was read while the names were still being
// renamed and so declared the layer's functions.
GLUquadric *gluNewQuadric(void);
void gluDeleteQuadric(GLUquadric *);
void gluQuadricTexture(GLUquadric *, GLboolean);
void gluQuadricOrientation(GLUquadric *, GLenum);
void gluSphere(GLUquadric *, GLdouble, GLint, GLint);
void gluPartialDisk(GLUquadric *, GLdouble, GLdouble, GLint, GLint, GLdouble, GLdouble);
void gluPerspective(GLdouble, GLdouble, GLdouble, GLdouble);
void gluLookAt(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
GLint gluBuild2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *);
}

// One case run through both libraries; f gets the library's calls to make.
struct Glu {
    // A quadric belongs to the library that made it, as each lays out the struct its own way; a
    // case must make, use and drop it through the same table.
    GLUquadric *(*make)(void);
    void (*drop)(GLUquadric *);
    void (*texture)(GLUquadric *, GLboolean);
    // Takes either orientation, GLU_OUTSIDE as well as GLU_INSIDE.
    void (*inside)(GLUquadric *, GLenum);
    void (*sphere)(GLUquadric *, GLdouble, GLint, GLint);
    void (*disk)(GLUquadric *, GLdouble, GLdouble, GLint, GLint, GLdouble, GLdouble);
    void (*perspective)(GLdouble, GLdouble, GLdouble, GLdouble);
    void (*look)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    GLint (*mipmaps)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *);
};
static const Glu desktop = {gluNewQuadric, gluDeleteQuadric, gluQuadricTexture, gluQuadricOrientation,
                            gluSphere, gluPartialDisk, gluPerspective, gluLookAt, gluBuild2DMipmaps};
// The order must follow the fields of Glu.
static const Glu layer = {wgl_gluNewQuadric, wgl_gluDeleteQuadric, wgl_gluQuadricTexture, wgl_gluQuadricOrientation,
                          wgl_gluSphere, wgl_gluPartialDisk, wgl_gluPerspective, wgl_gluLookAt, wgl_gluBuild2DMipmaps};

struct Case {
    const char *name;
    // A plain function pointer, so the lambdas below can capture nothing and get all they call
    // from the table.
    void (*run)(const Glu &);
};

// The untextured spheres reach the fans at the poles: 40 slices by 20 stacks make two fans and 18
// quad strips between them.
static const Case cases[] = {
    {"fine sphere", [](const Glu &g) { GLUquadric *q = g.make(); g.sphere(q, 0.1, 40, 20); g.drop(q); }},
    {"coarse sphere", [](const Glu &g) { GLUquadric *q = g.make(); g.sphere(q, 0.1, 8, 4); g.drop(q); }},
    {"wire sphere", [](const Glu &g) { GLUquadric *q = g.make(); g.sphere(q, 10, 5, 5); g.drop(q); }},
    {"textured sphere inside", [](const Glu &g) {
         GLUquadric *q = g.make();
         // With texture on there are no fans: the 3 stacks become 3 quad strips of 16 vertices,
         // each with its texture coordinates.
         g.texture(q, GL_TRUE);
         // Turns the normals round and swaps the order within each pair of vertices.
         g.inside(q, GLU_INSIDE);
         g.sphere(q, 2.5, 7, 3);
         g.drop(q);
     }},
    {"disk sweeps", [](const Glu &g) {
         GLUquadric *q = g.make();
         // The edges of the sweep's range: 0 puts all slices at one angle, 360 must close exactly
         // on its first vertex, -45 becomes 45 begun 45 degrees earlier, and 400 is drawn as 360.
         for (int sweep : {0, 1, 90, 181, 359, 360, -45, 400})
             g.disk(q, 5, 10, 32, 32, 0, sweep);
         // Four loops over a radius of 3 leave three quad strips and a fan of radius 0.75.
         g.disk(q, 0, 3, 12, 4, 30, 200);  // a fan at the middle
         g.texture(q, GL_TRUE);
         // The start is negative and the hole open: the angles run from -10 to 110 degrees, and
         // the texture coordinates lie 1/6 from the middle at the inner edge and 1/2 at the outer.
         g.disk(q, 1, 3, 6, 2, -10, 120);
         g.drop(q);
     }},
    {"perspective and look-at", [](const Glu &g) {
         // Here m[10] is -100.5 / 99.5, about -1.01, and m[14] is -100 / 99.5, about -1.005.
         g.perspective(45, 1.3333333333333333, 0.5, 100);
         g.perspective(45, 1.3, 0.1, 1000);
         g.look(3 * std::cos(0.37), 0, 3 * std::sin(0.37), 0, 0, 0, 0, 1, 0);
         // Looking down from above, the up vector is not square to the view; it comes out as about
         // (0, 0.995, -0.0995).
         g.look(0, 5, 50, 0, 0, 0, 0, 1, 0);
         g.look(0.12f, -1.7f, -3.1f, 0.5f, -1.2f, -11.3f, 0, 1, 0);
     }},
    {"mipmaps", [](const Glu &g) {
         // Filled the same way on each run, so both libraries read equal pixels. The cast keeps
         // the low 8 bits: x = 63, y = 0, k = 0 gives 441, stored as 185.
         static unsigned char rgb[64][64][3];
         static float grey[8][16];
         for (int y = 0; y < 64; y++)
             for (int x = 0; x < 64; x++)
                 for (int k = 0; k < 3; k++)
                     rgb[y][x][k] = (unsigned char)(x * 7 + y * 13 + k * 101 + (x * y) % 17);
         for (int y = 0; y < 8; y++)
             for (int x = 0; x < 16; x++)
                 grey[y][x] = (x + y) % 3 ? 1.0f : 0.25f;
         // Seven images, 64 x 64 down to 1 x 1; the rows of the levels 2 and 1 texels wide need
         // padding.
         g.mipmaps(GL_TEXTURE_2D, 3, 64, 64, GL_RGB, GL_UNSIGNED_BYTE, rgb);
         // The sides differ, so the height reaches 1 first and the last step averages 2 x 1
         // texels. The first texel of level 1 is (0.25 + 1 + 1 + 1) / 4 = 0.8125.
         g.mipmaps(GL_TEXTURE_2D, 1, 16, 8, GL_LUMINANCE, GL_FLOAT, grey);
     }},
};

TEST(Glu, TessellatesAndBuildsMatricesAsTheDesktopLibrary)
{
    for (const Case &c : cases) {
        std::vector<std::string> want, got;
        // Both sets of recorders write through this one pointer, so it must be moved before each
        // run or the calls would land in one record.
        log_to = &want;
        c.run(desktop);
        log_to = &got;
        c.run(layer);
        // Two empty records would compare equal, so an empty one ends the test.
        ASSERT_FALSE(want.empty()) << c.name;
        // Only the calls both records have can be compared; a record that merely stops early shows
        // up in the check of the sizes.
        size_t n = std::min(want.size(), got.size()), i = 0;
        while (i < n && want[i] == got[i])
            i++;
        EXPECT_EQ(want.size(), got.size()) << c.name << ": calls";
        // Reports the first difference alone, since one call too many shifts all that follow it.
        if (i < n)
            ADD_FAILURE() << c.name << ": call " << i << " is \"" << got[i] << "\", the desktop's \"" << want[i] << "\"";
    }
}
