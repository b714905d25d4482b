// capture: runs a show under the preload library, headless, on a virtual clock, and
// records what it shows and plays: PNG frames, WAV sound, a video or a contact sheet.
#include "media.h"
#include "protocol.h"
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using i64 = int64_t;

extern char **environ;

static const char usage[] =
    "usage: capture SHOW [options] [-- show arguments]\n"
    "  --out PATH       a folder (frames, sound, run.txt), or a .mp4/.mkv video, a .wav track\n"
    "                   or a .png contact sheet (default: SHOW-capture)\n"
    "  --seconds S      length of the recording (default 10, unless --frames is given)\n"
    "  --frames LIST    PNG frames to write, e.g. 0,100,200-210\n"
    "  --fps R          rate of the virtual display: 60, 50, 29.97 or 60000/1001 (default 60)\n"
    "  --keys SCRIPT    scripted input, e.g. space@f120,close@f10,motion*50@f30,escape@1500ms\n"
    "  --time T         what time() returns at the start, in seconds (default 946684800)\n"
    "  --start-ticks MS what SDL_GetTicks returns at the start (default 0); it wraps at 2^32\n"
    "  --until-exit     the show must end by itself within the length; the recording ends there\n"
    "  --lossless       lossless video (FFV1 in .mkv, RGB H.264 at qp 0 in .mp4)\n"
    "  --sheet N        thumbnails on the contact sheet (default 12); in a folder, adds sheet.png\n"
    "  --thumb W        width of a thumbnail in pixels (default 160)\n"
    "  --timeout S      real seconds a show may go without presenting a picture (default 30)\n"
    "  --window         show the window too (the recording stays the same)\n"
    "  --overwrite      replace an earlier capture in the --out folder, once this one succeeds\n"
    "  --quiet          no progress on standard error\n";

enum Kind { FOLDER, VIDEO, TRACK, SHEET };

// The settings of one capture, from the command line.
struct Options {
    std::string show, program, out;
    std::vector<std::string> args;
    Kind kind = FOLDER;
    i64 num = 60, den = 1;     // frames per second
    i64 sec_p = -1, sec_q = 1; // seconds, as a fraction; -1 when not given
    std::vector<std::pair<i64, i64>> frames;  // the PNG frames to write, as sorted ranges; empty for all
    std::string events;  // the key script, resolved for the preload library
    i64 time0 = 946684800;
    i64 ticks0 = 0;  // what SDL_GetTicks returns at the start of the run
    bool until_exit = false, window = false, lossless = false, quiet = false, want_sheet = false, overwrite = false;
    int sheet = 12, thumb = 160;
    double timeout = 30;
    i64 total = 0;  // frames in the recording
};

static Options o;
static std::string self_dir;  // where capture, the preload library and the shows are

[[noreturn]] static void bad(const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    fputs("capture: ", stderr);
    vfprintf(stderr, fmt, a);
    fputs("\n", stderr);
    va_end(a);
    exit(2);
}

static bool parse_int(const std::string &s, i64 *v)
{
    if (s.empty() || s.size() > 15 || s.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *v = std::stoll(s);
    return true;
}

// "60", "29.97" or "60000/1001", greater than zero, as a reduced fraction.
static bool parse_fraction(const std::string &s, i64 *p, i64 *q)
{
    size_t slash = s.find('/'), dot = s.find('.');
    if (slash != std::string::npos) {
        if (!parse_int(s.substr(0, slash), p) || !parse_int(s.substr(slash + 1), q))
            return false;
    } else if (dot != std::string::npos) {
        std::string f = s.substr(dot + 1);
        if (f.size() > 6 || !parse_int(s.substr(0, dot) + f, p))
            return false;
        *q = 1;
        for (size_t i = 0; i < f.size(); i++)
            *q *= 10;
    } else {
        if (!parse_int(s, p))
            return false;
        *q = 1;
    }
    if (*p <= 0 || *q <= 0)
        return false;
    i64 g = std::gcd(*p, *q);
    *p /= g;
    *q /= g;
    return true;
}

static void parse_frames(const std::string &s)
{
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t dash = item.find('-');
        i64 a, b;
        bool ok = dash == std::string::npos ? parse_int(item, &a) && (b = a, true)
                                            : parse_int(item.substr(0, dash), &a) && parse_int(item.substr(dash + 1), &b);
        if (!ok || b < a)
            bad("bad --frames item '%s' (use numbers and ranges, e.g. 0,100,200-210)", item.c_str());
        o.frames.push_back({a, b});  // kept as ranges: a long one costs nothing
    }
    if (o.frames.empty())
        bad("--frames lists no frame");
    std::sort(o.frames.begin(), o.frames.end());
    std::vector<std::pair<i64, i64>> merged;
    for (const auto &f : o.frames)
        if (!merged.empty() && f.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, f.second);
        else
            merged.push_back(f);
    o.frames = merged;
}

