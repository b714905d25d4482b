// pellam benchmarks: the cost of one frame of each stage, drawn into a 640x480 surface.
#include "pellam.h"
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// The display surface stand-in every benchmark draws into.
void screen()
{
    // Only the first benchmark to run creates the surface; later ones find b set and draw over
    // what is already there.
    if (!b) {
        b = SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        V = static_cast<Uint32 *>(b->pixels);
    }
}

void Title(benchmark::State &state)
{
    screen();
    for (auto _ : state)
        label("quorbel", 7, 0);
    benchmark::DoNotOptimize(V[0]);
}

void Court(benchmark::State &state)
{
    screen();
    court_start();
    for (auto _ : state) {
        // A false return starts the court again at once, inside the timed loop, so the run can
        // last as many iterations as the library asks for.
        if (!court())
            court_start();
        label("pong", 4, 0);
    }
    benchmark::DoNotOptimize(V[0]);
}

void Road(benchmark::State &state)
{
    screen();
    Uint32 ms = 25000;
    for (auto _ : state) {
        road(ms, ms);
        label("vroom", 5, 0);
        // The clock moves 16 ms a frame whatever the frame really cost: 100 frames cover 1.6 s.
        ms += 16;
    }
    benchmark::DoNotOptimize(V[0]);
}

void Maze(benchmark::State &state)
{
    screen();
    Uint32 ms = 32000;
    for (auto _ : state) {
        maze(ms);
        label("doom", 4, 0);
        ms += 16;
    }
    benchmark::DoNotOptimize(V[0]);
}

void Credits(benchmark::State &state)
{
    screen();
    scroll_start(50000);
    Uint32 ms = 50000;
    for (auto _ : state) {
        // The step below still applies after a reset, so the next frame is drawn at 50016;
        // scroll_start() is not called again.
        if (!scroll(ms))
            ms = 50000;
        ms += 16;
    }
    benchmark::DoNotOptimize(V[0]);
}

}  // namespace

BENCHMARK(Title)->Unit(benchmark::kMillisecond);
BENCHMARK(Court)->Unit(benchmark::kMillisecond);
BENCHMARK(Road)->Unit(benchmark::kMillisecond);
BENCHMARK(Maze)->Unit(benchmark::kMillisecond);
BENCHMARK(Credits)->Unit(benchmark::kMillisecond);
