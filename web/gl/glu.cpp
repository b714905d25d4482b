// The web build's GLU: perspective and look-at matrices, spheres and partial disks cut into
// the same strips and fans as the desktop library, and mipmaps of power-of-two images.
#include <GL/glu.h>
#include <cmath>
#include <vector>

// How a quadric is drawn; the shows keep gluNewQuadric's settings.
struct GLUquadric {
    GLenum normals, style, orientation;
    GLboolean texture;
};

static const double PI = 3.14159265358979323846;
static const int CACHE = 240;  // slices and stacks are cut to fewer than this

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    double radians = fovy / 2 * PI / 180;
    double dz = zFar - zNear, sine = std::sin(radians);
    if (dz == 0 || sine == 0 || aspect == 0)
        return;
    double cot = std::cos(radians) / sine;
    GLdouble m[16] = {};
    m[0] = cot / aspect;
    m[5] = cot;
    m[10] = -(zFar + zNear) / dz;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / dz;
    glMultMatrixd(m);
}

static void normalize(float v[3])
{
    float r = std::sqrt(double(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    if (r == 0)
        return;
    v[0] /= r, v[1] /= r, v[2] /= r;
}

static void cross(const float a[3], const float b[3], float r[3])
{
    r[0] = a[1] * b[2] - a[2] * b[1];
    r[1] = a[2] * b[0] - a[0] * b[2];
    r[2] = a[0] * b[1] - a[1] * b[0];
}

// The view from the eye towards the centre, the up vector made square to it; in float.
void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
               GLdouble ux, GLdouble uy, GLdouble uz)
{
    float f[3] = {float(cx - ex), float(cy - ey), float(cz - ez)}, up[3] = {float(ux), float(uy), float(uz)}, s[3];
    normalize(f);
    cross(f, up, s);
    normalize(s);
    cross(s, f, up);
    GLfloat m[16] = {s[0], up[0], -f[0], 0, s[1], up[1], -f[1], 0, s[2], up[2], -f[2], 0, 0, 0, 0, 1};
    glMultMatrixf(m);
    glTranslated(-ex, -ey, -ez);
}

GLUquadric *gluNewQuadric(void)
{
    return new GLUquadric{GLU_SMOOTH, GLU_FILL, GLU_OUTSIDE, GL_FALSE};
}

void gluDeleteQuadric(GLUquadric *q)
{
    delete q;
}

void gluQuadricNormals(GLUquadric *q, GLenum n) { q->normals = n; }
void gluQuadricTexture(GLUquadric *q, GLboolean t) { q->texture = t; }
void gluQuadricOrientation(GLUquadric *q, GLenum o) { q->orientation = o; }
void gluQuadricDrawStyle(GLUquadric *q, GLenum s) { q->style = s; }

// The vertex of a sphere at slice i, stack j, with its normal and texture coordinates.
struct Sphere {
    float sa[CACHE + 1], ca[CACHE + 1];  // sine and cosine round the axis
    float sb[CACHE + 1], cb[CACHE + 1];  // radius times sine and cosine down from the top
    float nb[CACHE + 1], nc[CACHE + 1];  // sine and cosine down from the top, turned for inside
    const GLUquadric *q;
    int slices, stacks;
    void at(int i, int j) const
    {
        if (q->normals != GLU_NONE)
            glNormal3f(sa[i] * nb[j], ca[i] * nb[j], nc[j]);
        if (q->texture)
            glTexCoord2f(1 - float(i) / slices, 1 - float(j) / stacks);
        glVertex3f(sb[j] * sa[i], sb[j] * ca[i], cb[j]);
    }
};

// Filled, normals per vertex: untextured, the two caps are fans about the poles and the
// stacks between quad strips; textured, every stack is a quad strip.
void gluSphere(GLUquadric *q, GLdouble radius, GLint slices, GLint stacks)
{
    if (slices >= CACHE)
        slices = CACHE - 1;
    if (stacks >= CACHE)
        stacks = CACHE - 1;
    if (slices < 2 || stacks < 1 || radius < 0)
        return;
    Sphere s;
    s.q = q, s.slices = slices, s.stacks = stacks;
    bool out = q->orientation == GLU_OUTSIDE;
    // past the last slice too: the south pole's normal is read at the stack count
    for (int i = 0; i <= (stacks > slices ? stacks : slices); i++) {
        float a = 2 * PI * i / slices;
        s.sa[i] = std::sin(double(a)), s.ca[i] = std::cos(double(a));
    }
    for (int j = 0; j <= stacks; j++) {
        float a = PI * j / stacks;
        s.nb[j] = out ? std::sin(double(a)) : -std::sin(double(a));
        s.nc[j] = out ? std::cos(double(a)) : -std::cos(double(a));
        s.sb[j] = radius * std::sin(double(a));
        s.cb[j] = radius * std::cos(double(a));
    }
    s.sb[0] = s.sb[stacks] = 0;  // the poles come to a point
    s.sa[slices] = s.sa[0], s.ca[slices] = s.ca[0];
    int start = 0, finish = stacks;
    if (!q->texture) {
        start = 1, finish = stacks - 1;
        if (q->normals != GLU_NONE)
            glNormal3f(s.sa[0] * s.nb[0], s.ca[0] * s.nb[0], s.nc[0]);
        glBegin(GL_TRIANGLE_FAN);
        glVertex3f(0, 0, radius);
        for (int k = 0; k <= slices; k++)
            s.at(out ? slices - k : k, 1);
        glEnd();
        if (q->normals != GLU_NONE)
            glNormal3f(s.sa[stacks] * s.nb[stacks], s.ca[stacks] * s.nb[stacks], s.nc[stacks]);
        glBegin(GL_TRIANGLE_FAN);
        glVertex3f(0, 0, -radius);
        for (int k = 0; k <= slices; k++)
            s.at(out ? k : slices - k, stacks - 1);
        glEnd();
    }
    for (int j = start; j < finish; j++) {
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; i++) {
            s.at(i, out ? j + 1 : j);
            s.at(i, out ? j : j + 1);
        }
        glEnd();
    }
}

