// The layer against desktop Mesa: each check scene drawn through the layer on a GLES 2
// context and through desktop OpenGL, both on Mesa's software rasteriser, and compared.
#include "layer.h"
#include "es.h"
#include "scenes.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstdlib>
#include <string>
#include <vector>

static EGLDisplay D;  // Mesa's display without a window system

// A new context of the API on its own pbuffer of the scenes' size, made current; with an
// alpha channel, as a check run's canvas has, where alpha is set.
static bool context(bool desktop, bool alpha = false)
{
    if (!D) {
        auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        D = get ? get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
        if (!D || !eglInitialize(D, nullptr, nullptr))
            return false;
    }
    const EGLint want[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                           EGL_ALPHA_SIZE, alpha ? 8 : 0, EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, desktop ? EGL_OPENGL_BIT : EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig c;
    EGLint n = 0;
    if (!eglChooseConfig(D, want, &c, 1, &n) || n < 1)
        return false;
    const EGLint size[] = {EGL_WIDTH, SCENE_W, EGL_HEIGHT, SCENE_H, EGL_NONE};
    EGLSurface s = eglCreatePbufferSurface(D, c, size);
    eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API);
    const EGLint es2[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext x = eglCreateContext(D, c, EGL_NO_CONTEXT, desktop ? nullptr : es2);
    return s && x && eglMakeCurrent(D, s, s, x);
}

static void *proc(const char *name)
{
    return reinterpret_cast<void *>(eglGetProcAddress(name));
}

// The picture now on the current context, RGBA rows from the bottom.
static std::vector<unsigned char> pixels()
{
    auto read = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *)>(proc("glReadPixels"));
    auto finish = reinterpret_cast<void (*)(void)>(proc("glFinish"));
    std::vector<unsigned char> p(SCENE_W * SCENE_H * 4);
    finish();
    read(0, 0, SCENE_W, SCENE_H, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// With WEBGL_SCENES set to a folder, each scene's two pictures are left there to look at.
static void keep(const char *name, const char *which, const std::vector<unsigned char> &p)
{
    const char *dir = getenv("WEBGL_SCENES");
    if (!dir)
        return;
    char path[512];
    snprintf(path, sizeof path, "%s/%s-%s.ppm", dir, name, which);
    FILE *f = fopen(path, "wb");
    if (!f)
        return;
    fprintf(f, "P6 %d %d 255\n", SCENE_W, SCENE_H);
    for (int y = SCENE_H - 1; y >= 0; y--)
        for (int x = 0; x < SCENE_W; x++)
            fwrite(&p[(y * SCENE_W + x) * 4], 1, 3, f);
    fclose(f);
}

class Scenes : public testing::TestWithParam<int> {};

// The same rule on both: the mean difference per channel under 0.25/255 and no more than
// 0.3 % of the pixels off by more than 32 (edges may fall a pixel apart, colours may not).
TEST_P(Scenes, LayerDrawsAsDesktopGL)
{
    int i = GetParam();
    ASSERT_TRUE(context(false)) << "no GLES 2 context on Mesa's surfaceless display";
    es_load(proc);
    webgl_layer_start(SCENE_W, SCENE_H);
    lay::scenes[i].draw();
    webgl_layer_finish();
    std::vector<unsigned char> got = pixels();
    ASSERT_TRUE(context(true)) << "no desktop OpenGL context on Mesa's surfaceless display";
    ref::scenes[i].draw();
    std::vector<unsigned char> want = pixels();
    keep(ref::scenes[i].name, "layer", got);
    keep(ref::scenes[i].name, "desktop", want);
    double sum = 0;
    int off = 0, worst = 0;
    for (int p = 0; p < SCENE_W * SCENE_H; p++) {
        int m = 0;
        for (int k = 0; k < 3; k++) {
            int d = std::abs(got[p * 4 + k] - want[p * 4 + k]);
            sum += d;
            m = d > m ? d : m;
        }
        off += m > 32;
        worst = m > worst ? m : worst;
    }
    double mean = sum / (SCENE_W * SCENE_H * 3);
    EXPECT_LT(mean, 0.25) << ref::scenes[i].name << ": mean difference " << mean << ", worst " << worst;
    EXPECT_LE(off, SCENE_W * SCENE_H * 3 / 1000) << ref::scenes[i].name << ": " << off << " pixels off by more than 32";
}

INSTANTIATE_TEST_SUITE_P(Layer, Scenes, testing::Range(0, ref::count),
                         [](const testing::TestParamInfo<int> &p) { return std::string(ref::scenes[p.param].name); });

// The layer's own calls the kept-frame check draws with, under the names prefix.h gives them.
extern "C" {
void wgl_glBegin(GLenum);
void wgl_glBindTexture(GLenum, GLuint);
void wgl_glClear(GLbitfield);
void wgl_glColor3f(GLfloat, GLfloat, GLfloat);
void wgl_glEnable(GLenum);
void wgl_glEnd(void);
void wgl_glGenTextures(GLsizei, GLuint *);
void wgl_glTexCoord2f(GLfloat, GLfloat);
void wgl_glTexImage2D(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid *);
void wgl_glTexParameteri(GLenum, GLenum, GLint);
void wgl_glVertex2f(GLfloat, GLfloat);
}

// The window covered by a quad of the bound texture in the current colour.
static void textured_quad()
{
    wgl_glBegin(GL_QUADS);
    wgl_glTexCoord2f(0, 0), wgl_glVertex2f(-1, -1);
    wgl_glTexCoord2f(1, 0), wgl_glVertex2f(1, -1);
    wgl_glTexCoord2f(1, 1), wgl_glVertex2f(1, 1);
    wgl_glTexCoord2f(0, 1), wgl_glVertex2f(-1, 1);
    wgl_glEnd();
}

// Two frames on a new context: a quad of a small texture, then, with the texture still
// bound, the same quad in another colour; with keep, the first frame is kept GPU-side
// between the two, and read back after the second into kept. The second frame's picture.
static std::vector<unsigned char> two_frames(bool keep, std::vector<unsigned char> *first, std::vector<unsigned char> *kept)
{
    static const unsigned char img[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    if (!context(false, true))
        return {};
    es_load(proc);
    webgl_layer_start(SCENE_W, SCENE_H);
    GLuint t;
    wgl_glGenTextures(1, &t);
    wgl_glBindTexture(GL_TEXTURE_2D, t);
    wgl_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    wgl_glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    wgl_glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, img);
    wgl_glEnable(GL_TEXTURE_2D);
    textured_quad();
    webgl_layer_finish();
    *first = pixels();
    if (keep && !webgl_layer_keep())
        return {};
    wgl_glClear(GL_COLOR_BUFFER_BIT);
    wgl_glColor3f(0.5f, 1, 0.75f);
    textured_quad();
    webgl_layer_finish();
    std::vector<unsigned char> second = pixels();
    if (keep) {
        kept->assign(first->size(), 0);
        webgl_layer_read_kept(kept->data());
    }
    return second;
}

// A check run keeps a frame that may be recorded later and reads it after the next one is
// drawn: it reads back the frame's own bytes, and the next frame is drawn as if nothing
// had been kept.
TEST(Layer, KeptFrameReadsBackExactly)
{
    std::vector<unsigned char> first, kept, plain_first, unused;
    std::vector<unsigned char> second = two_frames(true, &first, &kept);
    ASSERT_FALSE(second.empty()) << "no GLES 2 context, or the layer could not keep the frame";
    EXPECT_TRUE(kept == first) << "the kept frame reads back other bytes than it held";
    std::vector<unsigned char> plain = two_frames(false, &plain_first, &unused);
    ASSERT_FALSE(plain.empty());
    EXPECT_TRUE(second == plain) << "keeping a frame changed how the next one is drawn";
    EXPECT_FALSE(second == first);  // the two frames differ, so the kept one is told apart
}
