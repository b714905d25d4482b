// pace: presents of a show whose motion steps once per frame go out no faster than 60 a
// second of real time, whatever the display's refresh, on a timeline that neither drifts
// nor bursts to catch up. The show is linked with --wrap for its present call.
#include "pace.h"
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>
#include <cerrno>

extern "C" int __real_SDL_Flip(SDL_Surface *screen);
extern "C" void __real_SDL_GL_SwapBuffers(void);

static Timeline line;  // the slots this process's presents keep to
static int own = -1;   // 1 when the process runs on the media library's own clock; -1 until known

long long pace_slot(Timeline &t, long long now)
{
    long long next = t.t0 + (t.k + 1) * 50000000 / 3;  // 1/60 s is 50000000/3 ns: counted from the origin, no rounding adds up
    if (t.t0 < 0 || now > next) {
        t.t0 = now;
        t.k = 0;
        return now;
    }
    t.k++;
    return next;
}

// A process whose tick clock is not the media library's own (a recorder preloaded with
// a virtual display and clock) is paced by whoever provides that clock: waiting on the
// real clock there would only slow it down. The present call is no sign of that, since a
// counter of presents may stand in front of it without touching the clock.
static bool on_own_clock()
{
    void *lib = dlopen("libSDL-1.2.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        return true;
    bool same = dlsym(lib, "SDL_GetTicks") == dlsym(RTLD_DEFAULT, "SDL_GetTicks");
    dlclose(lib);
    return same;
}

// Waits for the slot of the present being asked for now.
static void wait_for_slot()
{
    if (own < 0)
        own = on_own_clock();
    if (!own)
        return;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    long long at = pace_slot(line, ts.tv_sec * 1000000000LL + ts.tv_nsec);
    ts.tv_sec = time_t(at / 1000000000);
    ts.tv_nsec = long(at % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR)
        ;
}

extern "C" int __wrap_SDL_Flip(SDL_Surface *screen)
{
    wait_for_slot();
    return __real_SDL_Flip(screen);
}

extern "C" void __wrap_SDL_GL_SwapBuffers(void)
{
    wait_for_slot();
    __real_SDL_GL_SwapBuffers();
}
