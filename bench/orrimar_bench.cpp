// orrimar benchmarks: one audio buffer of the song, and the two sphere chains of a frame.
#include "scene.h"
#include "song.h"
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>

// One 4096-sample buffer, asked for at a given step of the song: step 0 has the
// chords alone, step 256 all five voices, step 300 rests but for the echoes.
static void Buffer(benchmark::State &st)
{
    static Sint16 out[4096];
    p = unsigned(st.range(0)) * 4096;
    for (auto _ : st) {
        G(nullptr, (Uint8 *)out, sizeof out);
        benchmark::DoNotOptimize(out);
        p -= 4096;  // stay on the same step
    }
}
BENCHMARK(Buffer)->Arg(0)->Arg(256)->Arg(300)->Unit(benchmark::kMillisecond);

// Both chains as a frame draws them, in a hidden 640x480 window, waiting for the
// rasteriser to finish.
static void Chains(benchmark::State &st)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        st.SkipWithError(SDL_GetError());
        return;
    }
    B();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45, 1.3333333333333333, 0.5, 100);
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(3, 0, 0, 0, 0, 0, 0, 1, 0);
    T = 20000;
    for (auto _ : st) {
        glClear(GL_COLOR_BUFFER_BIT);
        I(0);
        K(100, 1.0, L);
        I(1);
        K(1000, 15.0, L + 1);
        glFinish();
    }
    SDL_Quit();
}
BENCHMARK(Chains)->Unit(benchmark::kMillisecond);
