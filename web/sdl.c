// sdl: the SDL 1.2 calls of the shows, in a web page. Surfaces are plain memory with the
// desktop's masks and the desktop library's fill, blit and blend rules (pixels.c); a flip
// puts the picture on the page's canvas; keys come from the page, the clock is the
// page's, and the sound callback feeds Web Audio. In a check run (web/capture.mjs) the
// display, clock, keyboard and sound card are the capture tool's virtual ones instead.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "pixels.h"

// The GL layer (web/gl/) sets itself up on a new WebGL context and finishes each frame.
// A build without it has no OpenGL windows.
extern void webgl_layer_start(int w, int h) __attribute__((weak));
extern void webgl_layer_finish(void) __attribute__((weak));
extern int webgl_layer_keep(void) __attribute__((weak));
extern void webgl_layer_read_kept(void *rgba) __attribute__((weak));
extern void emscripten_glReadPixels(int x, int y, int w, int h, unsigned format, unsigned type, void *p);
extern void emscripten_glClearColor(float r, float g, float b, float a);
extern void emscripten_glClear(unsigned mask);
extern void emscripten_glColorMask(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
extern void emscripten_glFinish(void);

// The page's side (web/library.js).
extern double web_now(void);
extern void web_canvas(int w, int h);
extern void web_put(const void *rgba, int w, int h);
extern void web_wait_slot(const void *rgba, int w, int h);
extern void web_yield(void);
extern int web_event(void);
extern void web_cursor(int on);
extern int web_audio_open(int freq, int channels, int samples);
extern void web_audio_close(void);
extern int web_capture(double *cfg);
extern int web_capture_key(int i, double *item);
extern int web_capture_wanted(double from, double to);
extern void web_capture_frames(double first, double count, const void *rgb, int w, int h);
extern void web_capture_open(int k, int freq, int format, int channels);
extern void web_capture_sound(int k, const void *p, int n);
extern void web_capture_stream(int k, double first, double tick);
extern void web_capture_end(double frames);
extern void web_capture_exit(double frames);
extern void web_capture_drain(double frame);

static char error[256];            // the last error, as SDL_GetError returns it
static int started;                // SDL_Init has run
static double t0;                  // page clock at SDL_Init, in ms: tick 0 of a real run
static SDL_Surface *screen;        // the window's surface, or NULL before SDL_SetVideoMode
static int gl;                     // the window is an OpenGL one
static int gl_attr[SDL_GL_SWAP_CONTROL + 1] = {3, 3, 2, 0, 0, 1, 16};  // as asked, with SDL's defaults
static Uint8 *rgba;                // the picture as the page takes it, 4 bytes a pixel
static double last_yield;          // page clock when the page last had a turn
static int cursor_on = 1;          // the pointer shows over the canvas

static SDL_Event queue[256];       // events waiting for SDL_PollEvent
static int q_head, q_len;          // the first waiting event and how many wait
static Uint8 ignored[SDL_NUMEVENTS]; // event types set to SDL_IGNORE: dropped on arrival

static SDL_AudioSpec spec;         // the open sound device's format and callback
static int audio_open, audio_paused = 1;  // a device is open; its playback is stopped
static Uint8 *audio_buf;           // one callback buffer
static int audio_used;             // bytes of audio_buf already played out

// A check run: the virtual clock is kept in units of 1/num ms, so that blank k is at
// exactly k * 1000 * den units.
static int cap;                    // this is a check run
static Sint64 num, den;            // the display's rate, num/den frames a second
static Sint64 clock_u;             // the virtual clock, in units
static Sint64 end_u;               // the blank after the last frame: the run ends there
static Sint64 frames_total;        // frames in the recording
static Uint32 start_ticks;         // what SDL_GetTicks says at clock 0
static Sint64 time0;               // what time() says at clock 0
static Sint64 last_frame;          // the frame the last present landed in
static Uint8 *last_rgb;            // that present's picture, 3 bytes a pixel; black before it
static int kept;                   // an OpenGL picture kept by the GL layer, not yet in last_rgb
static int unread;                 // OpenGL presents since the browser last finished drawing
static int keys_next;              // the next scripted event to enter the queue
static double key_item[3];         // that event: its time in units, its kind and its value
static int have_key;               // key_item holds a scripted event not yet due
static int opens;                  // sound opens so far: open k writes sound-k.wav
static Sint64 play_start;          // clock when playback last started
static Sint64 calls;               // callback calls since then
static Sint64 sent;                // bytes of the current open handed over so far
static double real_turn;           // page clock at the last turn a check run gave the page

static void cap_exit(void);
static void gl_bytes(Uint8 *out, int from_kept);

int SDL_Init(Uint32 flags)
{
    (void)flags;
    if (!started) {
        started = 1;
        t0 = web_now();
        last_yield = t0;
        double cfg[7];
        cap = web_capture(cfg);
        if (cap) {
            num = (Sint64)cfg[0];
            den = (Sint64)cfg[1];
            frames_total = (Sint64)cfg[2];
            start_ticks = (Uint32)cfg[3];
            time0 = (Sint64)cfg[4];
            end_u = frames_total * 1000 * den;
            have_key = web_capture_key(keys_next++, key_item);
            real_turn = t0;
            atexit(cap_exit);
        }
    }
    return 0;
}

char *SDL_GetError(void) { return error; }

void SDL_SetError(const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    vsnprintf(error, sizeof error, fmt, a);
    va_end(a);
}

// time() of a check run follows the virtual clock from its start time.
time_t time(time_t *t)
{
    time_t v = cap ? (time_t)(time0 + clock_u / num / 1000) : (time_t)(emscripten_date_now() / 1000);
    if (t)
        *t = v;
    return v;
}

// ---- the check run's virtual devices

// Frames [from, to) show the last picture presented: the page writes those it wants.
static void cap_frames(Sint64 from, Sint64 to)
{
    if (to > from && web_capture_wanted((double)from, (double)to)) {
        if (kept)
            gl_bytes(last_rgb, 1);
        kept = 0;
        web_capture_frames((double)from, (double)(to - from), last_rgb, screen->w, screen->h);
    }
}

// The clock has reached the blank after the last frame: the rest of the recording repeats
// the last picture, and the show is stopped there.
static void cap_end(void)
{
    if (screen)
        cap_frames(last_frame, frames_total);
    web_capture_end((double)frames_total);  // does not return
}

// The show ends by itself: the recording holds the frames that ended before the exit. The
// page learns the count first: handing over the frames may wait for the page, and a wait
// inside exit lets the page see the end before this handler resumes.
static void cap_exit(void)
{
    Sint64 frame = clock_u / (1000 * den);
    web_capture_exit((double)frame);
    if (screen)
        cap_frames(last_frame, frame);
}

// Callback calls due by now: buffer k + 1 is asked for when buffer k starts playing.
static void cap_audio(void)
{
    if (!audio_open || audio_paused)
        return;
    Sint64 due = (Sint64)((__int128)(clock_u - play_start) * spec.freq / ((__int128)spec.samples * 1000 * num)) + 2;
    while (calls < due) {
        memset(audio_buf, spec.silence, spec.size);
        spec.callback(spec.userdata, audio_buf, (int)spec.size);
        web_capture_sound(opens - 1, audio_buf, (int)spec.size);
        sent += spec.size;
        calls++;
    }
}

// The clock moves on to `to`, or stops the run at the blank after the last frame.
static void cap_advance(Sint64 to)
{
    if (to >= end_u) {
        clock_u = end_u;
        cap_audio();
        cap_end();
    }
    clock_u = to;
    cap_audio();
    // a long run gives the page a turn now and then, so that its messages get out
    if (web_now() - real_turn > 500) {
        web_capture_drain((double)(clock_u / (1000 * den)));
        real_turn = web_now();
    }
}

// ---- video

// The shift of a mask's lowest bit, and the bits its 8-bit channel loses.
static void channel(Uint32 m, Uint8 *shift, Uint8 *loss)
{
    int s = 0, n = 0;
    while (m && !(m >> s & 1))
        s++;
    while (m >> (s + n) & 1)
        n++;
    *shift = (Uint8)(m ? s : 0);
    *loss = (Uint8)(8 - (n > 8 ? 8 : n));
}

// A 32-bit surface over pixels of the caller's (or, without them, its own, cleared).
static SDL_Surface *make_surface(Uint32 flags, int w, int h, int depth, Uint32 rm, Uint32 gm,
                                 Uint32 bm, Uint32 am, void *pixels, int pitch)
{
    if (depth != 32 || w < 0 || h < 0) {
        SDL_SetError("only 32-bit surfaces are made here");
        return NULL;
    }
    if (!rm && !gm && !bm)
        rm = 0xFF0000, gm = 0xFF00, bm = 0xFF;
    SDL_Surface *s = calloc(1, sizeof *s);
    SDL_PixelFormat *f = calloc(1, sizeof *f);
    if (!s || !f) {
        free(s);
        free(f);
        SDL_SetError("out of memory");
        return NULL;
    }
    f->BitsPerPixel = 32;
    f->BytesPerPixel = 4;
    f->Rmask = rm, f->Gmask = gm, f->Bmask = bm, f->Amask = am;
    channel(rm, &f->Rshift, &f->Rloss);
    channel(gm, &f->Gshift, &f->Gloss);
    channel(bm, &f->Bshift, &f->Bloss);
    channel(am, &f->Ashift, &f->Aloss);
    if (!am)
        f->Aloss = 8;
    f->alpha = 255;
    s->flags = flags & ~(Uint32)SDL_SRCALPHA;
    if (am)
        s->flags |= SDL_SRCALPHA;  // a surface with an alpha channel blends by it
    s->format = f;
    s->w = w, s->h = h;
    s->pitch = (Uint16)pitch;
    s->pixels = pixels;
    s->refcount = 1;
    s->clip_rect.w = (Uint16)w, s->clip_rect.h = (Uint16)h;
    if (!pixels && pitch) {
        s->pixels = calloc((size_t)h, (size_t)pitch);
        s->unused1 = 1;  // the pixels are the surface's own
        if (!s->pixels) {
            free(f);
            free(s);
            SDL_SetError("out of memory");
            return NULL;
        }
    }
    return s;
}

SDL_Surface *SDL_CreateRGBSurface(Uint32 flags, int w, int h, int depth, Uint32 rm, Uint32 gm,
                                  Uint32 bm, Uint32 am)
{
    return make_surface(flags, w, h, depth, rm, gm, bm, am, NULL, w * 4);
}

SDL_Surface *SDL_CreateRGBSurfaceFrom(void *p, int w, int h, int depth, int pitch, Uint32 rm,
                                      Uint32 gm, Uint32 bm, Uint32 am)
{
    return make_surface(0, w, h, depth, rm, gm, bm, am, p, pitch);
}

void SDL_FreeSurface(SDL_Surface *s)
{
    if (!s || s == screen)
        return;
    if (s->unused1)
        free(s->pixels);
    free(s->format);
    free(s);
}

int SDL_LockSurface(SDL_Surface *s)
{
    s->locked++;
    return 0;
}

void SDL_UnlockSurface(SDL_Surface *s)
{
    if (s->locked)
        s->locked--;
}

static px_pic pic(SDL_Surface *s)
{
    px_pic p = {s->pixels, s->pitch, s->w, s->h, {0, 0, 0, 0}};
    memcpy(&p.clip, &s->clip_rect, sizeof p.clip);
    return p;
}

int SDL_FillRect(SDL_Surface *dst, SDL_Rect *r, Uint32 color)
{
    if (!dst->pixels)
        return -1;
    px_pic d = pic(dst);
    px_fill(&d, (px_rect *)r, color);
    return 0;
}

int SDL_UpperBlit(SDL_Surface *src, SDL_Rect *sr, SDL_Surface *dst, SDL_Rect *dr)
{
    const SDL_PixelFormat *a = src->format, *b = dst->format;
    if (!src->pixels || !dst->pixels || a->Rmask != b->Rmask || a->Gmask != b->Gmask || a->Bmask != b->Bmask) {
        SDL_SetError("only blits between surfaces of the same colour masks are made here");
        return -1;
    }
    px_pic s = pic(src), d = pic(dst);
    return px_blit(&s, (const px_rect *)sr, &d, (px_rect *)dr, (src->flags & SDL_SRCALPHA) && a->Amask == 0xFF000000);
}

Uint32 SDL_MapRGB(const SDL_PixelFormat *f, Uint8 r, Uint8 g, Uint8 b)
{
    return (Uint32)(r >> f->Rloss) << f->Rshift | (Uint32)(g >> f->Gloss) << f->Gshift |
           (Uint32)(b >> f->Bloss) << f->Bshift | f->Amask;
}

void SDL_GetRGB(Uint32 p, const SDL_PixelFormat *f, Uint8 *r, Uint8 *g, Uint8 *b)
{
    *r = (Uint8)(((p & f->Rmask) >> f->Rshift) << f->Rloss);
    *g = (Uint8)(((p & f->Gmask) >> f->Gshift) << f->Gloss);
    *b = (Uint8)(((p & f->Bmask) >> f->Bshift) << f->Bloss);
}

SDL_Surface *SDL_SetVideoMode(int w, int h, int bpp, Uint32 flags)
{
    (void)bpp;
    SDL_Init(0);
    if (screen) {
        SDL_SetError("the window is already open");
        return NULL;
    }
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) {
        SDL_SetError("no %dx%d window", w, h);
        return NULL;
    }
    if (flags & SDL_OPENGL) {
        if (!webgl_layer_start) {
            SDL_SetError("this build has no OpenGL");
            return NULL;
        }
        web_canvas(w, h);
        EmscriptenWebGLContextAttributes a;
        emscripten_webgl_init_context_attributes(&a);
        a.alpha = cap;
        a.depth = gl_attr[SDL_GL_DEPTH_SIZE] > 0;
        a.stencil = 0;
        a.antialias = 0;
        a.preserveDrawingBuffer = 1;
        a.majorVersion = 1;
        a.minorVersion = 0;
        EMSCRIPTEN_WEBGL_CONTEXT_HANDLE c = emscripten_webgl_create_context("#canvas", &a);
        if (c <= 0 || emscripten_webgl_make_context_current(c) != EMSCRIPTEN_RESULT_SUCCESS) {
            SDL_SetError("the browser gives no WebGL context");
            return NULL;
        }
        // A check run's canvas is never shown: it has an alpha channel, set to 1 and never
        // written again, which reads and blends as a canvas without one does; the browser's
        // emulation of a canvas without alpha is slow on a software rasteriser, and the GL
        // layer keeps frames for later (webgl_layer_keep) only from a canvas with it.
        if (cap) {
            emscripten_glClearColor(0, 0, 0, 1);
            emscripten_glClear(0x4000 /* GL_COLOR_BUFFER_BIT */);
            emscripten_glColorMask(1, 1, 1, 0);
        }
        screen = make_surface(SDL_OPENGL, w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0, NULL, 0);
        gl = 1;
        webgl_layer_start(w, h);
    } else {
        screen = make_surface(flags & (SDL_NOFRAME | SDL_HWSURFACE), w, h, 32, 0xFF0000, 0xFF00, 0xFF, 0, NULL, w * 4);
        web_canvas(w, h);
    }
    if (!screen)
        return NULL;
    rgba = calloc((size_t)w * h, 4);
    if (cap)
        last_rgb = calloc((size_t)w * h, 3);
    return screen;
}

