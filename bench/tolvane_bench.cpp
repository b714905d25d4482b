// tolvane benchmarks: the sound callback, the texture build and one whole frame.
#include "tolvane.h"
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>

// One 1024-byte call (512 samples), averaged over the 32-call cycle of silent, tone and
// noise calls; in phase 4 (the ramp, played at 22500 Hz) and phase 2 (the constant 50,
// at 44100 Hz). A call has 22.8 ms and 11.6 ms of sound to fill.
static void Callback(benchmark::State &st)
{
    static Uint8 out[1024];
    h = int(st.range(0));
    sm = 0;
    sj = 0;
    for (auto _ : st) {
        M(nullptr, out, sizeof out);
        benchmark::DoNotOptimize(out);
    }
    h = 4;
}
BENCHMARK(Callback)->Arg(4)->Arg(2)->Unit(benchmark::kMicrosecond);

// A hidden 640x480 OpenGL window with the show's fixed state, for the GL benchmarks.
static bool window(benchmark::State &st)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        st.SkipWithError(SDL_GetError());
        return false;
    }
    return true;
}

// The four textures, made and thrown away again.
static void Textures(benchmark::State &st)
{
    if (!window(st))
        return;
    for (auto _ : st) {
        srand(0);
        textures();
        glFinish();
        GLuint t[4] = {b, i1, i2, i3};
        glDeleteTextures(4, t);
    }
    SDL_Quit();
}
BENCHMARK(Textures)->Unit(benchmark::kMillisecond);

// A whole frame of phase 4 (snapshot, tube, object, 25 glow layers), waiting for the
// rasteriser to finish: the headless frame time, short of the buffer swap.
static void Frame(benchmark::State &st)
{
    if (!window(st))
        return;
    lights();
    srand(0);
    textures();
    glEnable(GL_TEXTURE_2D);
    q = gluNewQuadric();
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45, 1.3, 0.1, 1000);
    glMatrixMode(GL_MODELVIEW);
    cur = i1;
    h = 4;
    for (auto _ : st) {
        draw();
        A2 += 10;
        glFinish();
    }
    SDL_Quit();
}
BENCHMARK(Frame)->Unit(benchmark::kMillisecond);
