// The web build's OpenGL 1.1: desktop GL's fixed-function rules, transformed and lit on the
// CPU in float as Mesa does, drawn as batches of triangles through one WebGL program.
#include "es.h"
#include "layer.h"
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// One light as GL keeps it; its position is in eye coordinates.
struct Light {
    float a[4], d[4], s[4], p[4];
    float k0, k1, k2;  // constant, linear and quadratic attenuation
    float v[3], h[3];  // a directional light's unit direction and half vector
};

// Everything glPushAttrib saves (the shows push every group at once, so all is one block).
struct Attrib {
    bool lighting, cmat, depth, blend, cull, tex2d, normalize;
    bool on[8];                                 // which lights are enabled
    Light L[8];
    float ambient[4];                           // the light model's ambient
    float ma[4], md[4], ms[4], me[4], shine;  // the front material
    GLenum cmface, cmmode;                      // what the current colour tracks
    GLenum shade, poly;                         // shading and polygon mode (both faces)
    float width;                                // line width in pixels
    GLenum bsrc, bdst, dfunc;
    float clear[4], cdepth;
    int vp[4];                                  // viewport x, y, width, height
    GLenum mode;                                // matrix mode
    float color[4], normal[3], tc[2];           // the current vertex attributes
    GLuint bound;                               // texture bound to GL_TEXTURE_2D
};

// A vertex through transform and lighting: clip position, colour, texture coordinates.
struct Vert {
    float p[4], c[4], t[2];
};
static_assert(sizeof(Vert) == 10 * sizeof(float), "a vertex is laid out as the batch holds it");

// A texture's image as far as completeness goes.
struct Tex {
    int w[16], h[16];  // size of each level, 0 while undefined
    GLenum minf, magf;
};

// A recorded call of a display list: its code and arguments (a vertex's e[0] is 1 + the
// place among the list's vertices of an earlier one it repeats, e[1] 1 + its own place
// if a later one repeats it; 0 if not).
struct Op {
    int k;
    GLenum e[2];
    float f[4];
};

enum {
    O_BEGIN, O_END, O_VERTEX, O_NORMAL, O_COLOR, O_TEXCOORD, O_ENABLE, O_DISABLE, O_SHADE,
    O_POLY, O_WIDTH, O_BLEND, O_DEPTH, O_MODE, O_IDENTITY, O_PUSH, O_POP, O_TRANSLATE,
    O_ROTATE, O_SCALE, O_MULT, O_LIGHT, O_LIGHTMODEL, O_MATERIAL, O_COLORMAT, O_BIND, O_CALL
};

static Attrib S;                          // the current state
static std::vector<Attrib> saved;         // glPushAttrib's stack
static std::vector<float> M[3];           // modelview, projection, texture stacks, 16 floats a level
static float mvp[16], inv[9];             // projection times modelview; inverse of modelview's 3x3
static bool dirty = true;                 // mvp and inv are out of date
static GLenum err;                        // the first error since glGetError
static std::vector<Tex> tex;              // by texture name
static std::vector<std::vector<Op>> lists;  // by list name; 0 is unused
static std::vector<Vert> again;           // a list's vertices as its replay made them, by their place in it
static int rec;                           // the list being recorded, 0 when none
static GLenum recmode;                    // GL_COMPILE or GL_COMPILE_AND_EXECUTE
static GLenum prim = ~0u;                 // the primitive between glBegin and glEnd
static std::vector<Vert> pv;              // its vertices so far
static bool varr, narr;                   // the vertex and normal arrays enabled
static const float *vptr, *nptr;          // their float data
static int vsize, vstride, nstride;       // components and strides in floats
static int W, H;                          // the canvas

// What lighting a vertex needs of each light that is on, made again once a light, the
// material, the light model or an enable has changed (the products are the same float
// products the equation takes, only taken once).
struct Lit {
    const Light *L;
    float am[3];      // the light's ambient times the material's
    bool positional;  // its direction and half vector change from vertex to vertex
    bool shiny;       // both the light and the material have specular
};
static Lit lit[8];     // the lights that are on, in order
static int nlit;       // how many
static float unlit[3]; // the colour with no light on: emission plus model ambient times material ambient
static bool near;      // some light is positional: a vertex needs its eye position
static bool stale = true;  // lit, unlit and near are out of date

// The batch: triangles waiting to be drawn under one raster state, as vertices of 10
// floats and 16-bit indices; a smooth filled primitive's triangles share its vertices.
struct Key {
    bool blend, depth, cull;
    GLenum bsrc, bdst, dfunc;
    GLuint tex;  // 0 for untextured
    int vp[4];
};
static std::vector<float> batch;  // the vertices
static std::vector<GLushort> idx;  // three a triangle
static const Vert *vs0;            // the primitive's first vertex, while culling
static std::vector<float> ndc;     // its vertices' x/w and y/w, in the same order
static const Vert *shared;   // the primitive whose vertices are in the batch, from index first
static int first;
static Key bk, applied;      // the batch's raster state, and the one WebGL has
static bool fresh = true;    // WebGL's state is unknown: set all of it on the next draw
static GLuint prog, vbo, ibo;  // the one program; the batch's vertex and index buffers
static GLint utex;           // the program's "textured" uniform
struct Layers {
    GLint prog, maps;  // the program (-1 where it does not link, 0 before it is made) and its crops' uniform
};
static Layers lprog[33][2];  // programs adding a run of layers, by count and blending (source one, source alpha)
static GLuint kept, keptfb;  // a check run's frame kept for later, and the framebuffer it is read through
static bool nokeep;          // this WebGL cannot read a kept frame back: frames are read at once

static void error(GLenum e)
{
    if (!err)
        err = e;
}

static void record(int k, GLenum e0 = 0, GLenum e1 = 0, float a = 0, float b = 0, float c = 0, float d = 0)
{
    lists[rec].push_back(Op{k, {e0, e1}, {a, b, c, d}});
}

// Records the call while a list is compiled; under GL_COMPILE the call then ends there.
#define REC(...)                       \
    if (rec) {                         \
        record(__VA_ARGS__);           \
        if (recmode == GL_COMPILE)     \
            return;                    \
    }

static const float I16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static float *top()
{
    std::vector<float> &m = M[S.mode - GL_MODELVIEW];
    return &m[m.size() - 16];
}

// r = a b for column-major 4x4 matrices, in float.
static void mul(float *r, const float *a, const float *b)
{
    float t[16];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            t[j * 4 + i] = a[i] * b[j * 4] + a[4 + i] * b[j * 4 + 1] + a[8 + i] * b[j * 4 + 2] + a[12 + i] * b[j * 4 + 3];
    memcpy(r, t, sizeof t);
}

static void multiply(const float *m)
{
    float *t = top();
    mul(t, t, m);
    dirty = true;
}

// The model-view and projection products a vertex needs, made again after a change.
static void update()
{
    const float *mv = &M[0][M[0].size() - 16];
    mul(mvp, &M[1][M[1].size() - 16], mv);
    float a = mv[0], b = mv[4], c = mv[8], d = mv[1], e = mv[5], f = mv[9], g = mv[2], h = mv[6], i = mv[10];
    float A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
    float det = a * A + b * B + c * C;
    float q = det != 0 ? 1 / det : 0;
    // inv holds the inverse by rows: n_eye[j] = sum_k n[k] inv[k*3+j] (the inverse transpose).
    inv[0] = A * q, inv[1] = (c * h - b * i) * q, inv[2] = (b * f - c * e) * q;
    inv[3] = B * q, inv[4] = (a * i - c * g) * q, inv[5] = (c * d - a * f) * q;
    inv[6] = C * q, inv[7] = (b * g - a * h) * q, inv[8] = (a * e - b * d) * q;
    dirty = false;
}

// A transformed point: ((c0 x + c1 y) + c2 z) + c3 w.
static void xform(float *r, const float *m, float x, float y, float z, float w)
{
    for (int i = 0; i < 4; i++)
        r[i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i] * w;
}