// Frame k is one of those --frames asks for (all when it is not given).
static bool wanted(i64 k)
{
    auto f = std::upper_bound(o.frames.begin(), o.frames.end(), std::make_pair(k, INT64_MAX));
    return o.frames.empty() || (f != o.frames.begin() && k <= (f - 1)->second);
}

// Key names of the script and the SDL key symbols they stand for.
struct KeyName {
    const char *name;
    int sym;
};
static const KeyName key_names[] = {
    {"backspace", 8}, {"tab", 9}, {"clear", 12}, {"return", 13}, {"enter", 13}, {"pause", 19},
    {"escape", 27}, {"esc", 27}, {"space", 32}, {"delete", 127},
    {"kp0", 256}, {"kp1", 257}, {"kp2", 258}, {"kp3", 259}, {"kp4", 260}, {"kp5", 261},
    {"kp6", 262}, {"kp7", 263}, {"kp8", 264}, {"kp9", 265}, {"kp_period", 266},
    {"kp_divide", 267}, {"kp_multiply", 268}, {"kp_minus", 269}, {"kp_plus", 270},
    {"kp_enter", 271}, {"kp_equals", 272},
    {"up", 273}, {"down", 274}, {"right", 275}, {"left", 276}, {"insert", 277}, {"home", 278},
    {"end", 279}, {"pageup", 280}, {"pagedown", 281},
    {"f1", 282}, {"f2", 283}, {"f3", 284}, {"f4", 285}, {"f5", 286}, {"f6", 287}, {"f7", 288},
    {"f8", 289}, {"f9", 290}, {"f10", 291}, {"f11", 292}, {"f12", 293}, {"f13", 294},
    {"f14", 295}, {"f15", 296},
    {"numlock", 300}, {"capslock", 301}, {"scrollock", 302}, {"rshift", 303}, {"lshift", 304},
    {"rctrl", 305}, {"lctrl", 306}, {"ralt", 307}, {"lalt", 308},
};

// A key by name, as one printable character, or as #N, its symbol number.
static int key_symbol(const std::string &k)
{
    i64 v;
    if (k.size() > 1 && k[0] == '#' && parse_int(k.substr(1), &v) && v > 0 && v < 512)
        return int(v);
    if (k.size() == 1 && k[0] > 32 && k[0] < 127)
        return (k[0] >= 'A' && k[0] <= 'Z') ? k[0] - 'A' + 'a' : k[0];
    for (const KeyName &n : key_names)
        if (k == n.name)
            return n.sym;
    return -1;
}

// The script resolved to "tick:kind:value;" entries in delivery order (see protocol.h).
static std::string resolve_keys(const std::string &script)
{
    struct Item {
        i64 tick;
        char kind;
        int value;
    };
    std::vector<Item> items;
    i64 motions = 0;  // queued at once, they are held in memory: bounded in all
    std::stringstream in(script);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t at = item.rfind('@');
        if (at == std::string::npos || at == 0)
            bad("bad --keys item '%s' (write WHAT@fN or WHAT@Nms)", item.c_str());
        std::string what = item.substr(0, at), when = item.substr(at + 1);
        i64 n, count = 1;
        Item it;
        // bounded so that the tick cannot overflow: a billion frames, a hundred billion ms
        if (when.size() > 1 && when[0] == 'f' && parse_int(when.substr(1), &n) && n <= 1000000000)
            it.tick = n * 1000 * o.den;
        else if (when.size() > 2 && when.compare(when.size() - 2, 2, "ms") == 0 &&
                 parse_int(when.substr(0, when.size() - 2), &n) && n <= 100000000000)
            it.tick = n * o.num;
        else
            bad("bad time '%s' in --keys item '%s' (a frame fN or a time Nms)", when.c_str(), item.c_str());
        if (what == "close") {
            it.kind = 'q';
            it.value = 0;
        } else if (what.compare(0, 6, "motion") == 0) {
            if (what.size() > 6 && (what[6] != '*' || !parse_int(what.substr(7), &count) || count < 1 || count > 100000))
                bad("bad motion burst '%s' (write motion or motion*N)", what.c_str());
            it.kind = 'm';
            it.value = int(count);
            motions += count;
            if (motions > 100000)
                bad("the key script queues more than 100000 mouse motions in all");
        } else {
            it.kind = 'k';
            it.value = key_symbol(what);
            if (it.value < 0)
                bad("unknown key '%s' in --keys (a name such as space or escape, a character, or #N)", what.c_str());
        }
        items.push_back(it);
    }
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.tick < b.tick; });
    std::string r;
    for (const Item &it : items)
        r += std::to_string(it.tick) + ":" + it.kind + ":" + std::to_string(it.value) + ";";
    return r;
}

static bool ends_with(const std::string &s, const char *e)
{
    size_t n = strlen(e);
    if (s.size() < n)
        return false;
    std::string t = s.substr(s.size() - n);
    std::transform(t.begin(), t.end(), t.begin(), ::tolower);
    return t == e;
}