// Filled: rings of quad strips from the outer edge in, the innermost a fan when the
// inner radius is 0; the sweep runs clockwise seen from +z, from start degrees off +y.
void gluPartialDisk(GLUquadric *q, GLdouble inner, GLdouble outer, GLint slices, GLint loops,
                    GLdouble start, GLdouble sweep)
{
    if (slices >= CACHE)
        slices = CACHE - 1;
    if (slices < 2 || loops < 1 || outer <= 0 || inner < 0 || inner > outer)
        return;
    if (sweep < -360 || sweep > 360)
        sweep = 360;
    if (sweep < 0)
        start += sweep, sweep = -sweep;
    float sn[CACHE + 1], cs[CACHE + 1];
    float dr = outer - inner, off = start / 180 * PI;
    for (int i = 0; i <= slices; i++) {
        float a = off + ((PI * sweep) / 180) * i / slices;
        sn[i] = std::sin(double(a)), cs[i] = std::cos(double(a));
    }
    if (sweep == 360)
        sn[slices] = sn[0], cs[slices] = cs[0];
    bool out = q->orientation == GLU_OUTSIDE;
    if (q->normals != GLU_NONE)
        glNormal3f(0, 0, out ? 1 : -1);
    // the texture spans the outer circle's square
    auto at = [&](float r, int i) {
        float t = r / outer / 2;
        if (q->texture)
            glTexCoord2f(t * sn[i] + 0.5, t * cs[i] + 0.5);
        glVertex3f(r * sn[i], r * cs[i], 0);
    };
    int finish = loops;
    if (inner == 0) {
        finish = loops - 1;
        glBegin(GL_TRIANGLE_FAN);
        if (q->texture)
            glTexCoord2f(0.5f, 0.5f);
        glVertex3f(0, 0, 0);
        float r = outer - dr * (float(loops - 1) / loops);
        for (int k = 0; k <= slices; k++)
            at(r, out ? slices - k : k);
        glEnd();
    }
    for (int j = 0; j < finish; j++) {
        float lo = outer - dr * (float(j) / loops), hi = outer - dr * (float(j + 1) / loops);
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; i++) {
            at(out ? lo : hi, i);
            at(out ? hi : lo, i);
        }
        glEnd();
    }
}

static int components(GLenum f)
{
    return f == GL_LUMINANCE || f == GL_ALPHA ? 1 : f == GL_LUMINANCE_ALPHA ? 2 : f == GL_RGB ? 3 : f == GL_RGBA ? 4 : 0;
}

static bool power2(int n)
{
    return n > 0 && !(n & (n - 1));
}

// Level 0 as given, then each level the average of 2 x 2 texels of the one before (of
// 2 x 1 where a side is down to one), rounded, down to 1 x 1. Sides must be powers of two.
GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei w, GLsizei h, GLenum format,
                        GLenum type, const void *data)
{
    int n = components(format);
    if (!n || (type != GL_UNSIGNED_BYTE && type != GL_FLOAT))
        return GLU_INVALID_ENUM;
    if (!power2(w) || !power2(h))
        return GLU_INVALID_VALUE;
    glTexImage2D(target, 0, internalFormat, w, h, 0, format, type, data);
    // the levels below are worked in float, tightly packed
    int size = type == GL_FLOAT ? 4 : 1, row = (w * n * size + 3) & ~3;
    std::vector<float> img(size_t(w) * h * n);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w * n; x++) {
            const unsigned char *p = static_cast<const unsigned char *>(data) + y * row + x * size;
            img[size_t(y) * w * n + x] = type == GL_FLOAT ? *reinterpret_cast<const float *>(p) : *p;
        }
    for (int level = 1; w > 1 || h > 1; level++) {
        int nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        int dx = w > 1 ? 1 : 0, dy = h > 1 ? 1 : 0;
        std::vector<float> next(size_t(nw) * nh * n);
        for (int y = 0; y < nh; y++)
            for (int x = 0; x < nw; x++)
                for (int k = 0; k < n; k++) {
                    auto px = [&](int xx, int yy) { return img[(size_t(yy) * w + xx) * n + k]; };
                    float s = px(2 * x * dx, 2 * y * dy) + px(2 * x * dx + dx, 2 * y * dy) +
                              px(2 * x * dx, 2 * y * dy + dy) + px(2 * x * dx + dx, 2 * y * dy + dy);
                    next[(size_t(y) * nw + x) * n + k] = type == GL_FLOAT ? s / 4 : float(int(s + 2) / 4);
                }
        img.swap(next);
        w = nw, h = nh;
        std::vector<unsigned char> bytes;
        if (type == GL_UNSIGNED_BYTE) {
            // rows of a level are padded to 4 bytes, as glTexImage2D reads them
            int r = (w * n + 3) & ~3;
            bytes.assign(size_t(r) * h, 0);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w * n; x++)
                    bytes[size_t(y) * r + x] = (unsigned char)img[size_t(y) * w * n + x];
        }
        glTexImage2D(target, level, internalFormat, w, h, 0, format, type,
                     type == GL_FLOAT ? static_cast<const void *>(img.data()) : bytes.data());
    }
    return 0;
}
