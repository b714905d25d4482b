// vistel benchmarks: the field update on its own, and a whole frame of each mode.
#include "vistel.h"
#include <benchmark/benchmark.h>
#include <cstdlib>

// Moves the blobs and sums their fields into every cell: three sweeps of 13,824 cells.
static void Field(benchmark::State &st)
{
    float t = 1.25f;
    for (auto _ : st) {
        blobs(t);
        benchmark::DoNotOptimize(S);
        t += 0.001f;
    }
}
BENCHMARK(Field)->Unit(benchmark::kMicrosecond);

// A frame of glow (1) or zoom (0) mode at 3 s, as the show draws it in a hidden
// 640x480 window, waiting for the rasteriser to finish.
static void Frame(benchmark::State &st)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        st.SkipWithError(SDL_GetError());
        return;
    }
    static const float LA[4] = {0.75, 0.75, 0.75, 1.0}, LD[4] = {1.0, 1.0, 1.0, 0.0}, LQ[4] = {0, 24, 0, 0};
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_FLAT);
    glLightfv(GL_LIGHT0, GL_AMBIENT, LA);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LD);
    glLightfv(GL_LIGHT0, GL_POSITION, LQ);
    normals();
    textures();
    s = Uint8(st.range(0));
    t = 3 * 3.14159265f / 8;
    blobs(t);
    angles();
    for (auto _ : st) {
        glColor4f(1, 1, 1, 1);
        if (s)
            glow();
        else
            zoom();
        glFinish();
    }
    SDL_Quit();
}
BENCHMARK(Frame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