static void parse_options(int argc, char **argv)
{
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(usage, stdout);
        exit(0);
    }
    if (argc < 2 || argv[1][0] == '-') {
        fputs(usage, stderr);
        exit(2);
    }
    o.show = argv[1];
    std::string keys;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--") {
            o.args.assign(argv + i + 1, argv + argc);
            break;
        }
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                bad("%s needs a value", a.c_str());
            return argv[++i];
        };
        i64 v;
        if (a == "--out") {
            o.out = value();
        } else if (a == "--seconds") {
            std::string s = value();
            if (!parse_fraction(s, &o.sec_p, &o.sec_q) || s.find('/') != std::string::npos)
                bad("bad --seconds '%s' (a number of seconds above 0, e.g. 20 or 2.5)", s.c_str());
        } else if (a == "--frames") {
            parse_frames(value());
        } else if (a == "--fps") {
            std::string s = value();
            if (!parse_fraction(s, &o.num, &o.den) || o.num > 1000 * o.den || o.num > 10000000 || o.den > 1000000)
                bad("bad --fps '%s' (a rate above 0 and up to 1000, e.g. 60, 29.97 or 60000/1001)", s.c_str());
        } else if (a == "--keys") {
            keys = value();
        } else if (a == "--time") {
            std::string s = value();
            if (!parse_int(s, &o.time0))
                bad("bad --time '%s' (whole seconds since 1970)", s.c_str());
        } else if (a == "--start-ticks") {
            std::string s = value();
            if (!parse_int(s, &o.ticks0) || o.ticks0 > 4294967295)
                bad("bad --start-ticks '%s' (milliseconds, 0 to 4294967295)", s.c_str());
        } else if (a == "--sheet") {
            std::string s = value();
            if (!parse_int(s, &v) || v < 1 || v > 1000)
                bad("bad --sheet '%s' (a number of thumbnails, 1 to 1000)", s.c_str());
            o.sheet = int(v);
            o.want_sheet = true;
        } else if (a == "--thumb") {
            std::string s = value();
            if (!parse_int(s, &v) || v < 8 || v > 4096)
                bad("bad --thumb '%s' (a width in pixels, 8 to 4096)", s.c_str());
            o.thumb = int(v);
        } else if (a == "--timeout") {
            std::string s = value();
            i64 p, q;
            if (!parse_fraction(s, &p, &q) || s.find('/') != std::string::npos)
                bad("bad --timeout '%s' (seconds above 0)", s.c_str());
            o.timeout = double(p) / double(q);
        } else if (a == "--until-exit") {
            o.until_exit = true;
        } else if (a == "--window") {
            o.window = true;
        } else if (a == "--lossless") {
            o.lossless = true;
        } else if (a == "--overwrite") {
            o.overwrite = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else {
            bad("unknown option '%s'\n%s", a.c_str(), usage);
        }
    }
    o.events = resolve_keys(keys);  // after the loop: the ticks depend on --fps
    if (o.out.empty())
        o.out = fs::path(o.show).filename().string() + "-capture";
    o.kind = ends_with(o.out, ".mp4") || ends_with(o.out, ".mkv") ? VIDEO
             : ends_with(o.out, ".wav")                           ? TRACK
             : ends_with(o.out, ".png")                           ? SHEET
                                                                  : FOLDER;
    if (o.lossless && o.kind != VIDEO)
        bad("--lossless is for a .mp4 or .mkv output");
    if (!o.frames.empty() && o.kind != FOLDER)
        bad("--frames chooses PNG frames of a folder output");
    if (o.sec_p < 0 && o.frames.empty())
        o.sec_p = 10;
    // frames in the recording: seconds * fps, rounded down; or up to the last listed frame
    o.total = o.sec_p < 0 ? o.frames.back().second + 1
                          : i64(__int128(o.sec_p) * o.num / (__int128(o.sec_q) * o.den));
    if (o.total < 1)
        bad("the length holds no frame at %lld/%lld fps", (long long)o.num, (long long)o.den);
    if (o.total > 100000000)
        bad("the length is too long");
    if (!o.frames.empty() && o.frames.back().second >= o.total)
        bad("frame %lld is beyond the length (%lld frames)", (long long)o.frames.back().second, (long long)o.total);
}

// The path of the show's program: a path as given, or a show of the pack beside this
// command (a bare name runs nothing else that lies there, such as this tool itself).
static std::string find_show()
{
    std::string p = o.show;
    if (o.show.find('/') == std::string::npos) {
        std::istringstream pack(SHOWS);
        std::string name;
        while (pack >> name && name != o.show)
            ;
        if (name != o.show)
            bad("unknown show '%s': the pack's shows are %s (a program of your own needs a path, e.g. ./%s)",
                o.show.c_str(), SHOWS, o.show.c_str());
        p = self_dir + "/" + o.show;
    }
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(p.c_str(), X_OK) != 0)
        bad("cannot find the show '%s': no program %s", o.show.c_str(), p.c_str());
    return fs::absolute(p).string();
}