// The screen as RGBA bytes for the page, or as RGB bytes for a check run.
static void to_bytes(Uint8 *out, int n)
{
    const Uint8 *p = screen->pixels;
    for (int y = 0; y < screen->h; y++) {
        const Uint32 *row = (const Uint32 *)(p + y * screen->pitch);
        for (int x = 0; x < screen->w; x++) {
            Uint32 v = row[x];
            *out++ = (Uint8)(v >> 16);
            *out++ = (Uint8)(v >> 8);
            *out++ = (Uint8)v;
            if (n == 4)
                *out++ = 255;
        }
    }
}

// The GL frame (the one on the canvas, or the one the GL layer kept), read bottom-up as
// RGBA, turned into top-down RGB.
static void gl_bytes(Uint8 *out, int from_kept)
{
    int w = screen->w, h = screen->h;
    if (from_kept)
        webgl_layer_read_kept(rgba);
    else
        emscripten_glReadPixels(0, 0, w, h, 0x1908 /* GL_RGBA */, 0x1401 /* GL_UNSIGNED_BYTE */, rgba);
    for (int y = 0; y < h; y++) {
        const Uint8 *row = rgba + (size_t)(h - 1 - y) * w * 4;
        for (int x = 0; x < w; x++, out += 3) {
            out[0] = row[4 * x];
            out[1] = row[4 * x + 1];
            out[2] = row[4 * x + 2];
        }
    }
}

