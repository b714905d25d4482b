// sornel benchmarks: the height map, one audio buffer, and each scene's drawing.
#include "sornel.h"
#include <GL/gl.h>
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

// A frame of either scene in a hidden 500x400 window, waiting for the rasteriser to
// finish: the chain at 30 s; the surface at 60 s over the map of 60 s, on a rest step.
static void Frame(benchmark::State &st)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(500, 400, 32, SDL_OPENGL)) {
        st.SkipWithError(SDL_GetError());
        return;
    }
    setup();
    c(1);  // leaves the side's last normal current, as the chain does
    o = 60000.0f / 300;
    ihm();
    step = 2;
    float ms = st.range(0) ? 60000 : 30000;
    for (auto _ : st) {
        o = ms;
        draw();
        glFinish();
    }
    SDL_Quit();
}
BENCHMARK(Frame)->ArgName("surface")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
