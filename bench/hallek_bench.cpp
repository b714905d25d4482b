// hallek: the cost of one wave frame, as the show draws it and the plain way.
#include <benchmark/benchmark.h>
#include <vector>
#include "hallek_direct.h"
#include "wave.h"

// Sized once at 120,000 pixels and never resized, so the pointer setup() hands out stays good for
// the whole run.
static std::vector<uint32_t> screen(400 * 300);

static void setup()
{
    v = screen.data();
    p = 400;
    init();
}

static void WaveFrame(benchmark::State &st)
{
    setup();
    for (auto _ : st) {
        show(1, 0, 65);
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(WaveFrame)->Unit(benchmark::kMillisecond);

// Makes its call with the same three arguments as WaveFrame after the same setup(), so the two
// times can be set side by side.
static void WaveFramePlain(benchmark::State &st)
{
    setup();
    for (auto _ : st) {
        show_direct(1, 0, 65);
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(WaveFramePlain)->Unit(benchmark::kMillisecond);

static void LoadingFrame(benchmark::State &st)
{
    setup();
    d = 100;
    for (auto _ : st) {
        load();
        benchmark::DoNotOptimize(screen.data());
    }
}
BENCHMARK(LoadingFrame)->Unit(benchmark::kMicrosecond);