// A present in a check run lands in the frame the clock is in and waits for the next blank.
// Its picture covers the frames up to the next present's, not known yet. Reading an OpenGL
// picture is a slow round trip to the browser's GPU side, so it is read at once only when
// its first frame is wanted; when only a later frame is, the GL layer keeps it there and
// cap_frames reads it if the next present, the end or the exit shows a wanted frame in
// its range; when no later frame is wanted it is never read.
static void cap_present(void)
{
    Sint64 frame = clock_u / (1000 * den);
    cap_frames(last_frame, frame);
    kept = 0;
    if (!gl)
        to_bytes(last_rgb, 3);
    else if (web_capture_wanted((double)frame, (double)(frame + 1)))
        gl_bytes(last_rgb, 0), unread = 0;
    else if (web_capture_wanted((double)(frame + 1), (double)frames_total) && !(kept = webgl_layer_keep()))
        gl_bytes(last_rgb, 0), unread = 0;
    // Frames not read could pile up in the browser's queue far ahead of its drawing; the
    // show would then stall for as long as the queue takes, which on a busy machine looks
    // like a hang. The browser finishes drawing every second present, so at most two frames
    // are queued.
    if (gl && ++unread >= 2)
        emscripten_glFinish(), unread = 0;
    last_frame = frame;
    cap_advance((frame + 1) * 1000 * den);
}

