// capture show: the show's process under the preload library: its environment, its
// start, the messages it sends over the pipe, and how it ended.
#include "capture.h"
#include "protocol.h"
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char **environ;

Run r;
volatile sig_atomic_t interrupted;

// The ring of shared slots the show puts its pictures in (see protocol.h): a few, so that
// the show runs on while we record; each as big as a 4096 x 2048 picture, of which only
// the pages a picture touches are ever made.
static const size_t slot_count = 4, slot_bytes = size_t(4096) * 2048 * 4;
static const uint8_t *slots;  // nullptr when it could not be made: pictures come inline
static int back_fd = -1;      // where we hand a slot back

double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

static bool file_mentions(const std::string &path, const char *word)
{
    std::ifstream f(path, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return s.find(word) != std::string::npos;
}

static int find_asan(dl_phdr_info *info, size_t, void *out)
{
    if (info->dlpi_name && strstr(info->dlpi_name, "/libasan.so")) {
        *static_cast<std::string *>(out) = info->dlpi_name;
        return 1;
    }
    return 0;
}

// The environment of the show: the preload library (behind the AddressSanitizer runtime
// when the show or the library is built with it, which must come first), headless video,
// the dummy audio driver, no real vertical sync, and the settings of the run.
static std::vector<std::string> show_environment(int fd, const std::string &preload, const std::string &events_file)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string s = *e;
        if (s.rfind("LD_PRELOAD=", 0) && s.rfind("ASAN_OPTIONS=", 0) && s.rfind("CAPTURE_", 0) &&
            s.rfind("SDL12COMPAT_SYNC_TO_VBLANK=", 0) && s.rfind("SDL_AUDIODRIVER=", 0) &&
            (o.window || s.rfind("SDL_VIDEODRIVER=", 0)))
            env.push_back(s);
    }
    std::string pre = preload;
    const char *old = getenv("LD_PRELOAD");
    if (old && *old)
        pre += std::string(":") + old;
    // A show that exits by itself under the sanitizer must report its own status, not
    // the leak checker's: what the libraries hold at exit is not the show's leak.
    std::string asan = "detect_leaks=0";
    if (file_mentions(o.program, "libasan.so") || file_mentions(preload, "libasan.so")) {
        std::string runtime;
        dl_iterate_phdr(find_asan, &runtime);
        if (!runtime.empty())
            pre = runtime + ":" + pre;
        else
            asan += ":verify_asan_link_order=0";
    }
    if (getenv("ASAN_OPTIONS"))
        asan += std::string(":") + getenv("ASAN_OPTIONS");
    env.push_back("LD_PRELOAD=" + pre);
    env.push_back("ASAN_OPTIONS=" + asan);
    if (!o.window)
        env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("SDL12COMPAT_SYNC_TO_VBLANK=0");
    env.push_back("CAPTURE_FD=" + std::to_string(fd));
    env.push_back("CAPTURE_FPS=" + std::to_string(o.num) + "/" + std::to_string(o.den));
    env.push_back("CAPTURE_END=" + std::to_string(o.total * 1000 * o.den));
    env.push_back("CAPTURE_TIME=" + std::to_string(o.time0));
    env.push_back("CAPTURE_TICKS=" + std::to_string(o.ticks0));
    env.push_back("CAPTURE_EVENTS=" + events_file);
    if (o.until_exit)
        env.push_back("CAPTURE_UNTIL_EXIT=1");
    if (o.window)
        env.push_back("CAPTURE_WINDOW=1");
    return env;
}

// Starts a program with the given descriptor as its standard input (-1: /dev/null);
// its standard output goes to our standard error, and its standard error too unless
// `err` is given.
pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> *env,
            const char *dir, int in, int err)
{
    std::vector<char *> a, e;
    for (const std::string &s : argv)
        a.push_back(const_cast<char *>(s.c_str()));
    a.push_back(nullptr);
    if (env) {
        for (const std::string &s : *env)
            e.push_back(const_cast<char *>(s.c_str()));
        e.push_back(nullptr);
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (dir && chdir(dir) != 0)
            _exit(127);
        int null = open("/dev/null", O_RDONLY);
        dup2(in >= 0 ? in : null, 0);
        if (err >= 0)
            dup2(err, 2);
        dup2(2, 1);
        execve(a[0], a.data(), env ? e.data() : environ);
        _exit(127);
    }
    return pid;
}