#ifndef CAPTURE_LIBDIR
#define CAPTURE_LIBDIR "../lib/shows"  // from the installed bin folder to the pack's libraries
#endif

// The preload library: beside this command in the build tree, or in the pack's library
// folder when installed.
static std::string find_preload()
{
    const char *name = "libcapture_preload.so";
    std::string here = self_dir + "/" + name, installed = self_dir + "/" CAPTURE_LIBDIR "/" + name;
    for (const std::string &p : {here, installed})
        if (access(p.c_str(), R_OK) == 0)
            return p;
    bad("cannot find the preload library %s: looked in %s and %s", name, self_dir.c_str(),
        (self_dir + "/" CAPTURE_LIBDIR).c_str());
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
    return env;
}

// Starts a program with the given descriptor as its standard input (-1: /dev/null);
// its standard output goes to our standard error, and its standard error too unless
// `err` is given.
static pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> *env,
                   const char *dir, int in, int err = -1)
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

static std::string find_on_path(const char *name)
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

static std::string name_of(i64 k)
{
    char b[32];
    snprintf(b, sizeof b, "frame-%06lld.png", (long long)k);
    return b;
}

// Writes the PNG frames on a few threads, so that encoding keeps up with the show.
struct PngWriter {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<std::string, Image>> jobs;
    std::vector<std::thread> threads;
    bool closing = false;
    int failed = 0;  // errno of the first frame that could not be written

    void start(int n)
    {
        for (int i = 0; i < n; i++)
            threads.emplace_back([this] { work(); });
    }
    void work()
    {
        for (;;) {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [this] { return closing || !jobs.empty(); });
            if (jobs.empty())
                return;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            cv.notify_all();
            l.unlock();
            bool ok = failed || write_png(job.first, job.second);  // after one failure, the rest are moot
            int e = errno;
            l.lock();
            if (!ok && !failed)
                failed = e ? e : EIO;
        }
    }
    void add(const std::string &path, const Image &im)
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return jobs.size() < 2 * threads.size(); });
        jobs.emplace_back(path, im);
        cv.notify_all();
    }
    // 0, or the errno of the first frame that failed
    int finish()
    {
        {
            std::lock_guard<std::mutex> l(m);
            closing = true;
        }
        cv.notify_all();
        for (std::thread &t : threads)
            t.join();
        threads.clear();
        return failed;
    }
};

// What a program writes on its standard error, read on a thread of its own so that the
// program never waits on a full pipe.
struct ErrorText {
    int fd[2] = {-1, -1};
    std::thread reader;
    std::string text;

    int open()  // the writing end, for the program
    {
        if (pipe2(fd, O_CLOEXEC) != 0)
            return -1;
        reader = std::thread([this] {
            char b[4096];
            for (ssize_t n; (n = read(fd[0], b, sizeof b)) != 0;)
                if (n > 0 && text.size() < 65536)
                    text.append(b, size_t(n));
                else if (n < 0 && errno != EINTR)
                    break;
        });
        return fd[1];
    }
    void started()  // the program has its copy of the writing end
    {
        close(fd[1]);
    }
    // The first line it wrote; empty when it wrote nothing.
    std::string finish()
    {
        if (reader.joinable())
            reader.join();
        close(fd[0]);
        size_t a = text.find_first_not_of("\r\n");
        return a == std::string::npos ? "" : text.substr(a, text.find_first_of("\r\n", a) - a);
    }
};

// Everything a run gathers.
struct Run {
    volatile pid_t pid = -1;   // the show
    std::string tmp;           // our temporary folder
    std::string work;          // the show's working directory, inside it
    std::string stage;         // folder output: our files are made here, moved out when complete
    std::string partial;       // file output: written here, renamed when complete
    std::string video;         // the encoded picture before the sound is added
    volatile pid_t encoder = -1;  // ffmpeg, reading raw frames
    volatile pid_t muxer = -1;    // ffmpeg, adding the sound
    ErrorText encoder_says;
    FILE *to_encoder = nullptr;
    int vw = 0, vh = 0;        // the video's size
    Image cur;                 // the picture on the virtual screen
    bool presented = false;
    i64 last_frame = 0;        // the frame of the last picture
    i64 next = 0;              // the next frame to record
    std::vector<i64> thumb_at; // frames for the contact sheet
    std::vector<Image> thumbs;
    std::vector<Open> opens;
    PngWriter png;
    std::vector<std::string> written;  // the names of our files in an output folder
    bool earlier = false;      // the output folder holds an earlier capture
    std::string error;
    std::chrono::steady_clock::time_point t0, last_picture, last_progress;
};

static Run r;

static double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

