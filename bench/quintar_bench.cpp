// quintar: the cost of one frame of each stage and of one 8192-sample audio buffer.
#include <benchmark/benchmark.h>
#include <vector>
#include "quintar.h"

static SDL_Surface *screen()
{
    static SDL_Surface *s = [] {
        G = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        tables();
        texture();
        return SDL_CreateRGBSurface(SDL_SWSURFACE, 400, 300, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    }();
    return s;
}

// One frame of stage st (five figures in stage 0), stepping through the stage's 500 frames.
static void Stage(benchmark::State &state)
{
    SDL_Surface *s = screen();
    int st = state.range(0), f = 0;
    double ph = 0, an = 0;
    float zd = 1;
    for (auto _ : state) {
        f = f % 500 + 1;
        draw(s, st, f, 5, ph, an, zd);
        benchmark::DoNotOptimize(s->pixels);
    }
}
BENCHMARK(Stage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

static void StartUp(benchmark::State &state)
{
    screen();
    for (auto _ : state) {
        tables();
        texture();
    }
}
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond);

static void AudioBuffer(benchmark::State &state)
{
    std::vector<Sint16> out(8192);
    for (auto _ : state) {
        cb(nullptr, (Uint8 *)out.data(), 2 * 8192);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(AudioBuffer)->Unit(benchmark::kMillisecond);