std::string find_on_path(const char *name)
{
    const char *path = getenv("PATH");
    std::stringstream in(path ? path : "/usr/bin:/bin");
    std::string d;
    while (std::getline(in, d, ':')) {
        std::string p = (d.empty() ? "." : d) + "/" + name;
        if (access(p.c_str(), X_OK) == 0)
            return p;
    }
    return "";
}

// Starts the show under the preload library; the descriptor its messages come from.
int start_show(const std::string &preload, const std::string &events_file)
{
    int p[2], back[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        bad("cannot make a pipe: %s", strerror(errno));
    fcntl(p[1], F_SETPIPE_SZ, 1 << 20);  // room for more than a message at a time
    int child_fd = fcntl(p[1], F_DUPFD, 10);  // without close-on-exec: the show inherits it
    std::vector<std::string> env = show_environment(child_fd, preload, events_file);
    int ring = memfd_create("capture-pictures", 0), child_back = -1;  // inherited too
    if (ring >= 0 && ftruncate(ring, off_t(slot_count * slot_bytes)) == 0 && pipe2(back, O_CLOEXEC) == 0) {
        void *m = mmap(nullptr, slot_count * slot_bytes, PROT_READ, MAP_SHARED, ring, 0);
        child_back = fcntl(back[0], F_DUPFD, 10);
        close(back[0]);
        back_fd = back[1];
        if (m != MAP_FAILED) {
            slots = static_cast<const uint8_t *>(m);
            env.push_back("CAPTURE_SHM=" + std::to_string(ring) + ":" + std::to_string(slot_bytes) + ":" +
                          std::to_string(slot_count) + ":" + std::to_string(child_back));
        }
    }
    std::vector<std::string> args = {o.program};
    args.insert(args.end(), o.args.begin(), o.args.end());
    r.t0 = r.last_picture = r.last_progress = std::chrono::steady_clock::now();
    r.pid = spawn(args, &env, r.work.c_str(), -1);
    for (int fd : {p[1], child_fd, ring, child_back})
        if (fd >= 0)
            close(fd);
    if (r.pid < 0)
        r.error = "cannot start " + o.program + ": " + strerror(errno);
    return p[0];
}

// Ctrl-C, SIGTERM or a closed terminal: the show and ffmpeg are stopped at once; the
// capture then cleans up after itself as after any failure.
void on_signal(int sig)
{
    interrupted = sig;
    for (pid_t p : {r.pid, r.encoder, r.muxer})
        if (p > 0)
            kill(p, SIGKILL);
}

static void stop_show()
{
    kill(r.pid, SIGKILL);
    waitpid(r.pid, nullptr, 0);
    r.pid = -1;
}

// Reads the preload library's messages until the show's end.
Ending follow(int fd)
{
    Ending e;
    std::vector<uint8_t> in;
    size_t pos = 0;
    std::vector<uint8_t> chunk(1 << 20);
    bool got_end = false;
    for (;;) {
        while (in.size() - pos >= sizeof(Message)) {
            Message m;
            memcpy(&m, in.data() + pos, sizeof m);
            if (in.size() - pos - sizeof m < m.size)
                break;
            uint8_t *d = in.data() + pos + sizeof m;  // ours: the sound is turned into its file's form in place
            if (m.type == MSG_PICTURE && m.size >= sizeof(Picture)) {
                Picture p;
                memcpy(&p, d, sizeof p);
                size_t bytes = size_t(p.w) * p.h * 4;
                const uint8_t *px = p.slot < 0 ? d + sizeof p : slots ? slots + size_t(p.slot) * slot_bytes : nullptr;
                if (px && m.size == sizeof p + (p.slot < 0 ? bytes : 0) && (p.slot < 0 || bytes <= slot_bytes)) {
                    if (!r.presented) {  // frames before the first picture are black, of its size
                        r.cur.w = p.w;
                        r.cur.h = p.h;
                        r.cur.px.assign(size_t(p.w) * p.h, 0);
                        new_picture();
                    }
                    record_until(p.frame);  // the frames that still show the previous picture
                    r.cur.w = p.w;
                    r.cur.h = p.h;
                    r.cur.px.resize(size_t(p.w) * p.h);
                    memcpy(r.cur.px.data(), px, bytes);
                    // the slot is the show's again (one that has ended needs it no more)
                    char b = 0;
                    [[maybe_unused]] ssize_t handed = p.slot >= 0 ? write(back_fd, &b, 1) : 0;
                    r.presented = true;
                    r.last_frame = p.frame;
                    r.last_picture = std::chrono::steady_clock::now();
                    new_picture();
                }
            } else if (m.type == MSG_OPEN && m.size == sizeof(AudioOpen)) {
                AudioOpen a;
                memcpy(&a, d, sizeof a);
                r.opens.emplace_back();
                r.opens.back().freq = a.freq;
                r.opens.back().format = a.format;
                r.opens.back().channels = a.channels;
                if (o.kind != SHEET && (r.error = track_too_long(o.total)).empty())
                    sound_opened();  // (a sheet has no sound)
            } else if ((m.type == MSG_START || m.type == MSG_STOP) && m.size == 8 && !r.opens.empty()) {
                i64 t;
                memcpy(&t, d, 8);
                Open &op = r.opens.back();
                if (m.type == MSG_START)
                    op.streams.push_back({t, -1, op.bytes});
                else if (!op.streams.empty())
                    op.streams.back().stop = t;
            } else if (m.type == MSG_SOUND && !r.opens.empty() && o.kind != SHEET) {
                sound_played(d, m.size);
            } else if (m.type == MSG_HEADLESS) {
                r.error = "--window: no display could be opened for the window (SDL fell back to its " +
                          std::string(reinterpret_cast<const char *>(d), m.size) + " driver)";
            } else if (m.type == MSG_END && m.size == sizeof(End)) {
                End end;
                memcpy(&end, d, sizeof end);
                got_end = true;
                e.by_exit = end.by_exit;
                e.by_length = !end.by_exit;
                e.tick = end.tick;
            }
            pos += sizeof m + m.size;
            // what cannot be recorded stops the run at once, not at the end of its length
            if (!r.error.empty()) {
                stop_show();
                return e;
            }
        }
        in.erase(in.begin(), in.begin() + long(pos));
        pos = 0;
        double left = o.timeout - seconds_since(r.presented ? r.last_picture : r.t0);
        pollfd p = {fd, POLLIN, 0};
        int ready = left > 0 ? poll(&p, 1, int(std::min(left, 1.0) * 1000) + 1) : 0;
        if (interrupted) {
            stop_show();
            return e;
        }
        if ((ready < 0 && errno == EINTR) || (ready == 0 && left > 1))
            continue;
        if (ready == 0) {
            stop_show();
            char b[160];
            if (r.presented)
                snprintf(b, sizeof b, "presented no new picture for %g s of real time after frame %lld: stopped",
                         o.timeout, (long long)r.last_frame);
            else
                snprintf(b, sizeof b, "never presented a picture in %g s of real time: stopped", o.timeout);
            r.error = b;
            return e;
        }
        ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        in.insert(in.end(), chunk.data(), chunk.data() + n);
    }
    int st = 0;
    waitpid(r.pid, &st, 0);
    r.pid = -1;
    if (WIFEXITED(st))
        e.status = WEXITSTATUS(st);
    if (WIFSIGNALED(st))
        e.signal = WTERMSIG(st);
    if (!got_end) {
        char b[160];
        if (e.signal)
            snprintf(b, sizeof b, "the show was killed by signal %d (%s) at frame %lld", e.signal,
                     strsignal(e.signal), (long long)r.next);
        else
            snprintf(b, sizeof b, "the show ended without exiting normally (status %d) at frame %lld", e.status,
                     (long long)r.next);
        r.error = b;
    }
    return e;
}