static void progress(bool last)
{
    if (o.quiet || (!last && seconds_since(r.last_progress) < 1) || seconds_since(r.t0) < 1)
        return;
    r.last_progress = std::chrono::steady_clock::now();
    double shown = double(r.next) * o.den / o.num, took = seconds_since(r.t0);
    bool tty = isatty(2);
    fprintf(stderr, "%scapture: %s: frame %lld of %lld, %.1fx real time%s", tty ? "\r" : "",
            o.show.c_str(), (long long)r.next, (long long)o.total, took > 0 ? shown / took : 0.0,
            tty && !last ? "" : "\n");
}

static bool start_encoder()
{
    r.vw = r.cur.w;
    r.vh = r.cur.h;
    r.video = r.tmp + "/video.mkv";
    std::string size = std::to_string(r.vw) + "x" + std::to_string(r.vh);
    std::string rate = std::to_string(o.num) + "/" + std::to_string(o.den);
    std::vector<std::string> a = {find_on_path("ffmpeg"), "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                  "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size, "-framerate", rate, "-i", "-"};
    std::vector<std::string> v;
    if (!o.lossless)
        v = {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", "medium", "-crf", "18",
             "-pix_fmt", "yuv420p", "-threads", "4"};
    else if (ends_with(o.out, ".mkv"))
        v = {"-c:v", "ffv1", "-level", "3", "-slices", "12", "-pix_fmt", "bgr0", "-threads", "8"};
    else
        v = {"-c:v", "libx264rgb", "-preset", "medium", "-qp", "0", "-pix_fmt", "bgr0", "-threads", "4"};
    a.insert(a.end(), v.begin(), v.end());
    a.insert(a.end(), {"-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1", r.video});
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return false;
    int err = r.encoder_says.open();
    r.encoder = spawn(a, nullptr, nullptr, p[0], err);
    r.encoder_says.started();
    close(p[0]);
    r.to_encoder = fdopen(p[1], "wb");
    return r.encoder > 0 && r.to_encoder;
}

// Frame k is complete: it shows the current picture.
static void record(i64 k)
{
    if (o.kind == FOLDER && wanted(k)) {
        r.written.push_back(name_of(k));
        r.png.add(r.stage + "/" + r.written.back(), r.cur);
    }
    if (std::binary_search(r.thumb_at.begin(), r.thumb_at.end(), k))
        r.thumbs.push_back(r.cur);
    if (o.kind == VIDEO && r.error.empty()) {
        if (!r.to_encoder && !start_encoder())
            r.error = "cannot start ffmpeg";
        else if (r.cur.w != r.vw || r.cur.h != r.vh)
            r.error = "the picture changed size during the recording: a video needs one size";
        else if (fwrite(r.cur.px.data(), 4, r.cur.px.size(), r.to_encoder) != r.cur.px.size())
            r.error = "ffmpeg stopped taking frames";
    }
    r.next = k + 1;
    progress(false);
}

static void record_until(i64 k)
{
    while (r.next < k && r.next < o.total)
        record(r.next);
}

static std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// What the show's process ended as.
struct Ending {
    bool by_length = false;  // the recording ran out before the show ended
    bool by_exit = false;    // the show exited through exit() or its entry's return
    i64 tick = 0;
    int status = -1;         // the exit status, when it exited
    int signal = 0;
};

static volatile sig_atomic_t interrupted;  // the signal that stops the capture; 0 until one comes

// Ctrl-C, SIGTERM or a closed terminal: the show and ffmpeg are stopped at once; the
// capture then cleans up after itself as after any failure.
static void on_signal(int sig)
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

// Empty, or why a track of `frames` frames at the rate and channels of the opens so far
// cannot be written: a WAV file holds at most 4 GiB.
static std::string track_too_long(i64 frames)
{
    Track t = track(r.opens, frames * 1000 * o.den, o.num);
    if (uint64_t(t.frames) * uint64_t(t.channels) * 2 <= wav_limit)
        return "";
    char b[200];
    snprintf(b, sizeof b, "a sound track of %lld s at %d Hz, %d channel%s, is more than a WAV file holds (4 GiB)",
             (long long)(frames * o.den / o.num), t.rate, t.channels, t.channels > 1 ? "s" : "");
    return b;
}

