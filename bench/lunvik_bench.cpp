// lunvik benchmarks: one audio buffer of the organ, and a frame's own work apart from the drawing.
#include "jobs.h"
#include "organ.h"
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <cstring>

// The drawing itself is left out: these take the place of the library's calls for the
// show's code linked in here, so what is timed is the figures' own arithmetic, the draws
// and the job table.
extern "C" {
void glBegin(GLenum) {}
void glEnd() {}
void glVertex2d(GLdouble, GLdouble) {}
void glVertex3d(GLdouble, GLdouble, GLdouble) {}
void glColor3d(GLdouble, GLdouble, GLdouble) {}
void glColor4d(GLdouble, GLdouble, GLdouble, GLdouble) {}
void glTranslated(GLdouble, GLdouble, GLdouble) {}
void glRotated(GLdouble, GLdouble, GLdouble, GLdouble) {}
void glScaled(GLdouble, GLdouble, GLdouble) {}
void glPushMatrix() {}
void glPopMatrix() {}
void glNewList(GLuint, GLenum) {}
void glEndList() {}
void glCallList(GLuint) {}
void glEnable(GLenum) {}
void glDisable(GLenum) {}
void glDepthFunc(GLenum) {}
}

// One 4096-sample buffer (92.9 ms of sound) with one voice (t from 0) or two (from
// 2^20 + 1, the score filled in by a first pass).
static void Buffer(benchmark::State &st)
{
    static Sint16 out[4096];
    t = 0;
    for (int k = 0; k < 128; k++)
        aud(nullptr, (Uint8 *)out, sizeof out);
    unsigned t0 = st.range(0) == 2 ? 1048577 : 4096;
    t = t0;
    num = st.range(0);
    for (auto _ : st) {
        aud(nullptr, (Uint8 *)out, sizeof out);
        benchmark::DoNotOptimize(out);
        t = t0;  // stay in the same stretch
    }
    // the share of the playing time the buffer takes to compute
    st.counters["load"] = benchmark::Counter(st.iterations() * 4096.0 / 44100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Buffer)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The jobs of one frame, frame after frame along the timeline: the whole cycle of 2002
// frames (Arg 0), or the busiest stretch, f = 400 .. 549: rings, swarm, nested cubes and
// all five strokes (Arg 400).
static void Jobs(benchmark::State &st)
{
    int from = st.range(0);
    f = from ? from : 1;
    step = 1;
    for (auto _ : st) {
        draw();
        advance();
        if (from && f >= 550)
            f = from;
    }
}
BENCHMARK(Jobs)->Arg(0)->Arg(400)->Unit(benchmark::kMicrosecond);