// A present waits for the next 1/60 s slot when the show asked to be in step with the
// screen; otherwise the picture goes up at once and the page gets a turn at least every
// 100 ms, so that it is seen.
static void present(int paced)
{
    if (cap) {
        cap_present();
        return;
    }
    if (!gl)
        to_bytes(rgba, 4);
    if (paced) {
        web_wait_slot(gl ? NULL : rgba, screen->w, screen->h);
        last_yield = web_now();
        return;
    }
    if (!gl)
        web_put(rgba, screen->w, screen->h);
    if (web_now() - last_yield > 100) {
        web_yield();
        last_yield = web_now();
    }
}

int SDL_Flip(SDL_Surface *s)
{
    if (s != screen || gl)
        return -1;
    const char *v = getenv("SDL12COMPAT_SYNC_TO_VBLANK");
    present(v && atoi(v) != 0);
    return 0;
}

int SDL_GL_SetAttribute(SDL_GLattr attr, int value)
{
    if ((int)attr < 0 || attr > SDL_GL_SWAP_CONTROL)
        return -1;
    gl_attr[attr] = value;
    return 0;
}

void SDL_GL_SwapBuffers(void)
{
    if (!gl)
        return;
    webgl_layer_finish();
    present(gl_attr[SDL_GL_SWAP_CONTROL] > 0);
}