static float clamp1(float v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

// The unit vector half way between the unit vector v and the viewer at infinity (+z).
static void half(float *h, const float *v)
{
    float x = v[0], y = v[1], z = v[2] + 1;
    float l = std::sqrt(double(x * x + y * y + z * z));
    h[0] = x / l, h[1] = y / l, h[2] = z / l;
}

// The lights that are on and their constant terms, from the state.
static void prepare()
{
    const float *ma = S.ma;
    bool specular = S.ms[0] != 0 || S.ms[1] != 0 || S.ms[2] != 0;
    for (int k = 0; k < 3; k++)
        unlit[k] = S.me[k] + S.ambient[k] * ma[k];
    nlit = 0, near = false;
    for (int l = 0; l < 8; l++) {
        if (!S.on[l])
            continue;
        const Light &L = S.L[l];
        Lit &q = lit[nlit++];
        q.L = &L;
        for (int k = 0; k < 3; k++)
            q.am[k] = L.a[k] * ma[k];
        q.positional = L.p[3] != 0;
        q.shiny = (L.s[0] != 0 || L.s[1] != 0 || L.s[2] != 0) && specular;
        near |= q.positional;
    }
    stale = false;
}

// The lighting equation at one vertex (eye position e, eye normal n), front material,
// viewer at infinity, one side.
static void light(float *out, const float *e, const float *n)
{
    const float *md = S.md, *ms = S.ms;
    float c[3] = {unlit[0], unlit[1], unlit[2]};
    for (int i = 0; i < nlit; i++) {
        const Lit &q = lit[i];
        const Light &L = *q.L;
        float v[3], att = 1;
        if (q.positional) {
            float dx = L.p[0] - e[0], dy = L.p[1] - e[1], dz = L.p[2] - e[2];
            float d = std::sqrt(double(dx * dx + dy * dy + dz * dz));
            if (d > 0)
                dx /= d, dy /= d, dz /= d;
            v[0] = dx, v[1] = dy, v[2] = dz;
            if (L.k0 != 1 || L.k1 != 0 || L.k2 != 0)
                att = 1 / (L.k0 + L.k1 * d + L.k2 * d * d);
        } else {
            memcpy(v, L.v, sizeof v);
        }
        float nl = n[0] * v[0] + n[1] * v[1] + n[2] * v[2];
        float sp = 0;
        if (nl > 0 && q.shiny) {  // a light or material without specular adds none
            float h[3];
            if (q.positional)
                half(h, v);
            else
                memcpy(h, L.h, sizeof h);
            float nh = n[0] * h[0] + n[1] * h[1] + n[2] * h[2];
            if (nh > 0)
                sp = powf(nh, S.shine);
        }
        if (!(nl > 0))
            nl = 0;
        for (int k = 0; k < 3; k++)
            c[k] += att * (q.am[k] + nl * L.d[k] * md[k] + sp * L.s[k] * ms[k]);
    }
    for (int k = 0; k < 3; k++)
        out[k] = clamp1(c[k]);
    out[3] = clamp1(md[3]);
}

// The current colour into the material, when colour material is on.
static void track()
{
    if (!S.cmat)
        return;
    stale = true;
    if (S.cmmode == GL_AMBIENT || S.cmmode == GL_AMBIENT_AND_DIFFUSE)
        memcpy(S.ma, S.color, 16);
    if (S.cmmode == GL_DIFFUSE || S.cmmode == GL_AMBIENT_AND_DIFFUSE)
        memcpy(S.md, S.color, 16);
    if (S.cmmode == GL_SPECULAR)
        memcpy(S.ms, S.color, 16);
    if (S.cmmode == GL_EMISSION)
        memcpy(S.me, S.color, 16);
}

static bool complete(GLuint t)
{
    if (t >= tex.size() || tex[t].w[0] <= 0)
        return false;
    const Tex &x = tex[t];
    if (x.minf == GL_NEAREST || x.minf == GL_LINEAR)
        return true;
    for (int l = 1, w = x.w[0], h = x.h[0]; w > 1 || h > 1; l++) {
        w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1;
        if (x.w[l] != w || x.h[l] != h)
            return false;
    }
    return true;
}

// nv floats of vertices (10 a vertex) and ni indices into WebGL's buffers, for the next draw.
static void upload(const float *v, size_t nv, const GLushort *i, size_t ni)
{
    es(BufferData)(ES_ARRAY_BUFFER, long(nv * 4), v, ES_STREAM_DRAW);
    es(BufferData)(ES_ELEMENT_ARRAY_BUFFER, long(ni * 2), i, ES_STREAM_DRAW);
}

// ---- small viewports drawn sixteen times larger ----
// The browser's rasteriser places corners on a grid of 1/16 pixel, Mesa's on one of 1/256,
// so the two cover different pixels along an edge; in a small picture blown up over the
// window (a glow's snapshot) each such pixel becomes a blob. Untextured geometry in a
// viewport of at most 64 x 64 pixels is therefore drawn into a picture 16 times as wide
// and high, shifted half a big pixel so that every small pixel's centre is a big pixel's
// centre; the small viewport then takes each pixel from the big pixel at its centre. The
// big picture's 1/16 grid is the small one's 1/256 grid: the pixels covered are Mesa's.
// (Textured draws, such as the glow's own enlarging passes, cover whole pixels anyway.)
// A 128-pixel viewport would make a picture 2048 pixels square: filling that with vistel's
// zoomed lattice halves its frame rate for a difference already well under 1/255, so
// 128-pixel snapshots are drawn as they come.
enum { FINE = 16, FINE_MAX = 64 };
static GLuint fb, fbtex, fbdepth;  // the big picture's framebuffer, its colour texture and depth
static int fsize[2];               // the big picture's width and height as allocated
static int fvp[4];                 // the small viewport it holds now; fvp[2] is 0 when none
static bool cleared;               // the frame holds nothing but its last clear (colour and depth)
static float cc[4], cd;            // that clear's colour and depth
static GLint uoff;                 // the program's shift of clip x and y, in units of w
// A depth-tested batch drawn into the big picture alone, kept for the frame's own depth
// buffer: a draw straight into the frame before the next clear has to meet it.
struct Held {
    Key k;
    std::vector<float> v;
    std::vector<GLushort> i;
};
static std::vector<Held> held;     // those batches since the last clear

// The big picture's texture off the texture unit: WebGL draws nothing into a framebuffer
// whose texture is bound where the program could read it. WebGL's state is then unknown.
static void unbind()
{
    es(BindTexture)(GL_TEXTURE_2D, 0);
    fresh = true;
}

// Whether a batch of raster state k goes to the big picture: yes while the big picture holds
// k's viewport, or when k's viewport is small and the frame has just been cleared, in
// which case the big picture starts, cleared alike.
static bool fine(const Key &k)
{
    if (k.tex || k.vp[2] < 1 || k.vp[3] < 1 || k.vp[2] > FINE_MAX || k.vp[3] > FINE_MAX)
        return false;
    if (fvp[2])
        return !memcmp(fvp, k.vp, sizeof fvp);
    if (!cleared)
        return false;
    int w = FINE * k.vp[2], h = FINE * k.vp[3];
    if (!fb) {
        es(GenFramebuffers)(1, &fb);
        es(GenTextures)(1, &fbtex);
        es(GenRenderbuffers)(1, &fbdepth);
    }
    es(BindFramebuffer)(ES_FRAMEBUFFER, fb);
    if (w != fsize[0] || h != fsize[1]) {
        es(BindTexture)(GL_TEXTURE_2D, fbtex);
        es(TexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        es(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        es(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        es(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ES_CLAMP_TO_EDGE);
        es(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ES_CLAMP_TO_EDGE);
        es(FramebufferTexture2D)(ES_FRAMEBUFFER, ES_COLOR_ATTACHMENT0, GL_TEXTURE_2D, fbtex, 0);
        es(BindRenderbuffer)(ES_RENDERBUFFER, fbdepth);
        es(RenderbufferStorage)(ES_RENDERBUFFER, ES_DEPTH_FORMAT, w, h);
        es(FramebufferRenderbuffer)(ES_FRAMEBUFFER, ES_DEPTH_ATTACHMENT, ES_RENDERBUFFER, fbdepth);
        fsize[0] = w, fsize[1] = h;
        unbind();
    }
    es(ClearColor)(cc[0], cc[1], cc[2], cc[3]);
    es(ClearDepthf)(cd);
    es(Clear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    es(BindFramebuffer)(ES_FRAMEBUFFER, 0);
    memcpy(fvp, k.vp, sizeof fvp);
    cleared = false;
    return true;
}

// Draws the uploaded batch of raster state k (already applied) into the big picture.
static void draw_fine(const Key &k)
{
    es(BindFramebuffer)(ES_FRAMEBUFFER, fb);
    es(Viewport)(0, 0, FINE * k.vp[2], FINE * k.vp[3]);
    es(Uniform2f)(uoff, 1.0f / (FINE * k.vp[2]), 1.0f / (FINE * k.vp[3]));
    es(DrawElements)(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_SHORT, nullptr);
    es(BindFramebuffer)(ES_FRAMEBUFFER, 0);
    es(Viewport)(k.vp[0], k.vp[1], k.vp[2], k.vp[3]);
    es(Uniform2f)(uoff, 0, 0);
}

// The small viewport's pixels into the frame, each the big pixel at its centre; the big
// picture is then done with.
static void resolve()
{
    if (!fvp[2])
        return;
    float dx = 0.5f / (FINE * fvp[2]), dy = 0.5f / (FINE * fvp[3]);  // half a big pixel
    const float q[40] = {-1, -1, 0, 1, 1, 1, 1, 1, dx, dy,     1, -1, 0, 1, 1, 1, 1, 1, 1 + dx, dy,
                         1, 1, 0, 1, 1, 1, 1, 1, 1 + dx, 1 + dy, -1, 1, 0, 1, 1, 1, 1, 1, dx, 1 + dy};
    static const GLushort i[6] = {0, 1, 2, 0, 2, 3};
    es(Disable)(GL_BLEND);
    es(Disable)(GL_DEPTH_TEST);
    es(Disable)(GL_CULL_FACE);
    es(Viewport)(fvp[0], fvp[1], fvp[2], fvp[3]);
    es(BindTexture)(GL_TEXTURE_2D, fbtex);
    es(Uniform1i)(utex, 1);
    upload(q, 40, i, 6);
    es(DrawElements)(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    unbind();
    fvp[2] = 0;
}

// A clear of the whole frame: the big picture, if any, is covered by it.
static void fine_clear(GLbitfield mask)
{
    fvp[2] = 0;
    held.clear();
    cleared = (mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)) == (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    memcpy(cc, S.clear, sizeof cc);
    cd = S.cdepth;
}

static void apply(GLenum cap, bool on)
{
    on ? es(Enable)(cap) : es(Disable)(cap);
}

// Draws the batch under raster state k, into the big picture when big.
static void draw(const Key &k, bool big)
{
    if (fresh || k.blend != applied.blend)
        apply(GL_BLEND, k.blend);
    if (fresh || k.depth != applied.depth)
        apply(GL_DEPTH_TEST, k.depth);
    if (fresh || k.cull != applied.cull)
        apply(GL_CULL_FACE, k.cull);
    if (fresh || k.bsrc != applied.bsrc || k.bdst != applied.bdst)
        es(BlendFunc)(k.bsrc, k.bdst);
    if (fresh || k.dfunc != applied.dfunc)
        es(DepthFunc)(k.dfunc);
    if (fresh || memcmp(k.vp, applied.vp, sizeof k.vp))
        es(Viewport)(k.vp[0], k.vp[1], k.vp[2], k.vp[3]);
    if (fresh || k.tex != applied.tex) {
        if (k.tex)
            es(BindTexture)(GL_TEXTURE_2D, k.tex);
        es(Uniform1i)(utex, k.tex != 0);
    }
    applied = k;
    fresh = false;
    upload(batch.data(), batch.size(), idx.data(), idx.size());
    if (big)
        draw_fine(k);
    else
        es(DrawElements)(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_SHORT, nullptr);
}

// The depth of the batches drawn into the big picture, into the frame's own depth buffer.
static void depths()
{
    if (held.empty())
        return;
    std::vector<float> b;
    std::vector<GLushort> i;
    b.swap(batch), i.swap(idx);
    es(ColorMask)(0, 0, 0, 0);
    for (Held &h : held) {
        batch.swap(h.v), idx.swap(h.i);
        draw(h.k, false);
    }
    es(ColorMask)(1, 1, 1, 1);
    held.clear();
    b.swap(batch), i.swap(idx);
}

// Draws the batch under its raster state and empties it.
static void flush()
{
    if (batch.empty())
        return;
    bool big = fine(bk);
    if (!big) {
        resolve();  // drawn straight into the frame, over the small picture
        if (bk.depth)
            depths();  // and in front of or behind what the big picture drew
    }
    draw(bk, big);
    cleared = false;
    if (big && bk.depth) {
        held.push_back(Held{bk, {}, {}});
        held.back().v.swap(batch), held.back().i.swap(idx);
    }
    batch.clear();
    idx.clear();
}

static Key key()
{
    Key k;
    k.blend = S.blend, k.depth = S.depth, k.cull = S.cull;
    k.bsrc = S.bsrc, k.bdst = S.bdst, k.dfunc = S.dfunc;
    k.tex = S.tex2d && complete(S.bound) ? S.bound : 0;
    memcpy(k.vp, S.vp, sizeof k.vp);
    return k;
}

static bool same(const Key &a, const Key &b)
{
    return a.blend == b.blend && a.depth == b.depth && a.cull == b.cull && a.bsrc == b.bsrc &&
           a.bdst == b.bdst && a.dfunc == b.dfunc && a.tex == b.tex && !memcmp(a.vp, b.vp, sizeof a.vp);
}

static int count()
{
    return int(batch.size() / 10);
}

// A vertex of colour c added to the batch; its index.
static GLushort add(const Vert &v, const float *c)
{
    size_t o = batch.size();
    batch.resize(o + 10);
    memcpy(&batch[o], v.p, 16);
    memcpy(&batch[o + 4], c, 16);
    memcpy(&batch[o + 8], v.t, 8);
    return GLushort(count() - 1);
}

// Room for n more vertices, drawing what is there if the indices would run out.
static void room(int n)
{
    if (count() + n > 65536)
        flush();
}

static bool inside(const Vert *v[])
{
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 3; k++)
            if (std::fabs(v[i]->p[k]) > v[i]->p[3])
                return false;
    return true;
}

// A triangle turning clockwise on the screen, the back face that culling drops; one that
// reaches behind the eye is left to WebGL to clip and cull.
static bool back(const Vert *a, const Vert *b, const Vert *c)
{
    if (a->p[3] <= 0 || b->p[3] <= 0 || c->p[3] <= 0)
        return false;
    const float *na = &ndc[2 * (a - vs0)], *nb = &ndc[2 * (b - vs0)], *nc = &ndc[2 * (c - vs0)];
    float ax = na[0], ay = na[1];
    float bx = nb[0] - ax, by = nb[1] - ay;
    float cx = nc[0] - ax, cy = nc[1] - ay;
    return bx * cy - by * cx < 0;
}

// The vertex at t along a to b (t = 0 at a) in window x, y: its colour, texture coordinates,
// 1/w and depth interpolated in the window as a line interpolates them (perspective-correct).
static Vert along(const Vert &a, const Vert &b, const float *ca, const float *cb, float t, float x, float y)
{
    float ra = 1.0f / a.p[3], rb = 1.0f / b.p[3], r = ra + t * (rb - ra);
    Vert q;
    for (int k = 0; k < 4; k++)
        q.c[k] = (ca[k] * ra + t * (cb[k] * rb - ca[k] * ra)) / r;
    for (int k = 0; k < 2; k++)
        q.t[k] = (a.t[k] * ra + t * (b.t[k] * rb - a.t[k] * ra)) / r;
    float z = a.p[2] * ra + t * (b.p[2] * rb - a.p[2] * ra);
    float w = 1 / r;
    q.p[0] = (x - S.vp[0] - S.vp[2] * 0.5f) / (S.vp[2] * 0.5f) * w;
    q.p[1] = (y - S.vp[1] - S.vp[3] * 0.5f) / (S.vp[3] * 0.5f) * w;
    q.p[2] = z * w, q.p[3] = w;
    return q;
}

static bool sign(float x)
{
    return x >= 0;
}

// The edge a to b as a line of the line width (rounded to whole pixels), drawn as Mesa's
// rasteriser draws one: a band across the line's minor axis whose ends are moved to pixel
// borders by the diamond-exit rule (the first pixel is drawn when the line leaves its
// diamond, the last when it does not), colour and depth interpolated along the major axis
// from the two ends as given.
static void line(const Vert &a, const Vert &b, const float *ca, const float *cb)
{
    if (a.p[3] <= 0 || b.p[3] <= 0)
        return;
    float sx = S.vp[2] * 0.5f, sy = S.vp[3] * 0.5f, tx = S.vp[0] + sx, ty = S.vp[1] + sy;
    float ra = 1.0f / a.p[3], rb = 1.0f / b.p[3];
    float x1 = a.p[0] * ra * sx + tx, y1 = a.p[1] * ra * sy + ty;
    float x2 = b.p[0] * rb * sx + tx, y2 = b.p[1] * rb * sy + ty;
    float dx = x1 - x2, dy = y1 - y2;
    if (dx * dx + dy * dy == 0)
        return;
    float x1d = x1 - floorf(x1) - 0.5f, y1d = y1 - floorf(y1) - 0.5f;
    float x2d = x2 - floorf(x2) - 0.5f, y2d = y2 - floorf(y2) - 0.5f;
    float w = S.width < 1 ? 1 : S.width;
    float hw = int(w + 0.5f) * 0.5f;  // half the width
    float o1 = 0, o2 = 0;             // how far each end moves along the major axis
    float m;                          // the minor axis' change per pixel of the major
    bool xmajor = std::fabs(dx) >= std::fabs(dy), ds, de, ws, we;
    if (xmajor) {
        m = dy / dx;
        if (y2d == -0.5f && dy < 0)
            y2d = 0.5f;
        if (std::fabs(x1d) + std::fabs(y1d) < 0.5f)
            ds = true;
        else if (sign(x1d) == sign(-dx))
            ds = false;
        else if (sign(-y1d) != sign(dy))
            ds = true;
        else {
            float c = y1 - floorf(y1) + x1d * m;
            ds = c < 1 && c > 0;
        }
        if (std::fabs(x2d) + std::fabs(y2d) < 0.5f)
            de = false;
        else if (sign(x2d) != sign(-dx))
            de = false;
        else if (sign(-y2d) == sign(dy))
            de = true;
        else {
            float c = y2 - floorf(y2) + x2d * m;
            de = c < 1 && c > 0;
        }
        ws = sign(-x1d) != sign(dx);
        we = sign(x2d) == sign(-dx) || x2d == 0;
        float h = dx < 0 ? -0.5f : 0.5f;
        if (ws != ds)
            o1 = -x1d + h;
        if (we != de)
            o2 = -x2d + h;
    } else {
        m = dx / dy;
        if (x2d == -0.5f && dx < 0)
            x2d = 0.5f;
        if (std::fabs(x1d) + std::fabs(y1d) < 0.5f)
            ds = true;
        else if (sign(-y1d) == sign(dy))
            ds = false;
        else if (sign(x1d) != sign(-dx))
            ds = true;
        else {
            float c = x1 - floorf(x1) + y1d * m;
            ds = c < 1 && c > 0;
        }
        if (std::fabs(x2d) + std::fabs(y2d) < 0.5f)
            de = false;
        else if (sign(-y2d) != sign(dy))
            de = false;
        else if (sign(x2d) == sign(-dx))
            de = true;
        else {
            float c = x2 - floorf(x2) + y2d * m;
            de = c < 1 && c >= 0;
        }
        ws = sign(y1d) == sign(dy);
        we = sign(-y2d) == sign(dy) || y2d == 0;
        float h = dy > 0 ? 0.5f : -0.5f;
        if (ws != ds)
            o1 = -y1d + h;
        if (we != de)
            o2 = -y2d + h;
    }
    // the ends moved along the line, and where they fall between a and b
    float d = xmajor ? dx : dy;
    float t1 = -o1 / d, t2 = 1 - o2 / d;
    float ex1 = xmajor ? x1 + o1 : x1 + o1 * m, ey1 = xmajor ? y1 + o1 * m : y1 + o1;
    float ex2 = xmajor ? x2 + o2 : x2 + o2 * m, ey2 = xmajor ? y2 + o2 * m : y2 + o2;
    float ux = xmajor ? 0 : hw, uy = xmajor ? hw : 0;
    // counter-clockwise, so that culling keeps it
    float s = (ex2 - ex1) * uy - (ey2 - ey1) * ux < 0 ? 1 : -1;
    ux *= s, uy *= s;
    Vert q[4] = {along(a, b, ca, cb, t1, ex1 - ux, ey1 - uy), along(a, b, ca, cb, t2, ex2 - ux, ey2 - uy),
                 along(a, b, ca, cb, t2, ex2 + ux, ey2 + uy), along(a, b, ca, cb, t1, ex1 + ux, ey1 + uy)};
    room(4);
    GLushort i0 = add(q[0], q[0].c), i1 = add(q[1], q[1].c), i2 = add(q[2], q[2].c), i3 = add(q[3], q[3].c);
    idx.insert(idx.end(), {i0, i1, i2, i0, i2, i3});
}

// One polygon of n vertices (3 or 4, in GL's order); p is the vertex whose colour flat
// shading gives the whole polygon.
static void polygon(const Vert *v[], int n, const Vert *p, bool strip = false)
{
    bool flat = S.shade == GL_FLAT;
    if (S.poly == GL_LINE) {
        // the edges in the order Mesa takes them: from the last corner round, but for a quad
        // strip's quad (its corners come here as 0 1 3 2), from its third
        for (int k = 0, s = strip ? 2 : n - 1; k < n; k++) {
            int i = (s + k) % n, j = (i + 1) % n;
            line(*v[i], *v[j], flat ? p->c : v[i]->c, flat ? p->c : v[j]->c);
        }
        return;
    }
    // A quad is cut along its first and third corners; one reaching out of the view volume
    // is cut along its second and fourth instead, as Mesa's clipping path does, so that both
    // halves end on the last corner (a quad strip's corners come here in the order that
    // gives the same diagonal both ways).
    static const int cut[3][6] = {{0, 1, 2, 0, 0, 0}, {0, 1, 2, 0, 2, 3}, {0, 1, 3, 1, 2, 3}};
    const int *c = cut[n == 4 ? (strip || inside(v) ? 1 : 2) : 0];
    if (!shared)
        room(n);
    GLushort at[4];
    for (int i = 0; i < n; i++)
        at[i] = shared ? GLushort(first + (v[i] - shared)) : add(*v[i], flat ? p->c : v[i]->c);
    for (int i = 0; i < (n == 4 ? 6 : 3); i += 3)
        if (!S.cull || !back(v[c[i]], v[c[i + 1]], v[c[i + 2]]))
            idx.push_back(at[c[i]]), idx.push_back(at[c[i + 1]]), idx.push_back(at[c[i + 2]]);
}

// The corners of polygon i of a primitive of n vertices, their places v in GL's order,
// and its provoking vertex p; how many corners, 0 past the last polygon.
static int corners(GLenum mode, int n, int i, int *v, int &p)
{
    switch (mode) {
    case GL_TRIANGLES:
        i *= 3;
        if (i + 2 >= n)
            return 0;
        v[0] = i, v[1] = i + 1, v[2] = p = i + 2;
        return 3;
    case GL_TRIANGLE_STRIP:
        if (i + 2 >= n)
            return 0;
        // every other triangle is turned to keep the strip's facing
        v[0] = i + (i & 1), v[1] = i + 1 - (i & 1), v[2] = p = i + 2;
        return 3;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        if (i + 2 >= n)
            return 0;
        v[0] = 0, v[1] = i + 1, v[2] = i + 2;
        p = mode == GL_POLYGON ? 0 : i + 2;
        return 3;
    case GL_QUADS:
        i *= 4;
        if (i + 3 >= n)
            return 0;
        v[0] = i, v[1] = i + 1, v[2] = i + 2, v[3] = p = i + 3;
        return 4;
    case GL_QUAD_STRIP:
        i *= 2;
        if (i + 3 >= n)
            return 0;
        v[0] = i, v[1] = i + 1, v[2] = p = i + 3, v[3] = i + 2;
        return 4;
    }
    return 0;
}

static const Layers *layers_program(int n, GLenum src);

// Every layer of the run magnifies its texture t everywhere, by a wide margin (under half a
// texel a pixel), so that GL filters it by the magnification filter alone. The corners c
// are on one plane of equal w, so the scale is the same all over each layer.
static bool magnified(const Vert *c, const float (*maps)[4], int n, const Tex &t)
{
    for (int i = 1; i < 4; i++)
        if (c[i].p[3] != c[0].p[3] || c[0].p[3] <= 0)
            return false;
    float sx = S.vp[2] / (2 * c[0].p[3]), sy = S.vp[3] / (2 * c[0].p[3]);  // clip units to pixels
    float ux = (c[1].p[0] - c[0].p[0]) * sx, uy = (c[1].p[1] - c[0].p[1]) * sy;  // corner 0 to 1
    float vx = (c[3].p[0] - c[0].p[0]) * sx, vy = (c[3].p[1] - c[0].p[1]) * sy;  // corner 0 to 3
    float det = ux * vy - uy * vx;
    if (det == 0)
        return false;
    float dudx = vy / det, dudy = -vx / det, dvdx = -uy / det, dvdy = ux / det;
    for (int q = 0; q < n; q++) {
        const float *o = maps[2 * q], *d = maps[2 * q + 1];
        float sdx = (o[2] * dudx + d[0] * dvdx) * t.w[0], tdx = (o[3] * dudx + d[1] * dvdx) * t.h[0];
        float sdy = (o[2] * dudy + d[0] * dvdy) * t.w[0], tdy = (o[3] * dudy + d[1] * dvdy) * t.h[0];
        if (sdx * sdx + tdx * tdx >= 0.25f || sdy * sdy + tdy * tdy >= 0.25f)
            return false;
    }
    return true;
}

// Quads laid over one another on the same corners and colours (flat shading then gives
// each the same colour), each an affine crop of one texture in its own alpha, added by
// blending (the frame's colour kept as it is) with no depth test: a glow or zoom of many
// layers. Drawn as one quad whose program samples every layer and adds up the bytes the
// blending would add one layer after another; no layer takes anything away, so one
// saturation at the end leaves the same bytes. False when the quads are not such a run:
// they are then drawn as they come.
static bool layers(const std::vector<Vert> &a)
{
    int n = int(a.size() / 4);
    Key k = key();
    if (a.size() % 4 || n < 2 || n > 32 || !k.blend || k.bdst != GL_ONE ||
        (k.bsrc != GL_ONE && k.bsrc != GL_SRC_ALPHA) || !k.tex || k.depth || k.cull || S.poly != GL_FILL)
        return false;
    float maps[64][4];  // per layer: the crop's corner 0 and its steps to corners 1 and 3, the alpha
    for (int q = 0; q < n; q++) {
        const Vert *v = &a[4 * q];
        for (int i = 0; i < 4; i++)
            if (memcmp(v[i].p, a[i].p, 16) || memcmp(v[i].c, a[i].c, 12) || v[i].c[3] != v[0].c[3])
                return false;
        if (v[0].t[0] + v[2].t[0] != v[1].t[0] + v[3].t[0] || v[0].t[1] + v[2].t[1] != v[1].t[1] + v[3].t[1])
            return false;  // not a parallelogram of the texture: not one affine map over the quad
        float *o = maps[2 * q], *d = maps[2 * q + 1];
        o[0] = v[0].t[0], o[1] = v[0].t[1];
        o[2] = v[1].t[0] - v[0].t[0], o[3] = v[1].t[1] - v[0].t[1];
        d[0] = v[3].t[0] - v[0].t[0], d[1] = v[3].t[1] - v[0].t[1];
        d[2] = v[0].c[3], d[3] = 0;
    }
    const Layers *lp = layers_program(n, k.bsrc);
    if (!lp)
        return false;
    flush();
    resolve();  // drawn straight into the frame, over a small picture drawn enlarged
    cleared = false;
    // the one quad carries its place in the crop, (0, 0) at corner 0 to (1, 1) at corner 2
    Vert c[4];
    const Vert *v[4];
    for (int i = 0; i < 4; i++) {
        c[i] = a[i];
        c[i].t[0] = i == 1 || i == 2, c[i].t[1] = i >= 2;
        v[i] = &c[i];
    }
    shared = nullptr;
    polygon(v, 4, v[3]);
    es(UseProgram)(GLuint(lp->prog));
    es(Uniform4fv)(lp->maps, 2 * n, maps[0]);
    apply(GL_BLEND, true);
    es(BlendFunc)(GL_ONE, GL_ONE);
    apply(GL_DEPTH_TEST, false);
    apply(GL_CULL_FACE, false);
    es(Viewport)(k.vp[0], k.vp[1], k.vp[2], k.vp[3]);
    es(BindTexture)(GL_TEXTURE_2D, k.tex);
    // where GL takes the magnification filter alone, the minification filter made the same
    // gives the same texels, and spares the software rasteriser its choice at every sample
    const Tex &t = tex[k.tex];
    bool mag = t.minf != t.magf && magnified(c, maps, n, t);
    if (mag)
        es(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(t.magf));
    upload(batch.data(), batch.size(), idx.data(), idx.size());
    es(DrawElements)(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_SHORT, nullptr);
    if (mag)
        es(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(t.minf));
    es(UseProgram)(prog);
    batch.clear();
    idx.clear();
    fresh = true;  // the next batch sets WebGL's state again, for the first program
    return true;
}

// Cuts the primitive's vertices into polygons and queues them.
static void assemble(GLenum mode, const std::vector<Vert> &a)
{
    if (mode == GL_QUADS && layers(a))
        return;
    int n = int(a.size());
    Key k = key();
    if (!batch.empty() && !same(k, bk))
        flush();
    bk = k;
    // a smooth filled primitive's vertices go in once, for all its polygons to share
    shared = nullptr;
    if (S.shade == GL_SMOOTH && S.poly == GL_FILL && n > 0 && n <= 32768) {
        room(n);
        first = count();
        size_t o = batch.size();
        batch.resize(o + 10 * size_t(n));
        memcpy(&batch[o], a.data(), n * sizeof(Vert));
        shared = a.data();
    }
    if (S.cull) {  // each vertex's place on the screen, for the facing of its triangles
        vs0 = a.data();
        ndc.resize(2 * size_t(n));
        for (int i = 0; i < n; i++)
            if (a[i].p[3] > 0)
                ndc[2 * i] = a[i].p[0] / a[i].p[3], ndc[2 * i + 1] = a[i].p[1] / a[i].p[3];
    }
    int c[4], p;
    for (int i = 0, m; (m = corners(mode, n, i, c, p)); i++) {
        const Vert *v[4] = {&a[c[0]], &a[c[1]], &a[c[2]], &a[c[m - 1]]};  // a triangle's fourth unused
        polygon(v, m, &a[p], mode == GL_QUAD_STRIP);
    }
}

// One vertex at object position (x, y, z) with the current attributes.
static void vertex(float x, float y, float z)
{
    if (prim == ~0u)
        return;
    if (dirty)
        update();
    Vert v;
    xform(v.p, mvp, x, y, z, 1);
    if (S.lighting) {
        if (stale)
            prepare();
        float e[4] = {0, 0, 0, 1}, n[3];
        if (near)  // a positional light needs the vertex's eye position
            xform(e, &M[0][M[0].size() - 16], x, y, z, 1);
        for (int j = 0; j < 3; j++)
            n[j] = S.normal[0] * inv[j] + S.normal[1] * inv[3 + j] + S.normal[2] * inv[6 + j];
        if (S.normalize) {  // otherwise used as they come, scaled with the model-view matrix
            float l = std::sqrt(double(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
            if (l > 0)
                n[0] /= l, n[1] /= l, n[2] /= l;
        }
        light(v.c, e, n);
    } else {
        for (int j = 0; j < 4; j++)
            v.c[j] = clamp1(S.color[j]);
    }
    v.t[0] = v.t[1] = 0;
    if (S.tex2d) {  // texture coordinates only matter while texturing is on
        float t[4];
        xform(t, &M[2][M[2].size() - 16], S.tc[0], S.tc[1], 0, 1);
        v.t[0] = t[0] / t[3], v.t[1] = t[1] / t[3];
    }
    pv.push_back(v);
}

static void lightv(GLenum l, GLenum pname, const float *p)
{
    if (l < GL_LIGHT0 || l > GL_LIGHT7)
        return error(GL_INVALID_ENUM);
    Light &L = S.L[l - GL_LIGHT0];
    stale = true;
    switch (pname) {
    case GL_AMBIENT: memcpy(L.a, p, 16); break;
    case GL_DIFFUSE: memcpy(L.d, p, 16); break;
    case GL_SPECULAR: memcpy(L.s, p, 16); break;
    case GL_POSITION: {
        xform(L.p, &M[0][M[0].size() - 16], p[0], p[1], p[2], p[3]);
        float d = std::sqrt(double(L.p[0] * L.p[0] + L.p[1] * L.p[1] + L.p[2] * L.p[2]));
        if (d > 0)
            L.v[0] = L.p[0] / d, L.v[1] = L.p[1] / d, L.v[2] = L.p[2] / d;
        half(L.h, L.v);
        break;
    }
    case GL_CONSTANT_ATTENUATION: L.k0 = p[0]; break;
    case GL_LINEAR_ATTENUATION: L.k1 = p[0]; break;
    case GL_QUADRATIC_ATTENUATION: L.k2 = p[0]; break;
    default: error(GL_INVALID_ENUM);
    }
}

static void materialv(GLenum face, GLenum pname, const float *p)
{
    if (face == GL_BACK)
        return;  // lighting is one-sided: only the front material is ever used
    stale = true;
    switch (pname) {
    case GL_AMBIENT: memcpy(S.ma, p, 16); break;
    case GL_DIFFUSE: memcpy(S.md, p, 16); break;
    case GL_AMBIENT_AND_DIFFUSE: memcpy(S.ma, p, 16), memcpy(S.md, p, 16); break;
    case GL_SPECULAR: memcpy(S.ms, p, 16); break;
    case GL_EMISSION: memcpy(S.me, p, 16); break;
    case GL_SHININESS: S.shine = p[0]; break;
    default: error(GL_INVALID_ENUM);
    }
}

static void enable(GLenum cap, bool on)
{
    stale = true;
    switch (cap) {
    case GL_LIGHTING: S.lighting = on; break;
    case GL_COLOR_MATERIAL: S.cmat = on, track(); break;
    case GL_DEPTH_TEST: S.depth = on; break;
    case GL_BLEND: S.blend = on; break;
    case GL_CULL_FACE: S.cull = on; break;
    case GL_TEXTURE_2D: S.tex2d = on; break;
    case GL_NORMALIZE: S.normalize = on; break;
    default:
        if (cap >= GL_LIGHT0 && cap <= GL_LIGHT7)
            S.on[cap - GL_LIGHT0] = on;
        else
            error(GL_INVALID_ENUM);
    }
}

static GLuint link(const char *fsrc);

// The program of a run of n layers: each layer's fragment as the one program makes it, in
// bytes, times its alpha where the blending takes the source alpha (rounded as the
// blending rounds: there are no ties), all added up, to be added to the frame once. The
// layers are written out one by one, which the browser's software rasteriser runs much
// faster than a loop. src is the blending's source factor.
static const Layers *layers_program(int n, GLenum src)
{
    Layers *p = &lprog[n][src == GL_SRC_ALPHA];
    if (p->prog)
        return p->prog > 0 ? p : nullptr;
    std::string f = "precision highp float;\n"
                    "varying vec4 vc; varying vec2 vt; uniform sampler2D s; uniform float k, m; uniform vec4 L[" +
                    std::to_string(2 * n) + "];\n"
                    "vec3 layer(vec4 o, vec4 d) {\n"
                    "    vec4 c = clamp(vec4(vc.rgb, d.z) * texture2D(s, o.xy + vt.x * o.zw + vt.y * d.xy), 0.0, 1.0);\n"
                    "    vec4 b = (c * k + m - m) * 256.0;\n" +
                    (src == GL_SRC_ALPHA ? "    return floor(b.rgb * b.a / 255.0 + 0.5);\n" : "    return b.rgb;\n") +
                    "}\n"
                    "void main() {\n"
                    "    vec3 sum = vec3(0.0);\n";
    for (int i = 0; i < n; i++)
        f += "    sum += layer(L[" + std::to_string(2 * i) + "], L[" + std::to_string(2 * i + 1) + "]);\n";
    f += "    gl_FragColor = vec4(sum / 255.0, 0.0);\n}\n";
    GLuint q = link(f.c_str());
    p->prog = q ? GLint(q) : -1;
    p->maps = q ? es(GetUniformLocation)(q, "L") : -1;
    es(UseProgram)(prog);
    return q ? p : nullptr;
}

static void defaults()
{
    memset(&S, 0, sizeof S);
    static const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1}, dim[4] = {0.2f, 0.2f, 0.2f, 1};
    for (int l = 0; l < 8; l++) {
        Light &L = S.L[l];
        memcpy(L.a, black, 16);
        memcpy(L.d, l ? black : white, 16);
        memcpy(L.s, l ? black : white, 16);
        L.p[2] = 1;
        L.v[2] = 1;
        half(L.h, L.v);
        L.k0 = 1;
    }
    memcpy(S.ambient, dim, 16);
    memcpy(S.ma, dim, 16);
    static const float grey[4] = {0.8f, 0.8f, 0.8f, 1};
    memcpy(S.md, grey, 16);
    memcpy(S.ms, black, 16);
    memcpy(S.me, black, 16);
    S.cmface = GL_FRONT_AND_BACK, S.cmmode = GL_AMBIENT_AND_DIFFUSE;
    S.shade = GL_SMOOTH, S.poly = GL_FILL, S.width = 1;
    S.bsrc = GL_ONE, S.bdst = GL_ZERO, S.dfunc = GL_LESS;
    S.cdepth = 1;
    S.vp[2] = W, S.vp[3] = H;
    S.mode = GL_MODELVIEW;
    memcpy(S.color, white, 16);
    S.normal[2] = 1;
    for (auto &m : M)
        m.assign(I16, I16 + 16);
    dirty = stale = true;
}

static const char *vs =
    "attribute vec4 p; attribute vec4 c; attribute vec2 t;\n"
    "varying vec4 vc; varying vec2 vt; uniform vec2 o;\n"
    "void main() { gl_Position = vec4(p.xy + o * p.w, p.zw); vc = c; vt = t; }\n";
// The colour goes out already in bytes, rounded as Mesa's rasteriser rounds it: x times
// 255/256 in float, plus 2^15, which leaves it rounded (to even) to 1/256ths. Blending
// then starts from the same bytes as on the desktop (k holds 255/256 and m 2^15, where
// the compiler cannot fold them away).
static const char *fs =
    "precision highp float;\n"
    "varying vec4 vc; varying vec2 vt; uniform sampler2D s; uniform bool u; uniform float k, m;\n"
    "void main() {\n"
    "    vec4 c = clamp(u ? vc * texture2D(s, vt) : vc, 0.0, 1.0);\n"
    "    gl_FragColor = (c * k + m - m) * (256.0 / 255.0);\n"
    "}\n";

static GLuint shader(GLenum type, const char *src)
{
    GLuint s = es(CreateShader)(type);
    es(ShaderSource)(s, 1, &src, nullptr);
    es(CompileShader)(s);
    GLint ok = 0;
    es(GetShaderiv)(s, ES_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = "";
        es(GetShaderInfoLog)(s, sizeof log, nullptr, log);
        fprintf(stderr, "webgl layer: shader: %s\n", log);
    }
    return s;
}

// A program of the two shaders with the vertex attributes where the batch puts them;
// 0 if it does not link.
static GLuint link(const char *fsrc)
{
    GLuint p = es(CreateProgram)();
    es(AttachShader)(p, shader(ES_VERTEX_SHADER, vs));
    es(AttachShader)(p, shader(ES_FRAGMENT_SHADER, fsrc));
    es(BindAttribLocation)(p, 0, "p");
    es(BindAttribLocation)(p, 1, "c");
    es(BindAttribLocation)(p, 2, "t");
    es(LinkProgram)(p);
    GLint ok = 0;
    es(GetProgramiv)(p, ES_LINK_STATUS, &ok);
    if (!ok)
        return 0;
    es(UseProgram)(p);
    es(Uniform1f)(es(GetUniformLocation)(p, "k"), 255.0f / 256);
    es(Uniform1f)(es(GetUniformLocation)(p, "m"), 32768.0f);
    return p;
}

extern "C" void webgl_layer_start(int w, int h)
{
    W = w, H = h;
    memset(lprog, 0, sizeof lprog);
    prog = link(fs);
    utex = es(GetUniformLocation)(prog, "u");
    uoff = es(GetUniformLocation)(prog, "o");
    es(GenBuffers)(1, &vbo);
    es(BindBuffer)(ES_ARRAY_BUFFER, vbo);
    es(GenBuffers)(1, &ibo);
    es(BindBuffer)(ES_ELEMENT_ARRAY_BUFFER, ibo);
    for (int i = 0; i < 3; i++)
        es(EnableVertexAttribArray)(GLuint(i));
    es(VertexAttribPointer)(0, 4, GL_FLOAT, 0, 40, (const void *)0);
    es(VertexAttribPointer)(1, 4, GL_FLOAT, 0, 40, (const void *)16);
    es(VertexAttribPointer)(2, 2, GL_FLOAT, 0, 40, (const void *)32);
    es(PixelStorei)(ES_UNPACK_ALIGNMENT, 1);
    tex.assign(1, Tex{});
    fb = fbtex = fbdepth = 0, fsize[0] = fsize[1] = 0, fvp[2] = 0, cleared = false;
    held.clear();
    lists.assign(1, {});
    saved.clear();
    rec = 0, prim = ~0u, err = 0, fresh = true;
    kept = keptfb = 0, nokeep = false;
    defaults();
}

extern "C" void webgl_layer_finish(void)
{
    flush();
    resolve();
}

// ---- the calls of OpenGL 1.1 ----

void glBegin(GLenum mode)
{
    REC(O_BEGIN, mode);
    if (prim != ~0u || mode > GL_POLYGON)
        return error(prim != ~0u ? GL_INVALID_OPERATION : GL_INVALID_ENUM);
    prim = mode;
    pv.clear();
}

void glEnd(void)
{
    REC(O_END);
    if (prim == ~0u)
        return error(GL_INVALID_OPERATION);
    assemble(prim, pv);
    prim = ~0u;
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    REC(O_VERTEX, 0, 0, x, y, z);
    vertex(x, y, z);
}
void glVertex2i(GLint x, GLint y) { glVertex3f(GLfloat(x), GLfloat(y), 0); }
void glVertex2f(GLfloat x, GLfloat y) { glVertex3f(x, y, 0); }
void glVertex2d(GLdouble x, GLdouble y) { glVertex3f(GLfloat(x), GLfloat(y), 0); }
void glVertex3fv(const GLfloat *v) { glVertex3f(v[0], v[1], v[2]); }
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) { glVertex3f(GLfloat(x), GLfloat(y), GLfloat(z)); }
void glVertex3dv(const GLdouble *v) { glVertex3f(GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2])); }

void glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    REC(O_NORMAL, 0, 0, x, y, z);
    S.normal[0] = x, S.normal[1] = y, S.normal[2] = z;
}

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    REC(O_COLOR, 0, 0, r, g, b, a);
    S.color[0] = r, S.color[1] = g, S.color[2] = b, S.color[3] = a;
    track();
}
void glColor3f(GLfloat r, GLfloat g, GLfloat b) { glColor4f(r, g, b, 1); }
void glColor3d(GLdouble r, GLdouble g, GLdouble b) { glColor4f(GLfloat(r), GLfloat(g), GLfloat(b), 1); }
void glColor3dv(const GLdouble *v) { glColor4f(GLfloat(v[0]), GLfloat(v[1]), GLfloat(v[2]), 1); }
void glColor4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a)
{
    glColor4f(GLfloat(r), GLfloat(g), GLfloat(b), GLfloat(a));
}