// Reads the preload library's messages until the show's end.
static Ending follow(int fd)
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
            const uint8_t *d = in.data() + pos + sizeof m;
            if (m.type == MSG_PICTURE && m.size >= sizeof(Picture)) {
                Picture p;
                memcpy(&p, d, sizeof p);
                if (m.size == sizeof p + size_t(p.w) * p.h * 4) {
                    if (!r.presented)  // frames before the first picture are black
                        r.cur.px.assign(size_t(p.w) * p.h, 0);
                    r.cur.w = p.w;
                    r.cur.h = p.h;
                    record_until(p.frame);
                    r.cur.px.resize(size_t(p.w) * p.h);
                    memcpy(r.cur.px.data(), d + sizeof p, r.cur.px.size() * 4);
                    r.presented = true;
                    r.last_frame = p.frame;
                    r.last_picture = std::chrono::steady_clock::now();
                }
            } else if (m.type == MSG_OPEN && m.size == sizeof(AudioOpen)) {
                AudioOpen a;
                memcpy(&a, d, sizeof a);
                r.opens.emplace_back();
                r.opens.back().freq = a.freq;
                r.opens.back().format = a.format;
                r.opens.back().channels = a.channels;
                if (o.kind != SHEET && !(r.error = track_too_long(o.total)).empty()) {
                    stop_show();  // before its sound fills the memory
                    return e;
                }
            } else if ((m.type == MSG_START || m.type == MSG_STOP) && m.size == 8 && !r.opens.empty()) {
                i64 t;
                memcpy(&t, d, 8);
                Open &op = r.opens.back();
                if (m.type == MSG_START)
                    op.streams.push_back({t, -1, op.data.size()});
                else if (!op.streams.empty())
                    op.streams.back().stop = t;
            } else if (m.type == MSG_SOUND && !r.opens.empty() && o.kind != SHEET) {  // a sheet has no sound
                r.opens.back().data.insert(r.opens.back().data.end(), d, d + m.size);
            } else if (m.type == MSG_END && m.size == sizeof(End)) {
                End end;
                memcpy(&end, d, sizeof end);
                got_end = true;
                e.by_exit = end.by_exit;
                e.by_length = !end.by_exit;
                e.tick = end.tick;
            }
            pos += sizeof m + m.size;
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

