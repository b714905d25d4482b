// drevan benchmarks: the flight's own work of a frame, and a whole frame drawn.
#include "drevan.h"
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cstdlib>

// One row recycled: 17 sines and 17 sums of 17 terms.
static void Recycle(benchmark::State &st)
{
    srand(1);
    waves();
    ring();
    int f = 0;
    for (auto _ : st) {
        recycle(f++);
        benchmark::DoNotOptimize(V);
    }
}
BENCHMARK(Recycle);

// Everything a frame does besides drawing: the bar schedule, the level and the height
// log, the centre-line look-ups of the camera and the craft, and the recycled row.
static void Flight(benchmark::State &st)
{
    srand(1);
    waves();
    ring();
    takeoff();
    double sum = 0;
    for (auto _ : st) {
        schedule();
        sum += cx(n + 1) - cx(n) + cx(n + 10) + H[n % 50];
        level();
        sum += cx(n + 20) + h(L) + cx(n + 65) - cx(n + 64);
        recycle(n);
        n++;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(Flight);

// A whole frame in a hidden 640x480 window, waiting for the rasteriser to finish.
static void Frame(benchmark::State &st)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    if (!SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        st.SkipWithError(SDL_GetError());
        return;
    }
    srand(1);
    start();
    for (auto _ : st) {
        frame();
        glFinish();
    }
    SDL_Quit();
}
BENCHMARK(Frame)->Unit(benchmark::kMillisecond);