void glTexCoord2f(GLfloat s, GLfloat t)
{
    REC(O_TEXCOORD, 0, 0, s, t);
    S.tc[0] = s, S.tc[1] = t;
}
void glTexCoord2i(GLint s, GLint t) { glTexCoord2f(GLfloat(s), GLfloat(t)); }
void glTexCoord2d(GLdouble s, GLdouble t) { glTexCoord2f(GLfloat(s), GLfloat(t)); }

// The two client arrays the layer knows; any other is an error.
static void client_state(GLenum a, bool on)
{
    if (a == GL_VERTEX_ARRAY)
        varr = on;
    else if (a == GL_NORMAL_ARRAY)
        narr = on;
    else
        error(GL_INVALID_ENUM);
}
void glEnableClientState(GLenum a) { client_state(a, true); }
void glDisableClientState(GLenum a) { client_state(a, false); }

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid *p)
{
    if (type != GL_FLOAT || size < 2 || size > 4)
        return error(GL_INVALID_ENUM);  // float arrays only: all the shows give
    vptr = static_cast<const float *>(p), vsize = size, vstride = stride ? stride / 4 : size;
}

void glNormalPointer(GLenum type, GLsizei stride, const GLvoid *p)
{
    if (type != GL_FLOAT)
        return error(GL_INVALID_ENUM);
    nptr = static_cast<const float *>(p), nstride = stride ? stride / 4 : 3;
}

