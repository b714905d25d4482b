// tsan_keys: preloaded into a show for the thread checks, it presses Escape at the times
// listed in TSAN_KEYS (milliseconds from the show's first event poll, "300,3500"), and
// every half second after the last of them, so the show is driven through its phases
// on its own main thread while the real audio thread runs.
#include <SDL.h>
#include <dlfcn.h>
#include <cstdlib>

extern "C" int SDL_PollEvent(SDL_Event *event)
{
    static auto poll = reinterpret_cast<int (*)(SDL_Event *)>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    static const char *at = getenv("TSAN_KEYS");  // the times still to come
    static Uint32 start = SDL_GetTicks(), due = at ? Uint32(strtoul(at, nullptr, 10)) : 0;
    if (SDL_GetTicks() - start >= due) {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&e);
        char *rest = nullptr;
        if (at && (strtoul(at, &rest, 10), *rest == ','))
            due = Uint32(strtoul(at = rest + 1, nullptr, 10));
        else
            due += 500, at = nullptr;
    }
    return poll(event);
}
