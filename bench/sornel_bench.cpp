// sornel benchmarks: the height map, one audio buffer, and each scene's drawing.
#include "sornel.h"
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <cstdlib>

// The map as a loud step on the surface makes it, at 60 s.
static void Map(benchmark::State &st)
{
    o = 60000.0f / 300;
    for (auto _ : st) {
        ihm();
        benchmark::DoNotOptimize(hm);
    }
}
BENCHMARK(Map)->Unit(benchmark::kMicrosecond);

// One 16384-byte buffer on a loud step (the tone and the whole hit) and on a rest.
static void Buffer(benchmark::State &st)
{
    static Uint8 out[16384];
    noise();
    for (auto _ : st) {
        step = int(st.range(0));
        s(nullptr, out, sizeof out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(Buffer)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// A frame of either scene in a hidden 500x400 window, set up as the show does, waiting
// for the rasteriser to finish: the chain at 30 s, the surface at 60 s over its map.
static void Frame(benchmark::State &st)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(500, 400, 32, SDL_OPENGL)) {
        st.SkipWithError(SDL_GetError());
        return;
    }
    static const float white[4] = {1, 1, 1, 0};
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, white);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glLightfv(GL_LIGHT0, GL_POSITION, white);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glNormal3f(1, 0, 0);
    bool chain = st.range(0) == 0;
    glShadeModel(chain ? GL_FLAT : GL_SMOOTH);
    o = 60000.0f / 300;
    ihm();
    for (auto _ : st) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(65, 1.25, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        gluLookAt(0, 0, 10, 0, 0, 0, 0, 1, 0);
        if (chain) {
            o = 30000;
            glRotatef(o / 100, 0, 0.1, 1);
            glTranslatef(0, 0, 7);
            C();
        } else {
            glTranslatef(0, -5, -8);
            glScalef(0.2, 0.2, 0.2);
            glRotatef(o, -1, 1, 0);
            glTranslatef(-50, -50, 0);
            surface();
        }
        glFinish();
    }
    SDL_Quit();
}
BENCHMARK(Frame)->ArgName("surface")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