// The arrays' elements in index order, as the same calls between glBegin and glEnd would give.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid *indices)
{
    if (!varr || prim != ~0u)
        return;
    glBegin(mode);
    for (GLsizei i = 0; i < count; i++) {
        GLuint e = type == GL_UNSIGNED_INT ? static_cast<const GLuint *>(indices)[i]
                 : type == GL_UNSIGNED_SHORT ? static_cast<const GLushort *>(indices)[i]
                                             : static_cast<const GLubyte *>(indices)[i];
        if (narr) {
            const float *n = nptr + e * nstride;
            glNormal3f(n[0], n[1], n[2]);
        }
        const float *v = vptr + e * vstride;
        glVertex3f(v[0], v[1], vsize > 2 ? v[2] : 0);
    }
    glEnd();
}

void glMatrixMode(GLenum m)
{
    REC(O_MODE, m);
    if (m < GL_MODELVIEW || m > GL_TEXTURE)
        return error(GL_INVALID_ENUM);
    S.mode = m;
}

void glLoadIdentity(void)
{
    REC(O_IDENTITY);
    memcpy(top(), I16, sizeof I16);
    dirty = true;
}

void glPushMatrix(void)
{
    REC(O_PUSH);
    std::vector<float> &m = M[S.mode - GL_MODELVIEW];
    if (m.size() >= 32 * 16)
        return error(GL_STACK_OVERFLOW);
    m.insert(m.end(), m.end() - 16, m.end());
}

