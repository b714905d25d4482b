// ambrell: the cost of each pixel operation and of the heaviest frames against the 10 ms pace.
#include "ambrell.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const double P0[6] = {48, 18, 2, 4, 0.8, 10}, P1[6] = {22, 8, 1, 8, 1.2, 18};

struct Pics {
    std::vector<uint32_t> s, fb, o, src;
    Pics() : s(65536, 0x808080), fb(65536, 0xFFFFFFFF), o(65536), src(65536) { A(src.data(), credit, 0x000206); }
};

// The draws of one noise field, 256 seeds and 65,536 draws: through the library's rand,
// which takes a lock on every call (before), and through the show's own state (after).
template <void (*seed)(unsigned), int (*draw)()>
void BM_Draws(benchmark::State &st)
{
    for (auto _ : st)
        for (unsigned y = 0; y < 256; y++) {
            seed(y << 3);
            for (int x = 0; x < 256; x++) benchmark::DoNotOptimize(draw());
        }
}
BENCHMARK_TEMPLATE2(BM_Draws, srand, rand);
BENCHMARK_TEMPLATE2(BM_Draws, srnd, rnd);

void BM_Noise(benchmark::State &st)
{
    Pics q;
    for (auto _ : st) { T += 10; E(q.s.data()); }
}
BENCHMARK(BM_Noise);

void BM_RowWave(benchmark::State &st)
{
    Pics q;
    for (auto _ : st) { T += 10; K(q.s.data(), P1, true); }
}
BENCHMARK(BM_RowWave);

void BM_Zoom(benchmark::State &st)
{
    Pics q;
    for (auto _ : st) B(q.s.data(), q.src.data(), 0.5, -10.0, false);
}
BENCHMARK(BM_Zoom);

// The square block as a frame does it: restore, brighten, stamp, save, stripes.
void square_block(Pics &q, uint32_t &sc, double &th, bool and_mode)
{
    memcpy(q.s.data(), q.fb.data(), 65536 * 4);
    L(q.s.data());
    G(q.s.data(), 73, th);
    memcpy(q.fb.data(), q.s.data(), 65536 * 4);
    F(q.s.data(), sc, and_mode);
    th += 0.015625;
}

// Scene 1: the square block, then a fresh noise field blended in.
void BM_FrameSquareBlend(benchmark::State &st)
{
    Pics q;
    uint32_t sc = 0xFFFFFF;
    double th = 0;
    int n = 0;
    for (auto _ : st) {
        T += 10;
        square_block(q, sc, th, false);
        E(q.o.data());
        n++;
        D(q.s.data(), q.o.data(), std::fabs(std::sin(n / 100.0)));
    }
}
BENCHMARK(BM_FrameSquareBlend)->Unit(benchmark::kMillisecond);

// Scene 4: the square block, then the panel frame, wave, roll and bars over it.
void BM_FrameSquarePanel(benchmark::State &st)
{
    Pics q;
    uint32_t sc = 0xFFFFFF;
    double th = 0;
    int ro = 0;
    for (auto _ : st) {
        T += 10;
        square_block(q, sc, th, true);
        J(q.s.data(), 0xB0B0B0);
        K(q.s.data(), P1, true);
        H(q.s.data(), ro);
        ro = (ro + 31) & 255;
        I(q.s.data(), 256 - ro, 0);
    }
}
BENCHMARK(BM_FrameSquarePanel)->Unit(benchmark::kMillisecond);

}  // namespace
