// capture_preload: loaded into a show by the capture command, it gives the show a virtual
// clock, a virtual display of fixed rate, a virtual sound card, a scripted keyboard and a fixed time
// of day, and sends every picture and sound buffer to the command over a pipe.
#include "protocol.h"
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using i64 = int64_t;

static bool on;           // the capture command started this process
static int out_fd = -1;   // the pipe to the command
static i64 num = 60, den = 1;  // frames per second as num/den; a tick is 1/num ms
static i64 blank;         // ticks between vertical blanks: 1000 * den
static i64 now;           // the virtual clock, in ticks since the run started
static i64 end_tick;      // the recording is over when the clock reaches this
static bool until_exit;   // the show must end by itself; the clock may reach end_tick, not pass it
static i64 time0;         // what time() returns at tick 0
static i64 ticks0;        // what SDL_GetTicks returns at tick 0
static bool watched;      // a real window shows the pictures too

// Pictures go through shared memory: a ring of slots the command hands back, one byte
// on the back pipe for each, once it has taken the picture out.
static Uint8 *slots;             // the ring, or nullptr: pictures then go through the pipe
static size_t slot_bytes, slot_count;
static int back_fd = -1;         // the command's releases
static size_t next_slot, in_flight;

struct Scripted {
    i64 tick;   // when it enters the event queue
    char kind;  // 'k' key press, 'q' close request, 'm' mouse motion
    int value;  // the key symbol, or the number of motion events
};
static std::vector<Scripted> script;  // the key script, in delivery order
static size_t next_scripted;          // the first entry not yet queued
static std::deque<SDL_Event> queue;   // events waiting for the show's SDL_PollEvent

static SDL_AudioSpec spec;        // the format of the open device, as the show asked for it
static bool opened, playing;      // the device is open; it is unpaused
static i64 play_start;            // the tick playback started at
static i64 requested;             // buffers requested since then
static std::vector<Uint8> sound;  // the buffer handed to the callback

template <class F> static F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

static void send(uint32_t type, const void *a, uint32_t na, const void *b = nullptr, uint32_t nb = 0)
{
    Message m = {type, na + nb};
    const void *part[3] = {&m, a, b};
    size_t size[3] = {sizeof m, na, nb};
    for (int i = 0; i < 3; i++) {
        const char *p = static_cast<const char *>(part[i]);
        size_t n = size[i];
        while (n > 0) {
            ssize_t k = write(out_fd, p, n);
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0)
                _exit(125);  // the command is gone: nobody records this run any more
            p += k;
            n -= size_t(k);
        }
    }
}

static void send_tick(uint32_t type)
{
    send(type, &now, sizeof now);
}

// The callback asks for the next buffer when the previous one starts playing, so two
// buffers are asked for when playback starts, and buffer k + 1 when the clock reaches
// the start of buffer k.
static void feed_audio()
{
    if (!opened || !playing)
        return;
    __int128 span = __int128(spec.samples) * 1000 * num;  // one buffer, in ticks times freq
    i64 due = i64(__int128(now - play_start) * spec.freq / span) + 2;
    while (requested < due) {
        sound.assign(spec.size, spec.silence);
        spec.callback(spec.userdata, sound.data(), int(spec.size));
        send(MSG_SOUND, sound.data(), spec.size);
        requested++;
        if (!opened || !playing)  // the callback closed or paused the device
            return;
    }
}

static void advance(i64 to)
{
    // a delay that runs past the end stops there: no sound is asked for beyond the recording
    bool over = to > end_tick || (to == end_tick && !until_exit);
    now = std::min(to, end_tick);
    feed_audio();
    if (over) {
        End e = {now, 0, 0};
        send(MSG_END, &e, sizeof e);
        _exit(0);  // the recording is over; the show's exit handlers are not its business
    }
}

static i64 parse_i64(const char *s)
{
    return s ? strtoll(s, nullptr, 10) : 0;
}