int SDL_ShowCursor(int toggle)
{
    int was = cursor_on;
    if (toggle >= 0) {
        cursor_on = toggle != 0;
        web_cursor(cursor_on);
    }
    return was;
}

// ---- time

Uint32 SDL_GetTicks(void)
{
    if (cap)
        return start_ticks + (Uint32)(Uint64)(clock_u / num);
    return (Uint32)(Uint64)(web_now() - t0);
}

void SDL_Delay(Uint32 ms)
{
    if (cap) {
        cap_advance(clock_u + (Sint64)ms * num);
        return;
    }
    emscripten_sleep(ms);
    last_yield = web_now();
}

// ---- events

static void push(const SDL_Event *e)
{
    if (ignored[e->type] || q_len == 256)
        return;
    queue[(q_head + q_len++) % 256] = *e;
}

// Keys of the page: each arrives as type << 16 | symbol.
static void page_events(void)
{
    int k;
    while ((k = web_event()) != 0) {
        SDL_Event e = {0};
        e.type = (Uint8)(k >> 16);
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
            e.key.state = e.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = (SDLKey)(k & 0xFFFF);
        }
        push(&e);
    }
}

// Scripted events enter the queue when the clock reaches their time: a key is a press
// and a release, "m" a burst of mouse motions, "q" the close request.
static void script_events(void)
{
    while (have_key && key_item[0] <= (double)clock_u) {
        SDL_Event e = {0};
        int kind = (int)key_item[1], v = (int)key_item[2];
        if (kind == 'k') {
            e.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = (SDLKey)v;
            push(&e);
            e.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            push(&e);
        } else if (kind == 'm') {
            e.type = SDL_MOUSEMOTION;
            for (int i = 0; i < v; i++)
                push(&e);
        } else {
            e.type = SDL_QUIT;
            push(&e);
        }
        have_key = web_capture_key(keys_next++, key_item);
    }
}

int SDL_PollEvent(SDL_Event *e)
{
    if (cap)
        script_events();
    else
        page_events();
    if (q_len == 0)
        return 0;
    if (e) {
        *e = queue[q_head];
        q_head = (q_head + 1) % 256;
        q_len--;
    }
    return 1;
}

int SDL_PushEvent(SDL_Event *e)
{
    push(e);
    return 0;
}

