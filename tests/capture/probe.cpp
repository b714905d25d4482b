// capture_probe: a tiny show for the capture tool's tests. It presents numbered pictures
// and writes on standard output what it saw of the clock, events, sound and time.
//   capture_probe [gl] [delay=MS] [drain] [quitkey] [exit=FRAME:STATUS] [crash=FRAME]
//                 [audio=FREQ:CHANNELS:SAMPLES] [reopen=FRAME:FREQ] [still] [size=WxH] [say=TEXT]
//                 [u8] [msb] [skip] [stall=FRAME] [wait=MS] [resize=FRAME:WxH]
// Picture n (from 0) is filled with the colour n + 1; with "gl" it sets a pixel-store
// state of its own and prints it after every swap; "still" never presents, "stall"
// stops presenting at that frame; "wait" delays before the first picture, "resize" sets
// a video mode of another size at that frame. The sound is
// signed 16-bit little endian, or unsigned 8-bit (u8), or big endian (msb); with "skip"
// every second callback writes nothing.
#include <SDL.h>
#include <SDL_opengl.h>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>

static int calls;       // audio callbacks so far
static int written;     // samples written by the callback so far, over every open
static int channels;    // of the open device
static Uint16 format = AUDIO_S16LSB;
static bool skip;       // odd callbacks leave the buffer as it came

// Each sample is the running sample count, so order and gaps show in the recording.
static void cb(void *, Uint8 *stream, int len)
{
    int k = calls++;
    printf("cb %d at %u\n", k, SDL_GetTicks());
    if (skip && k % 2) {
        written += len / (format == AUDIO_U8 ? 1 : 2) / channels;
        return;
    }
    for (int i = 0; i < len / (format == AUDIO_U8 ? 1 : 2); i += channels, written++)
        for (int c = 0; c < channels; c++) {
            int v = written + c * 1000;
            if (format == AUDIO_U8)
                stream[i + c] = Uint8(v);
            else if (format == AUDIO_S16MSB)
                stream[2 * (i + c)] = Uint8(v >> 8), stream[2 * (i + c) + 1] = Uint8(v);
            else
                reinterpret_cast<Sint16 *>(stream)[i + c] = Sint16(v);
        }
}

static void open_audio(int freq, int ch, int samples)
{
    SDL_AudioSpec a = {};
    a.freq = freq;
    a.format = format;
    a.channels = Uint8(ch);
    a.samples = Uint16(samples);
    a.callback = cb;
    channels = ch;
    if (SDL_OpenAudio(&a, nullptr) < 0)
        printf("audio failed\n");
    SDL_PauseAudio(0);
}

int SDL_main(int argc, char **argv)
{
    bool gl = false, drain = false, quitkey = false, still = false;
    int delay = -1, exit_at = -1, status = 0, crash_at = -1, reopen_at = -1, reopen_freq = 0, stall_at = -1;
    int w = 64, h = 48, wait = 0, resize_at = -1, rw = 0, rh = 0;
    for (int i = 1; i < argc; i++) {
        int a, b, c;
        if (!strcmp(argv[i], "gl")) gl = true;
        else if (!strcmp(argv[i], "drain")) drain = true;
        else if (!strcmp(argv[i], "quitkey")) quitkey = true;
        else if (!strcmp(argv[i], "still")) still = true;
        else if (!strcmp(argv[i], "u8")) format = AUDIO_U8;
        else if (!strcmp(argv[i], "msb")) format = AUDIO_S16MSB;
        else if (!strcmp(argv[i], "skip")) skip = true;
        else if (!strncmp(argv[i], "say=", 4)) fprintf(stderr, "%s\n", argv[i] + 4);
        else if (sscanf(argv[i], "delay=%d", &a) == 1) delay = a;
        else if (sscanf(argv[i], "exit=%d:%d", &a, &b) == 2) exit_at = a, status = b;
        else if (sscanf(argv[i], "crash=%d", &a) == 1) crash_at = a;
        else if (sscanf(argv[i], "stall=%d", &a) == 1) stall_at = a;
        else if (sscanf(argv[i], "size=%dx%d", &a, &b) == 2) w = a, h = b;
        else if (sscanf(argv[i], "wait=%d", &a) == 1) wait = a;
        else if (sscanf(argv[i], "resize=%d:%dx%d", &a, &b, &c) == 3) resize_at = a, rw = b, rh = c;
        else if (sscanf(argv[i], "reopen=%d:%d", &a, &b) == 2) reopen_at = a, reopen_freq = b;
        else if (sscanf(argv[i], "audio=%d:%d:%d", &a, &b, &c) == 3) open_audio(a, b, c);
    }
    printf("time %ld\n", long(time(nullptr)));
    SDL_Surface *screen = SDL_SetVideoMode(w, h, 32, gl ? SDL_OPENGL : 0);
    if (!screen) {
        fprintf(stderr, "capture_probe: cannot set the video mode: %s\n", SDL_GetError());
        exit(3);
    }
    if (gl) {  // a pixel-store state of its own, which the capture's read must not disturb
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 5);
    }
    if (wait)
        SDL_Delay(Uint32(wait));
    for (int n = 0;; n++) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
                printf("frame %d at %u: key %s %d\n", n, SDL_GetTicks(), e.type == SDL_KEYDOWN ? "down" : "up",
                       int(e.key.keysym.sym));
            else
                printf("frame %d at %u: event %d\n", n, SDL_GetTicks(), int(e.type));
            if (quitkey && e.type == SDL_KEYDOWN)
                return 0;
            if (!drain)
                break;
        }
        if (n == exit_at)
            exit(status);
        if (n == crash_at)
            abort();
        if (n == reopen_at) {
            SDL_CloseAudio();
            open_audio(reopen_freq, channels, 512);
        }
        if (n == stall_at)
            still = true;
        if (n == resize_at)
            screen = SDL_SetVideoMode(rw, rh, 32, gl ? SDL_OPENGL : 0);
        if (still)
            continue;
        printf("present %d at %u\n", n, SDL_GetTicks());
        if (gl) {
            glClearColor(0.0f, float((n + 1) >> 8 & 255) / 255.0f, float((n + 1) & 255) / 255.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);  // a marked corner shows which way up the read is
            glScissor(0, 0, 1, 1);
            glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
            SDL_GL_SwapBuffers();
            GLint align = 0, row = 0;
            glGetIntegerv(GL_PACK_ALIGNMENT, &align);
            glGetIntegerv(GL_PACK_ROW_LENGTH, &row);
            printf("pack %d %d\n", int(align), int(row));
        } else {
            SDL_FillRect(screen, nullptr, Uint32(n + 1));
            SDL_Flip(screen);
        }
        if (delay >= 0)
            SDL_Delay(Uint32(delay));
    }
}