void glPopMatrix(void)
{
    REC(O_POP);
    std::vector<float> &m = M[S.mode - GL_MODELVIEW];
    if (m.size() <= 16)
        return error(GL_STACK_UNDERFLOW);
    m.resize(m.size() - 16);
    dirty = true;
}

void glMultMatrixf(const GLfloat *m)
{
    if (rec) {
        // a matrix takes four records of four numbers
        for (int i = 0; i < 4; i++)
            record(O_MULT, GLenum(i), 0, m[4 * i], m[4 * i + 1], m[4 * i + 2], m[4 * i + 3]);
        if (recmode == GL_COMPILE)
            return;
    }
    multiply(m);
}

void glMultMatrixd(const GLdouble *m)
{
    float f[16];
    for (int i = 0; i < 16; i++)
        f[i] = GLfloat(m[i]);
    glMultMatrixf(f);
}

void glLoadMatrixf(const GLfloat *m)
{
    glLoadIdentity();
    glMultMatrixf(m);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    REC(O_TRANSLATE, 0, 0, x, y, z);
    float *m = top();
    for (int i = 0; i < 4; i++)
        m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
    dirty = true;
}
void glTranslated(GLdouble x, GLdouble y, GLdouble z) { glTranslatef(GLfloat(x), GLfloat(y), GLfloat(z)); }

void glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    REC(O_SCALE, 0, 0, x, y, z);
    float *m = top();
    for (int i = 0; i < 4; i++)
        m[i] *= x, m[4 + i] *= y, m[8 + i] *= z;
    dirty = true;
}
void glScaled(GLdouble x, GLdouble y, GLdouble z) { glScalef(GLfloat(x), GLfloat(y), GLfloat(z)); }

// The rotation by angle degrees about (x, y, z); about a single axis it is built exactly.
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    REC(O_ROTATE, 0, 0, angle, x, y, z);
    float s = GLfloat(std::sin(angle * M_PI / 180.0)), c = GLfloat(std::cos(angle * M_PI / 180.0));
    float r[16];
    memcpy(r, I16, sizeof r);
#define R(row, col) r[(col) * 4 + (row)]
    if (x == 0 && y == 0 && z != 0) {
        R(0, 0) = c, R(1, 1) = c;
        R(0, 1) = z < 0 ? s : -s, R(1, 0) = z < 0 ? -s : s;
    } else if (x == 0 && z == 0 && y != 0) {
        R(0, 0) = c, R(2, 2) = c;
        R(0, 2) = y < 0 ? -s : s, R(2, 0) = y < 0 ? s : -s;
    } else if (y == 0 && z == 0 && x != 0) {
        R(1, 1) = c, R(2, 2) = c;
        R(1, 2) = x < 0 ? s : -s, R(2, 1) = x < 0 ? -s : s;
    } else {
        float mag = std::sqrt(x * x + y * y + z * z);
        if (mag <= 1.0e-4f)
            return;
        x /= mag, y /= mag, z /= mag;
        float o = 1 - c;
        R(0, 0) = o * x * x + c, R(0, 1) = o * x * y - z * s, R(0, 2) = o * z * x + y * s;
        R(1, 0) = o * x * y + z * s, R(1, 1) = o * y * y + c, R(1, 2) = o * y * z - x * s;
        R(2, 0) = o * z * x - y * s, R(2, 1) = o * y * z + x * s, R(2, 2) = o * z * z + c;
    }