Uint8 SDL_EventState(Uint8 type, int st)
{
    if (type >= SDL_NUMEVENTS)
        return SDL_IGNORE;
    Uint8 was = ignored[type] ? SDL_IGNORE : SDL_ENABLE;
    if (st == SDL_IGNORE || st == SDL_ENABLE) {
        ignored[type] = st == SDL_IGNORE;
        if (st == SDL_IGNORE) {  // those already waiting go too
            int n = q_len;
            q_len = 0;
            for (int i = 0; i < n; i++) {
                SDL_Event ev = queue[(q_head + i) % 256];
                if (ev.type != type)
                    queue[(q_head + q_len++) % 256] = ev;
            }
        }
    }
    return was;
}

// ---- sound

int SDL_OpenAudio(SDL_AudioSpec *want, SDL_AudioSpec *got)
{
    SDL_Init(0);
    if (audio_open) {
        SDL_SetError("the sound device is already open");
        return -1;
    }
    int bits = want->format & 0xFF;
    if ((bits != 8 && bits != 16) || want->channels < 1 || want->channels > 2 || want->freq <= 0 ||
        want->samples == 0 || !want->callback) {
        SDL_SetError("no sound in that format");
        return -1;
    }
    spec = *want;
    spec.silence = spec.format == AUDIO_U8 ? 0x80 : 0;
    spec.size = (Uint32)spec.samples * spec.channels * (bits / 8);
    if (got)
        *got = spec;
    else
        *want = spec;
    if (cap) {
        web_capture_open(opens++, spec.freq, spec.format, spec.channels);
        sent = 0;
    } else if (!web_audio_open(spec.freq, spec.channels, spec.samples)) {
        SDL_SetError("the browser gives no sound");
        return -1;
    }
    audio_buf = malloc(spec.size);
    audio_used = (int)spec.size;
    audio_open = 1;
    audio_paused = 1;
    return 0;
}

void SDL_PauseAudio(int pause_on)
{
    if (!audio_open || (pause_on != 0) == audio_paused)
        return;
    audio_paused = pause_on != 0;
    if (!cap)
        return;
    if (audio_paused) {
        web_capture_stream(opens - 1, -1, (double)clock_u);
    } else {
        play_start = clock_u;
        calls = 0;
        web_capture_stream(opens - 1, (double)sent, (double)play_start);
        cap_audio();
    }
}

void SDL_CloseAudio(void)
{
    if (!audio_open)
        return;
    SDL_PauseAudio(1);
    audio_open = 0;
    if (!cap)
        web_audio_close();
    free(audio_buf);
    audio_buf = NULL;
}

void SDL_LockAudio(void) {}
void SDL_UnlockAudio(void) {}

// One sample of the callback's buffer at byte i, as a float in [-1, 1).
static float sample_at(const Uint8 *b, int i)
{
    switch (spec.format) {
    case AUDIO_U8: return (b[i] - 128) / 128.0f;
    case AUDIO_S8: return (Sint8)b[i] / 128.0f;
    case AUDIO_S16LSB: return (Sint16)(b[i] | b[i + 1] << 8) / 32768.0f;
    case AUDIO_S16MSB: return (Sint16)(b[i] << 8 | b[i + 1]) / 32768.0f;
    case AUDIO_U16LSB: return ((b[i] | b[i + 1] << 8) - 32768) / 32768.0f;
    default: return ((b[i] << 8 | b[i + 1]) - 32768) / 32768.0f;
    }
}

// Web Audio asks for n sample frames, one plane per channel: the callback is called for a
// whole buffer whenever the last one has been played out.
EMSCRIPTEN_KEEPALIVE void web_audio_pull(float *out, int n)
{
    int bytes = spec.format & 0xFF ? (spec.format & 0xFF) / 8 : 1;
    int frame = bytes * spec.channels;
    for (int i = 0; i < n; i++) {
        if (!audio_open || audio_paused) {
            for (int c = 0; c < spec.channels; c++)
                out[c * n + i] = 0;
            continue;
        }
        if (audio_used + frame > (int)spec.size) {
            memset(audio_buf, spec.silence, spec.size);
            spec.callback(spec.userdata, audio_buf, (int)spec.size);
            audio_used = 0;
        }
        for (int c = 0; c < spec.channels; c++)
            out[c * n + i] = sample_at(audio_buf, audio_used + c * bytes);
        audio_used += frame;
    }
}

void SDL_Quit(void)
{
    SDL_CloseAudio();
}
