// harness: times a show's heaviest frame the same way natively and in a browser: after a
// second of warm-up (a browser compiles its optimised code meanwhile), the best of seven
// runs of 50 frames, printed as "WHAT MS" per frame.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>

void setup();              // the show's state before its heaviest frame
void frame();              // one such frame
extern const char *what;   // its name

// Frames are called through a pointer, so that a browser compiles frame() as a function
// of its own: it moves a function to its optimised code only between calls.
static void (*volatile call)() = frame;

int main()
{
    setup();
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
        call();
    double best = 1e30;
    for (int r = 0; r < 7; r++) {
        auto a = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; i++)
            call();
        std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - a;
        best = std::min(best, d.count() / 50);
    }
    printf("%s %.4f\n", what, best);
    return 0;
}
