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
#include <vector>

static EGLDisplay D;  // Mesa's display without a window system

// A new context of the API on its own pbuffer of the scenes' size, made current.
static bool context(bool desktop)
{
    if (!D) {
        auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        D = get ? get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
        if (!D || !eglInitialize(D, nullptr, nullptr))
            return false;
    }
    const EGLint want[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                           EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, desktop ? EGL_OPENGL_BIT : EGL_OPENGL_ES2_BIT, EGL_NONE};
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
