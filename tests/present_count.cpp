// present_count: preloaded into a show, counts the frames it presents into the file that
// PRESENT_COUNT names: 64-bit numbers, the count, then the monotonic time in ns of each
// present (the first 65535). The file is mapped, so it holds even after a SIGKILL.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>

static const int slots = 65536;  // numbers in the file
static int64_t *counts;          // the mapped file: count, times; null when there is none

static void count()
{
    static bool opened;
    if (!opened) {
        opened = true;
        const char *path = getenv("PRESENT_COUNT");
        int fd = path ? open(path, O_RDWR | O_CREAT | O_TRUNC, 0644) : -1;
        if (fd >= 0 && ftruncate(fd, slots * sizeof(int64_t)) == 0) {
            void *m = mmap(nullptr, slots * sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            counts = m == MAP_FAILED ? nullptr : static_cast<int64_t *>(m);
        }
        if (fd >= 0)
            close(fd);
    }
    if (!counts)
        return;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    int64_t now = int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    if (++counts[0] < slots)
        counts[counts[0]] = now;
}

extern "C" int SDL_Flip(SDL_Surface *screen)
{
    static auto real = reinterpret_cast<int (*)(SDL_Surface *)>(dlsym(RTLD_NEXT, "SDL_Flip"));
    count();
    return real(screen);
}

extern "C" void SDL_GL_SwapBuffers(void)
{
    static auto real = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
    count();
    real();
}