#undef R
    multiply(r);
}
void glRotated(GLdouble a, GLdouble x, GLdouble y, GLdouble z) { glRotatef(GLfloat(a), GLfloat(x), GLfloat(y), GLfloat(z)); }

void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    float L = l, R = r, B = b, T = t, N = n, F = f;
    float m[16] = {};
    m[0] = 2 * N / (R - L);
    m[5] = 2 * N / (T - B);
    m[8] = (R + L) / (R - L);
    m[9] = (T + B) / (T - B);
    m[10] = -(F + N) / (F - N);
    m[11] = -1;
    m[14] = -(2 * F * N) / (F - N);
    glMultMatrixf(m);
}

void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    float L = l, R = r, B = b, T = t, N = n, F = f;
    float m[16] = {};
    m[0] = 2 / (R - L);
    m[5] = 2 / (T - B);
    m[10] = -2 / (F - N);
    m[12] = -(R + L) / (R - L);
    m[13] = -(T + B) / (T - B);
    m[14] = -(F + N) / (F - N);
    m[15] = 1;
    glMultMatrixf(m);
}

void glViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (w < 0 || h < 0)
        return error(GL_INVALID_VALUE);
    S.vp[0] = x, S.vp[1] = y, S.vp[2] = w, S.vp[3] = h;
}

void glEnable(GLenum cap)
{
    REC(O_ENABLE, cap);
    enable(cap, true);
}

void glDisable(GLenum cap)
{
    REC(O_DISABLE, cap);
    enable(cap, false);
}

void glShadeModel(GLenum mode)
{
    REC(O_SHADE, mode);
    S.shade = mode;
}

// Both faces take one mode: the shows set them together.
void glPolygonMode(GLenum face, GLenum mode)
{
    REC(O_POLY, face, mode);
    if (face != GL_BACK)
        S.poly = mode;
}

void glLineWidth(GLfloat w)
{
    REC(O_WIDTH, 0, 0, w);
    if (w <= 0)
        return error(GL_INVALID_VALUE);
    S.width = w;
}

void glBlendFunc(GLenum s, GLenum d)
{
    REC(O_BLEND, s, d);
    S.bsrc = s, S.bdst = d;
}

void glDepthFunc(GLenum f)
{
    REC(O_DEPTH, f);
    S.dfunc = f;
}

// WebGL interpolates in perspective always, which is what GL_NICEST asks for.
void glHint(GLenum, GLenum) {}

// Every group is saved whatever the mask: the shows push them all at once.
void glPushAttrib(GLbitfield)
{
    if (saved.size() >= 16)
        return error(GL_STACK_OVERFLOW);
    saved.push_back(S);
}

void glPopAttrib(void)
{
    if (saved.empty())
        return error(GL_STACK_UNDERFLOW);
    S = saved.back();
    saved.pop_back();
    stale = true;
}

void glLightfv(GLenum l, GLenum pname, const GLfloat *p)
{
    if (rec) {
        record(O_LIGHT, l, pname, p[0], pname <= GL_POSITION ? p[1] : 0, pname <= GL_POSITION ? p[2] : 0,
               pname <= GL_POSITION ? p[3] : 0);
        if (recmode == GL_COMPILE)
            return;
    }
    lightv(l, pname, p);
}

void glLightModelfv(GLenum pname, const GLfloat *p)
{
    REC(O_LIGHTMODEL, pname, 0, p[0], p[1], p[2], p[3]);
    stale = true;
    if (pname == GL_LIGHT_MODEL_AMBIENT)
        memcpy(S.ambient, p, 16);
    else
        error(GL_INVALID_ENUM);
}

void glMaterialfv(GLenum face, GLenum pname, const GLfloat *p)
{
    if (rec) {
        bool one = pname == GL_SHININESS;
        record(O_MATERIAL, face, pname, p[0], one ? 0 : p[1], one ? 0 : p[2], one ? 0 : p[3]);
        if (recmode == GL_COMPILE)
            return;
    }
    materialv(face, pname, p);
}
void glMaterialf(GLenum face, GLenum pname, GLfloat v)
{
    const GLfloat f[4] = {v, 0, 0, 0};
    glMaterialfv(face, pname, f);
}
void glMateriali(GLenum face, GLenum pname, GLint v) { glMaterialf(face, pname, GLfloat(v)); }

void glColorMaterial(GLenum face, GLenum mode)
{
    REC(O_COLORMAT, face, mode);
    S.cmface = face, S.cmmode = mode;
    track();
}

// ---- textures ----

void glGenTextures(GLsizei n, GLuint *t)
{
    es(GenTextures)(n, t);
    for (GLsizei i = 0; i < n; i++) {
        if (t[i] >= tex.size())
            tex.resize(t[i] + 1, Tex{});
        tex[t[i]] = Tex{};
        tex[t[i]].minf = GL_NEAREST_MIPMAP_LINEAR, tex[t[i]].magf = GL_LINEAR;
        // the names of WebGL's texture objects are ours; GL's default wrap is REPEAT as in WebGL
    }
}

void glBindTexture(GLenum target, GLuint t)
{
    REC(O_BIND, target, t);
    if (target != GL_TEXTURE_2D)
        return error(GL_INVALID_ENUM);
    S.bound = t;
}

// WebGL's binding follows the layer's bound texture while it is changed.
static bool bindnow()
{
    if (S.bound == 0 || S.bound >= tex.size())
        return false;
    flush();
    es(BindTexture)(GL_TEXTURE_2D, S.bound);
    applied.tex = S.bound;
    fresh = true;
    return true;
}

void glTexParameteri(GLenum target, GLenum pname, GLint v)
{
    if (target != GL_TEXTURE_2D)
        return error(GL_INVALID_ENUM);
    if (!bindnow())
        return;
    if (pname == GL_TEXTURE_MIN_FILTER)
        tex[S.bound].minf = GLenum(v);
    if (pname == GL_TEXTURE_MAG_FILTER)
        tex[S.bound].magf = GLenum(v);
    es(TexParameteri)(GL_TEXTURE_2D, pname, v == GL_CLAMP ? ES_CLAMP_TO_EDGE : v);
}

static GLenum base(GLint internal)
{
    switch (internal) {
    case 1: case GL_LUMINANCE: return GL_LUMINANCE;
    case 2: case GL_LUMINANCE_ALPHA: return GL_LUMINANCE_ALPHA;
    case 3: case GL_RGB: return GL_RGB;
    case 4: case GL_RGBA: return GL_RGBA;
    case GL_ALPHA: return GL_ALPHA;
    }
    return 0;
}

static int parts(GLenum f)
{
    return f == GL_LUMINANCE || f == GL_ALPHA ? 1 : f == GL_LUMINANCE_ALPHA ? 2 : f == GL_RGB ? 3 : f == GL_RGBA ? 4 : 0;
}

// The image as tight rows of bytes of the texture's own format, read as GL unpacks it
// (rows 4-byte aligned); colours the texture does not keep are dropped, missing ones
// come as GL gives them (luminance is red, alpha is 1).
static std::vector<GLubyte> convert(GLenum to, int w, int h, GLenum format, GLenum type, const void *data)
{
    int np = parts(format), nt = parts(to), size = type == GL_FLOAT ? 4 : 1;
    int row = (w * np * size + 3) & ~3;
    std::vector<GLubyte> out(size_t(w) * h * nt);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float rgba[4] = {0, 0, 0, 1};
            const GLubyte *p = static_cast<const GLubyte *>(data) + y * row + x * np * size;
            float c[4] = {0, 0, 0, 1};
            for (int k = 0; k < np; k++)
                c[k] = type == GL_FLOAT ? reinterpret_cast<const float *>(p)[k] : p[k] / 255.0f;
            if (format == GL_LUMINANCE || format == GL_LUMINANCE_ALPHA)
                rgba[0] = rgba[1] = rgba[2] = c[0], rgba[3] = np == 2 ? c[1] : 1;
            else if (format == GL_ALPHA)
                rgba[3] = c[0];
            else
                for (int k = 0; k < np; k++)
                    rgba[k] = c[k];
            float o[4] = {rgba[0], rgba[1], rgba[2], rgba[3]};
            if (to == GL_LUMINANCE_ALPHA)
                o[1] = rgba[3];
            else if (to == GL_ALPHA)
                o[0] = rgba[3];
            for (int k = 0; k < nt; k++)
                out[(size_t(y) * w + x) * nt + k] = GLubyte(int(clamp1(o[k]) * 255 + 0.5f));
        }
    return out;
}

void glTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                  GLenum format, GLenum type, const GLvoid *pixels)
{
    GLenum to = base(internal);
    if (target != GL_TEXTURE_2D || !to || !parts(format) || (type != GL_UNSIGNED_BYTE && type != GL_FLOAT))
        return error(GL_INVALID_ENUM);
    if (level < 0 || level > 15 || w < 0 || h < 0 || border)
        return error(GL_INVALID_VALUE);
    if (!bindnow())
        return;
    std::vector<GLubyte> img;
    if (pixels)
        img = convert(to, w, h, format, type, pixels);
    es(TexImage2D)(GL_TEXTURE_2D, level, GLint(to), w, h, 0, to, GL_UNSIGNED_BYTE, pixels ? img.data() : nullptr);
    tex[S.bound].w[level] = w, tex[S.bound].h[level] = h;
}

void glCopyTexImage2D(GLenum target, GLint level, GLenum internal, GLint x, GLint y, GLsizei w, GLsizei h, GLint border)
{
    GLenum to = base(GLint(internal));
    if (target != GL_TEXTURE_2D || !to)
        return error(GL_INVALID_ENUM);
    if (level < 0 || level > 15 || border)
        return error(GL_INVALID_VALUE);
    flush();
    resolve();  // the copy reads the small picture
    if (!bindnow())
        return;
    es(CopyTexImage2D)(GL_TEXTURE_2D, level, to, x, y, w, h, 0);
    tex[S.bound].w[level] = w, tex[S.bound].h[level] = h;
}

// ---- display lists ----

GLuint glGenLists(GLsizei range)
{
    if (range <= 0)
        return 0;
    GLuint first = GLuint(lists.size());
    lists.resize(lists.size() + range);
    return first;
}

void glNewList(GLuint list, GLenum mode)
{
    if (rec || prim != ~0u)
        return error(GL_INVALID_OPERATION);
    if (list == 0 || (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE))
        return error(list ? GL_INVALID_ENUM : GL_INVALID_VALUE);
    if (list >= lists.size())
        lists.resize(list + 1);
    lists[list].clear();
    rec = int(list), recmode = mode;
}

// Marks each vertex of the list that repeats an earlier one of it: the same position, normal
// and texture coordinates, and nothing between them but vertices, normals, texture
// coordinates, starts and ends, so the replay makes the same vertex and can take the
// earlier one instead of transforming and lighting it again (a sphere's strips and caps
// meet on the same vertices). Only vertices between a start and an end of the list count,
// those certain to be kept.
static void repeats(std::vector<Op> &ops)
{
    std::map<std::array<uint32_t, 10>, std::pair<size_t, GLenum>> seen;  // position, normal, coordinates: op, place
    std::array<uint32_t, 10> in = {};  // the next vertex's, a normal or coordinates from before the list all 0
    bool inside = false;
    GLenum n = 0;
    for (size_t i = 0; i < ops.size(); i++) {
        Op &o = ops[i];
        switch (o.k) {
        case O_BEGIN: inside = true; break;
        case O_END: inside = false; break;
        case O_NORMAL: memcpy(&in[3], o.f, 12), in[6] = 1; break;
        case O_TEXCOORD: memcpy(&in[7], o.f, 8), in[9] = 1; break;
        case O_VERTEX: {
            memcpy(&in[0], o.f, 12);
            o.e[0] = o.e[1] = 0;
            if (inside) {
                auto r = seen.emplace(in, std::make_pair(i, n));
                if (!r.second) {
                    o.e[0] = r.first->second.second + 1;
                    ops[r.first->second.first].e[1] = o.e[0];
                }
            }
            n++;
            break;
        }
        default:  // anything else may change what a vertex becomes
            seen.clear();
            in.fill(0);
            inside = inside && o.k != O_CALL;
        }
    }
    if (again.size() < n)
        again.resize(n);
}

void glEndList(void)
{
    if (!rec)
        return error(GL_INVALID_OPERATION);
    repeats(lists[rec]);
    rec = 0;
}

static void play(const std::vector<Op> &ops, int depth);

void glCallList(GLuint list)
{
    REC(O_CALL, list);
    int r = rec;
    rec = 0;  // a list run while another is compiled and run is not recorded twice
    if (list < lists.size())
        play(lists[list], 0);
    rec = r;
}

// Runs a list's calls in order, as if they were made now; lists nest 64 deep at most.
static void play(const std::vector<Op> &ops, int depth)
{
    float m[16];
    for (const Op &o : ops) {
        const float *f = o.f;
        switch (o.k) {
        case O_BEGIN: glBegin(o.e[0]); break;
        case O_END: glEnd(); break;
        case O_VERTEX:
            if (o.e[0])
                pv.push_back(again[o.e[0] - 1]);
            else
                vertex(f[0], f[1], f[2]);
            if (o.e[1])
                again[o.e[1] - 1] = pv.back();
            break;
        case O_NORMAL: glNormal3f(f[0], f[1], f[2]); break;
        case O_COLOR: glColor4f(f[0], f[1], f[2], f[3]); break;
        case O_TEXCOORD: glTexCoord2f(f[0], f[1]); break;
        case O_ENABLE: glEnable(o.e[0]); break;
        case O_DISABLE: glDisable(o.e[0]); break;
        case O_SHADE: glShadeModel(o.e[0]); break;
        case O_POLY: glPolygonMode(o.e[0], o.e[1]); break;
        case O_WIDTH: glLineWidth(f[0]); break;
        case O_BLEND: glBlendFunc(o.e[0], o.e[1]); break;
        case O_DEPTH: glDepthFunc(o.e[0]); break;
        case O_MODE: glMatrixMode(o.e[0]); break;
        case O_IDENTITY: glLoadIdentity(); break;
        case O_PUSH: glPushMatrix(); break;
        case O_POP: glPopMatrix(); break;
        case O_TRANSLATE: glTranslatef(f[0], f[1], f[2]); break;
        case O_ROTATE: glRotatef(f[0], f[1], f[2], f[3]); break;
        case O_SCALE: glScalef(f[0], f[1], f[2]); break;
        case O_MULT:
            memcpy(m + 4 * o.e[0], f, 16);
            if (o.e[0] == 3)
                multiply(m);
            break;
        case O_LIGHT: lightv(o.e[0], o.e[1], f); break;
        case O_LIGHTMODEL: glLightModelfv(o.e[0], f); break;
        case O_MATERIAL: materialv(o.e[0], o.e[1], f); break;
        case O_COLORMAT: glColorMaterial(o.e[0], o.e[1]); break;
        case O_BIND: glBindTexture(o.e[0], o.e[1]); break;
        case O_CALL:
            if (o.e[0] < lists.size() && depth < 64)
                play(lists[o.e[0]], depth + 1);
            break;
        }
    }
}

// ---- the frame ----

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    S.clear[0] = clamp1(r), S.clear[1] = clamp1(g), S.clear[2] = clamp1(b), S.clear[3] = clamp1(a);
}

void glClearDepth(GLclampd d)
{
    S.cdepth = clamp1(float(d));
}

void glClear(GLbitfield mask)
{
    flush();
    fine_clear(mask);
    es(ClearColor)(S.clear[0], S.clear[1], S.clear[2], S.clear[3]);
    es(ClearDepthf)(S.cdepth);
    es(Clear)(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void glFlush(void)
{
    flush();
}

void glFinish(void)
{
    flush();
}

GLenum glGetError(void)
{
    GLenum e = err;
    err = 0;
    return e;
}

// ---- a check run's frames ----

// Keeps the frame just finished in a texture of the second unit (the program samples the
// first only, so the layer's state is untouched), for the check run to read later or never:
// a read is a slow round trip in a browser, a copy is not. The frame needs an alpha channel
// (a copy from one without is slow). False where the frame cannot be read back from
// there: it is then to be read at once.
extern "C" int webgl_layer_keep(void)
{
    if (nokeep)
        return 0;
    bool start = !kept;
    if (start)
        es(GenTextures)(1, &kept);
    es(ActiveTexture)(ES_TEXTURE0 + 1);
    es(BindTexture)(GL_TEXTURE_2D, kept);
    if (start)  // made once; later frames are copied into it, far cheaper than making it anew
        es(CopyTexImage2D)(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, W, H, 0);
    else
        es(CopyTexSubImage2D)(GL_TEXTURE_2D, 0, 0, 0, 0, 0, W, H);
    es(ActiveTexture)(ES_TEXTURE0);
    if (start) {
        es(GenFramebuffers)(1, &keptfb);
        es(BindFramebuffer)(ES_FRAMEBUFFER, keptfb);
        es(FramebufferTexture2D)(ES_FRAMEBUFFER, ES_COLOR_ATTACHMENT0, GL_TEXTURE_2D, kept, 0);
        nokeep = es(CheckFramebufferStatus)(ES_FRAMEBUFFER) != ES_FRAMEBUFFER_COMPLETE;
        es(BindFramebuffer)(ES_FRAMEBUFFER, 0);
    }
    return !nokeep;
}

// The frame kept last, as glReadPixels reads the canvas: RGBA rows from the bottom.
extern "C" void webgl_layer_read_kept(void *rgba)
{
    es(BindFramebuffer)(ES_FRAMEBUFFER, keptfb);
    es(ReadPixels)(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    es(BindFramebuffer)(ES_FRAMEBUFFER, 0);
}