// Runs ffmpeg to the end; empty when it succeeded, else why not. ffmpeg can report a
// failure (a full disk while it writes the trailer) and still exit 0: with only errors
// shown, anything it says is a failure.
static std::string run_ffmpeg(const std::vector<std::string> &args)
{
    std::vector<std::string> a = {find_on_path("ffmpeg"), "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    a.insert(a.end(), args.begin(), args.end());
    ErrorText says;
    int err = says.open();
    int st = 0;
    r.muxer = spawn(a, nullptr, nullptr, -1, err);
    says.started();
    bool ok = r.muxer > 0 && waitpid(r.muxer, &st, 0) == r.muxer && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    r.muxer = -1;
    std::string text = says.finish();
    return !text.empty() ? text : ok ? "" : "it failed";
}

// The picture is encoded; adds the sound and moves the video into place. Empty when
// that went well, else what ffmpeg said.
static std::string finish_video(const Track *sound)
{
    if (!r.to_encoder)
        return "it never started";
    bool ok = fclose(r.to_encoder) == 0;
    r.to_encoder = nullptr;
    int st = 0;
    waitpid(r.encoder, &st, 0);
    r.encoder = -1;
    std::string said = r.encoder_says.finish();
    if (!said.empty() || !ok || !WIFEXITED(st) || WEXITSTATUS(st) != 0)
        return said.empty() ? "it stopped encoding" : said;
    bool mkv = ends_with(o.out, ".mkv");
    std::vector<std::string> a = {"-i", r.video};
    if (sound) {
        std::string wav = r.tmp + "/sound.wav";
        if (!write_wav(wav, *sound))
            return "cannot write its sound in " + r.tmp + ": " + strerror(errno);
        a.insert(a.end(), {"-i", wav, "-map", "0:v", "-map", "1:a", "-c:a"});
        a.insert(a.end(), !o.lossless ? "aac" : mkv ? "flac" : "alac");
        if (!o.lossless)
            a.insert(a.end(), {"-b:a", "192k"});
    }
    a.insert(a.end(), {"-c:v", "copy", "-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1",
                       "-f", mkv ? "matroska" : "mp4", r.partial});
    return run_ffmpeg(a);
}

// The names a folder output may hold of ours: frame-NNNNNN.png, sound.wav,
// sound-K.wav, sheet.png, run.txt, stdout.txt and stderr.txt. Nothing else is touched.
static bool ours(const std::string &name)
{
    auto digits = [&](size_t from, size_t to, size_t least) {
        return to >= from + least && name.find_first_not_of("0123456789", from) >= to;
    };
    size_t n = name.size();
    return (name.rfind("frame-", 0) == 0 && n > 10 && name.compare(n - 4, 4, ".png") == 0 && digits(6, n - 4, 6)) ||
           (name.rfind("sound-", 0) == 0 && n > 10 && name.compare(n - 4, 4, ".wav") == 0 && digits(6, n - 4, 1)) ||
           name == "sound.wav" || name == "sheet.png" || name == "run.txt" || name == "stdout.txt" ||
           name == "stderr.txt";
}

// Checks that the output can be written, before the show starts. A folder's files are
// made in a hidden folder inside it and moved out once the run has succeeded, so a
// failed or interrupted run leaves whatever was there before.
static void prepare_output()
{
    std::error_code ec;
    if (o.kind == FOLDER) {
        fs::create_directories(o.out, ec);
        std::vector<std::string> found;
        for (const auto &d : fs::directory_iterator(o.out, ec))
            if (ours(d.path().filename().string()))
                found.push_back(d.path().filename().string());
        std::sort(found.begin(), found.end());
        if (!found.empty() && !o.overwrite)
            bad("the folder %s already holds %s%s of the names a capture writes: give --overwrite to replace "
                "them, or another --out",
                o.out.c_str(), found[0].c_str(),
                found.size() > 1 ? (" and " + std::to_string(found.size() - 1) + " more").c_str() : "");
        r.earlier = !found.empty();
        std::string tmpl = o.out + "/.capture-XXXXXX";
        if (!mkdtemp(&tmpl[0]))
            bad("cannot write into the folder %s", o.out.c_str());
        r.stage = tmpl;
        return;
    }
    r.partial = o.out + ".partial";
    FILE *f = fopen(r.partial.c_str(), "wb");
    if (!f || fclose(f) != 0)
        bad("cannot write %s", o.out.c_str());
    if (o.kind == VIDEO && find_on_path("ffmpeg").empty()) {
        unlink(r.partial.c_str());
        bad("a video needs ffmpeg, which is not installed here (Debian package: ffmpeg)");
    }
}

static bool write_run_txt(const std::string &path, bool complete, const Ending &e, i64 frames)
{
    std::ofstream f(path);
    f << "complete " << (complete ? "yes" : "no") << "\n";
    f << "frames " << frames << "\n";
    if (e.by_exit)
        f << "exit " << e.status << "\n";
    else if (e.signal)
        f << "exit signal-" << e.signal << "\n";
    else
        f << "exit running\n";
    f << "fps " << o.num << "/" << o.den << "\n";
    f << "sound_opens " << r.opens.size() << "\n";
    if (!complete)
        f << "error " << r.error << "\n";
    f.close();
    return bool(f);
}

// Decides whether the run went as asked, and how many frames it recorded.
static i64 judge(const Ending &e)
{
    i64 frames = o.total;
    if (r.error.empty()) {
        if (e.by_length && o.until_exit)
            r.error = "the show did not end within the length (" + std::to_string(o.total) + " frames)";
        else if (e.by_exit && !o.until_exit)
            r.error = "the show exited early, with status " + std::to_string(e.status) + ", at frame " +
                      std::to_string(e.tick / (1000 * o.den)) + " of " + std::to_string(o.total);
        else if (!r.presented && !(o.until_exit && e.by_exit))
            r.error = "the show never presented a picture";
        if (e.by_exit)
            frames = std::min(o.total, e.tick / (1000 * o.den));
    }
    if (r.error.empty() && r.presented)
        record_until(frames);
    if (!r.error.empty() || !r.presented)
        frames = std::min(frames, r.next);
    if (r.error.empty() && frames == 0 && (o.kind == VIDEO || o.kind == SHEET))
        r.error = "the show ended before its first frame: a video or a contact sheet needs one";
    progress(true);
    if (int failed = r.png.finish(); failed && r.error.empty())
        r.error = "cannot write the PNG frames into " + o.out + ": " + strerror(failed);
    return frames;
}

// The sound, the sheet or the video, once every frame is in.
static void write_outputs(i64 frames)
{
    Track sound = track(r.opens, frames * 1000 * o.den, o.num);
    if (o.kind != SHEET && !(o.kind == VIDEO && r.opens.empty()) && !(r.error = track_too_long(frames)).empty())
        return;
    bool ok = true;
    if (o.kind == FOLDER) {
        for (size_t k = 0; k < r.opens.size() && ok; k++) {
            r.written.push_back("sound-" + std::to_string(k) + ".wav");
            ok = write_wav(r.stage + "/" + r.written.back(), r.opens[k]);
        }
        if (ok) {
            r.written.push_back("sound.wav");
            ok = write_wav(r.stage + "/sound.wav", sound);
        }
        if (ok && o.want_sheet) {
            r.written.push_back("sheet.png");
            ok = write_png(r.stage + "/sheet.png", sheet(r.thumbs, o.thumb, 4));
        }
    } else if (o.kind == TRACK) {
        ok = write_wav(r.partial, sound);
    } else if (o.kind == SHEET) {
        ok = write_png(r.partial, sheet(r.thumbs, o.thumb, 4));
    } else if (std::string why = finish_video(r.opens.empty() ? nullptr : &sound); !why.empty()) {
        r.error = "ffmpeg could not make " + o.out + ": " + why;
        return;
    }
    if (!ok)
        r.error = "cannot write " + o.out + ": " + strerror(errno);
}

// A successful folder: the earlier capture's files go (only those of our names), ours
// come out of the hidden folder, run.txt last. False when a move failed.
static bool publish(const Ending &e, i64 frames)
{
    std::error_code ec;
    for (const char *name : {"stdout.txt", "stderr.txt"})  // the show's, when it wrote any
        if (fs::file_size(r.work + "/" + name, ec) > 0 && !ec) {
            if (!fs::copy_file(r.work + "/" + name, r.stage + "/" + name, ec))
                return false;
            r.written.push_back(name);
        }
    if (!write_run_txt(r.stage + "/run.txt", true, e, frames))
        return false;
    r.written.push_back("run.txt");
    std::set<std::string> mine(r.written.begin(), r.written.end());
    if (r.earlier)
        for (const auto &d : fs::directory_iterator(o.out, ec))
            if (ours(d.path().filename().string()) && !mine.count(d.path().filename().string()))
                fs::remove(d.path(), ec);
    for (const std::string &name : r.written)
        if (rename((r.stage + "/" + name).c_str(), (o.out + "/" + name).c_str()) != 0)
            return false;
    return true;
}

// A failed folder without an earlier capture in it says why in run.txt, beside the
// show's own stdout.txt and stderr.txt; an earlier capture is left as it was.
static void record_failure(const Ending &e, i64 frames)
{
    if (r.earlier)
        return;
    std::error_code ec;
    for (const char *name : {"stdout.txt", "stderr.txt"})
        if (fs::file_size(r.work + "/" + name, ec) > 0 && !ec)
            fs::copy_file(r.work + "/" + name, o.out + "/" + name, fs::copy_options::overwrite_existing, ec);
    write_run_txt(o.out + "/run.txt", false, e, frames);
}

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    self_dir = fs::canonical("/proc/self/exe").parent_path().string();
    parse_options(argc, argv);
    o.program = find_show();
    std::string preload = find_preload();
    struct sigaction sa = {};
    sa.sa_handler = on_signal;  // no SA_RESTART: a wait is cut short
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    prepare_output();

    const char *t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/capture-XXXXXX";
    if (!mkdtemp(&tmpl[0])) {
        if (!r.stage.empty())
            rmdir(r.stage.c_str());
        if (!r.partial.empty())
            unlink(r.partial.c_str());
        bad("cannot make a temporary folder in %s", t && *t ? t : "/tmp");
    }
    r.tmp = tmpl;
    r.work = r.tmp + "/show";
    mkdir(r.work.c_str(), 0700);
    if (o.kind == SHEET || o.want_sheet) {
        i64 n = std::min<i64>(o.sheet, o.total);
        for (i64 i = 0; i < n; i++)  // the middles of n equal stretches
            r.thumb_at.push_back((2 * i + 1) * o.total / (2 * n));
    }
    // the key script goes in a file: in the environment a long one would stop the show starting
    std::string events = r.tmp + "/events.txt";
    std::ofstream(events) << o.events;
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        bad("cannot make a pipe");
    int child_fd = fcntl(p[1], F_DUPFD, 10);  // without close-on-exec: the show inherits it
    std::vector<std::string> args = {o.program};
    args.insert(args.end(), o.args.begin(), o.args.end());
    r.t0 = r.last_picture = r.last_progress = std::chrono::steady_clock::now();
    std::vector<std::string> env = show_environment(child_fd, preload, events);
    r.pid = spawn(args, &env, r.work.c_str(), -1);
    close(p[1]);
    close(child_fd);
    if (r.pid < 0)
        r.error = "cannot start " + o.program;
    if (o.kind == FOLDER)
        r.png.start(int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4)));
    Ending e = r.pid > 0 ? follow(p[0]) : Ending();
    close(p[0]);

    i64 frames = judge(e);
    if (r.error.empty())
        write_outputs(frames);
    if (r.to_encoder) {  // a video that failed on the way
        fclose(r.to_encoder);
        waitpid(r.encoder, nullptr, 0);
        r.encoder_says.finish();
    }
    if (interrupted)
        r.error = std::string("interrupted by SIG") + sigabbrev_np(interrupted);

    std::string err = read_file(r.work + "/stderr.txt");
    std::error_code ec;
    if (o.kind == FOLDER) {
        if (r.error.empty() && !publish(e, frames))
            r.error = "cannot move the frames into " + o.out + ": " + strerror(errno);
        fs::remove_all(r.stage, ec);  // first: on a full disk it makes room for run.txt
        if (!r.error.empty())
            record_failure(e, frames);
    } else {
        if (r.error.empty() && rename(r.partial.c_str(), o.out.c_str()) != 0)
            r.error = "cannot write " + o.out + ": " + strerror(errno);
        unlink(r.partial.c_str());
    }
    fs::remove_all(r.tmp, ec);
    if (!r.error.empty()) {
        fprintf(stderr, "capture: %s: %s\n", o.show.c_str(), r.error.c_str());
        if (!err.empty() && !interrupted)
            fprintf(stderr, "capture: the show's stderr.txt:\n%s%s", err.c_str(), err.back() == '\n' ? "" : "\n");
        return interrupted ? 128 + interrupted : 1;
    }
    return 0;
}