static void start()
{
    const char *fd = getenv("CAPTURE_FD");
    if (!fd)
        return;
    on = true;
    out_fd = int(parse_i64(fd));
    unsetenv("CAPTURE_FD");  // a program the show might start must not write into the pipe
    long long n = 60, d = 1;
    if (const char *fps = getenv("CAPTURE_FPS"))
        sscanf(fps, "%lld/%lld", &n, &d);
    num = n;
    den = d;
    blank = 1000 * den;
    end_tick = parse_i64(getenv("CAPTURE_END"));
    until_exit = getenv("CAPTURE_UNTIL_EXIT") != nullptr;
    time0 = parse_i64(getenv("CAPTURE_TIME"));
    ticks0 = parse_i64(getenv("CAPTURE_TICKS"));
    watched = getenv("CAPTURE_WINDOW") != nullptr;
    if (const char *shm = getenv("CAPTURE_SHM")) {
        int fd = -1;
        unsigned long long bytes = 0, count = 0;
        if (sscanf(shm, "%d:%llu:%llu:%d", &fd, &bytes, &count, &back_fd) == 4 && count > 0) {
            void *m = mmap(nullptr, size_t(bytes * count), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (m != MAP_FAILED) {
                slots = static_cast<Uint8 *>(m);
                slot_bytes = size_t(bytes);
                slot_count = size_t(count);
            }
        }
        close(fd);  // the mapping stays
        fcntl(back_fd, F_SETFD, FD_CLOEXEC);
        unsetenv("CAPTURE_SHM");
    }
    if (FILE *f = getenv("CAPTURE_EVENTS") ? fopen(getenv("CAPTURE_EVENTS"), "r") : nullptr) {
        long long tick;
        char kind;
        int value;
        while (fscanf(f, "%lld:%c:%d;", &tick, &kind, &value) == 3)
            script.push_back({tick, kind, value});
        fclose(f);
    }
    unsetenv("CAPTURE_EVENTS");
}

// Made after the globals above, so they are ready when start() fills them; it is
// destroyed after every exit handler the show registers, so the clock is final then.
static struct Life {
    Life() { start(); }
    ~Life()
    {
        if (!on)
            return;
        End e = {now, 1, 0};
        send(MSG_END, &e, sizeof e);
    }
} life;

extern "C" Uint32 SDL_GetTicks(void)
{
    static auto f = real<Uint32 (*)()>("SDL_GetTicks");
    if (!on)
        return f();
    return Uint32(uint64_t(ticks0 + now / num));  // wraps at 2^32, as the real clock does
}

extern "C" void SDL_Delay(Uint32 ms)
{
    static auto f = real<void (*)(Uint32)>("SDL_Delay");
    if (!on)
        return f(ms);
    advance(now + i64(ms) * num);
}

extern "C" time_t time(time_t *t) noexcept
{
    static auto f = real<time_t (*)(time_t *)>("time");
    if (!on)
        return f(t);
    time_t v = time_t(time0 + now / (1000 * num));
    if (t)
        *t = v;
    return v;
}

static void enqueue(Uint8 type, SDL_Event e)
{
    e.type = type;
    if (SDL_EventState(type, SDL_QUERY) == SDL_ENABLE)
        queue.push_back(e);
}

// Scripted events enter the queue once the clock has reached their time; events the
// show has set to SDL_IGNORE by then are dropped, as the library drops them.
extern "C" int SDL_PollEvent(SDL_Event *event)
{
    static auto f = real<int (*)(SDL_Event *)>("SDL_PollEvent");
    if (!on)
        return f(event);
    SDL_Event e;
    while (f(&e))  // the real window's own events would make runs differ: drop them
        ;
    for (; next_scripted < script.size() && script[next_scripted].tick <= now; next_scripted++) {
        const Scripted &s = script[next_scripted];
        memset(&e, 0, sizeof e);
        if (s.kind == 'k') {
            e.key.keysym.sym = SDLKey(s.value);
            e.key.state = SDL_PRESSED;
            enqueue(SDL_KEYDOWN, e);
            e.key.state = SDL_RELEASED;
            enqueue(SDL_KEYUP, e);
        } else if (s.kind == 'q') {
            enqueue(SDL_QUIT, e);
        } else {
            for (int i = 0; i < s.value; i++) {
                e.motion.x = e.motion.y = Uint16(i % 256);
                e.motion.xrel = e.motion.yrel = 1;
                enqueue(SDL_MOUSEMOTION, e);
            }
        }
    }
    if (queue.empty())
        return 0;
    if (event) {
        *event = queue.front();
        queue.pop_front();
    }
    return 1;
}

// The frame a present at the current clock shows in is the one whose blank interval
// holds the clock; the present returns at the next blank, as a synchronised swap does.
static void present_done()
{
    advance((now / blank + 1) * blank);
}

static std::vector<Uint32> pixels;  // a picture too big for a slot
static Sint32 slot;                 // where the picture being made goes: a slot, or -1

// Where the next picture of w x h goes: a free slot of the ring, or `pixels`.
static Uint32 *picture_buffer(int w, int h)
{
    size_t bytes = size_t(w) * h * 4;
    if (!slots || bytes > slot_bytes) {
        pixels.resize(size_t(w) * h);
        slot = -1;
        return pixels.data();
    }
    while (in_flight == slot_count) {  // every slot is still the command's: wait for one
        char b;
        ssize_t k = read(back_fd, &b, 1);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            _exit(125);  // the command is gone
        in_flight--;
    }
    slot = Sint32(next_slot);
    next_slot = (next_slot + 1) % slot_count;
    in_flight++;
    return reinterpret_cast<Uint32 *>(slots + size_t(slot) * slot_bytes);
}

static void send_picture(const Uint32 *px, int w, int h)
{
    Picture p = {now / blank, w, h, slot, 0};
    send(MSG_PICTURE, &p, sizeof p, slot < 0 ? px : nullptr, slot < 0 ? uint32_t(size_t(w) * h * 4) : 0);
}

// The software screen, converted to 0x00RRGGBB through its pixel format.
static void take_surface(SDL_Surface *s)
{
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
        return;
    Uint32 *pixels = picture_buffer(s->w, s->h);
    const SDL_PixelFormat *f = s->format;
    bool plain = f->BytesPerPixel == 4 && !f->Rloss && !f->Gloss && !f->Bloss;
    for (int y = 0; y < s->h && plain; y++) {  // the usual 32-bit screen, read by its masks
        const Uint32 *row = reinterpret_cast<const Uint32 *>(static_cast<const Uint8 *>(s->pixels) + size_t(y) * s->pitch);
        for (int x = 0; x < s->w; x++) {
            Uint32 v = row[x];
            pixels[size_t(y) * s->w + x] = ((v & f->Rmask) >> f->Rshift) << 16 |
                                           ((v & f->Gmask) >> f->Gshift) << 8 | (v & f->Bmask) >> f->Bshift;
        }
    }
    for (int y = 0; y < s->h && !plain; y++) {
        const Uint8 *row = static_cast<const Uint8 *>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < s->w; x++) {
            const Uint8 *q = row + x * f->BytesPerPixel;
            Uint32 v = 0;
            switch (f->BytesPerPixel) {
            case 1: v = *q; break;
            case 2: v = *reinterpret_cast<const Uint16 *>(q); break;
            case 3: v = Uint32(q[0]) | Uint32(q[1]) << 8 | Uint32(q[2]) << 16; break;
            default: v = *reinterpret_cast<const Uint32 *>(q); break;
            }
            Uint8 r, g, b;
            SDL_GetRGB(v, f, &r, &g, &b);
            pixels[size_t(y) * s->w + x] = Uint32(r) << 16 | Uint32(g) << 8 | b;
        }
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    send_picture(pixels, s->w, s->h);
}

// A watched show that found no display runs on a driver that shows nothing: the command
// is told at its first present.
static void check_display()
{
    static bool checked;
    if (!watched || checked)
        return;
    checked = true;
    char name[64] = "";
    if (SDL_VideoDriverName(name, sizeof name) && (!strcmp(name, "offscreen") || !strcmp(name, "dummy")))
        send(MSG_HEADLESS, name, uint32_t(strlen(name)));
}

extern "C" int SDL_Flip(SDL_Surface *screen)
{
    static auto f = real<int (*)(SDL_Surface *)>("SDL_Flip");
    SDL_Surface *s = SDL_GetVideoSurface();
    if (!on || !s || (s->flags & SDL_OPENGL))
        return f(screen);
    check_display();
    take_surface(s);
    // nobody sees the headless window: the real present would only copy the picture
    // about, and the screen surface holds the same pixels either way
    int r = watched ? f(screen) : 0;
    present_done();
    return r;
}

// OpenGL state the read below touches, and the constants it needs (GL 1.1 headers
// are not needed for so little).
enum {
    GL_PACK_SWAP_BYTES = 0x0D00, GL_PACK_LSB_FIRST = 0x0D01, GL_PACK_ROW_LENGTH = 0x0D02,
    GL_PACK_SKIP_ROWS = 0x0D03, GL_PACK_SKIP_PIXELS = 0x0D04, GL_PACK_ALIGNMENT = 0x0D05,
    GL_UNSIGNED_BYTE = 0x1401, GL_BGRA = 0x80E1, GL_CLIENT_PIXEL_STORE_BIT = 0x1,
};

template <class F> static F gl(const char *name)
{
    void *p = dlsym(RTLD_DEFAULT, name);
    return reinterpret_cast<F>(p ? p : SDL_GL_GetProcAddress(name));
}

// The OpenGL frame, read from the current read buffer before the swap; the pixel-store
// state is saved and restored, so the show's own reads are not disturbed.
static void take_gl(int w, int h)
{
    static auto push = gl<void (*)(unsigned)>("glPushClientAttrib");
    static auto pop = gl<void (*)()>("glPopClientAttrib");
    static auto store = gl<void (*)(unsigned, int)>("glPixelStorei");
    static auto read = gl<void (*)(int, int, int, int, unsigned, unsigned, void *)>("glReadPixels");
    if (!push || !pop || !store || !read)
        return;
    std::vector<Uint32> up(size_t(w) * h);
    push(GL_CLIENT_PIXEL_STORE_BIT);
    store(GL_PACK_SWAP_BYTES, 0);
    store(GL_PACK_LSB_FIRST, 0);
    store(GL_PACK_ROW_LENGTH, 0);
    store(GL_PACK_SKIP_ROWS, 0);
    store(GL_PACK_SKIP_PIXELS, 0);
    store(GL_PACK_ALIGNMENT, 4);
    read(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, up.data());
    pop();
    Uint32 *pixels = picture_buffer(w, h);
    for (int y = 0; y < h; y++)  // OpenGL's rows run bottom up
        for (int x = 0; x < w; x++)
            pixels[size_t(y) * w + x] = up[size_t(h - 1 - y) * w + x] & 0xFFFFFF;
    send_picture(pixels, w, h);
}

extern "C" void SDL_GL_SwapBuffers(void)
{
    static auto f = real<void (*)()>("SDL_GL_SwapBuffers");
    SDL_Surface *s = SDL_GetVideoSurface();
    if (!on || !s)
        return f();
    check_display();
    take_gl(s->w, s->h);
    f();
    present_done();
}

// The virtual sound card: nothing reaches the real device; the callback runs on the
// main thread as the clock advances (see feed_audio).
extern "C" int SDL_OpenAudio(SDL_AudioSpec *desired, SDL_AudioSpec *obtained)
{
    static auto f = real<int (*)(SDL_AudioSpec *, SDL_AudioSpec *)>("SDL_OpenAudio");
    if (!on)
        return f(desired, obtained);
    if (opened) {
        SDL_SetError("Audio device is already opened");
        return -1;
    }
    Uint16 fm = desired->format;
    if (fm != AUDIO_U8 && fm != AUDIO_S8 && fm != AUDIO_U16LSB && fm != AUDIO_S16LSB &&
        fm != AUDIO_U16MSB && fm != AUDIO_S16MSB) {
        SDL_SetError("Unsupported audio format");
        return -1;
    }
    if (!desired->callback || desired->freq <= 0 || desired->samples == 0 ||
        (desired->channels != 1 && desired->channels != 2)) {
        SDL_SetError("Unsupported audio parameters");
        return -1;
    }
    desired->silence = fm == AUDIO_U8 ? 0x80 : 0;
    desired->size = Uint32(desired->samples) * desired->channels * ((fm & 0xFF) / 8);
    if (obtained)
        *obtained = *desired;
    spec = *desired;
    opened = true;
    playing = false;
    AudioOpen o = {spec.freq, spec.format, spec.channels, spec.samples, 0};
    send(MSG_OPEN, &o, sizeof o);
    return 0;
}

extern "C" void SDL_PauseAudio(int pause_on)
{
    static auto f = real<void (*)(int)>("SDL_PauseAudio");
    if (!on)
        return f(pause_on);
    if (!opened || playing == !pause_on)
        return;
    playing = !pause_on;
    send_tick(playing ? MSG_START : MSG_STOP);
    if (playing) {
        play_start = now;
        requested = 0;
        feed_audio();
    }
}

extern "C" void SDL_CloseAudio(void)
{
    static auto f = real<void (*)()>("SDL_CloseAudio");
    if (!on)
        return f();
    if (playing)
        send_tick(MSG_STOP);
    opened = playing = false;
}

// The callback only ever runs on the main thread here, so there is nothing to lock.
extern "C" void SDL_LockAudio(void)
{
    static auto f = real<void (*)()>("SDL_LockAudio");
    if (!on)
        f();
}

extern "C" void SDL_UnlockAudio(void)
{
    static auto f = real<void (*)()>("SDL_UnlockAudio");
    if (!on)
        f();
}

