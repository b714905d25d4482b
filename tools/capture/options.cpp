// capture options: the command line of a capture, checked and resolved before the show
// starts, and where the show and the preload library are found.
#include "capture.h"
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <sstream>

// Filled by parse_options and read all through the capture. The checks there set bounds that later
// arithmetic leans on, such as the limits on num and den that keep ticks within 64 bits.
Options o;
// The folder this command lies in. find_show and find_preload build their paths on it, so it must
// be set before either is called.
std::string self_dir;

// Printed on standard output for --help, on standard error for a missing show, and after the
// message for an unknown option. The defaults named here are plain text: changing one in the code
// means changing it here too.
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
    "  --window         show the window too, on the display (the recording stays the same)\n"
    "  --overwrite      remove an earlier capture's files in the --out folder that this one\n"
    "                   does not write, once it has succeeded\n"
    "  --quiet          no progress on standard error\n";


// Reports a mistake in the command line or the set-up and ends the process with status 2. Callers
// count on it not returning: resolve_keys would go on with an unset tick, and find_preload has no
// value to return after it.
void bad(const char *fmt, ...)
{
    va_list a;
    va_start(a, fmt);
    fputs("capture: ", stderr);
    vfprintf(stderr, fmt, a);
    fputs("\n", stderr);
    va_end(a);
    exit(2);
}

// Reads plain decimal digits only, so a sign, a space or an empty string is refused. With at most
// 15 digits stoll cannot throw, and callers can add 1 or multiply by 1000 without overflow. *v is
// left alone on failure.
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
        // The digits on both sides of the point are joined and divided by a power of ten: "29.97"
        // gives 2997 over 100, "2.5" gives 25 over 10, reduced below to 5/2. An empty side is
        // accepted as long as the other has digits, so ".5" is 1/2.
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
    // Zero passes parse_int, so it is refused here, before it can become a divisor. Callers may
    // then take any accepted fraction as positive.
    if (*p <= 0 || *q <= 0)
        return false;
    i64 g = std::gcd(*p, *q);
    *p /= g;
    *q /= g;
    return true;
}

// The items of a list separated by commas, an empty one (a comma too many) among them.
static std::vector<std::string> items_of(const std::string &s)
{
    std::vector<std::string> v;
    size_t a = 0;
    // Each turn takes the text up to the next comma and goes on just after it. "a,,b" gives "a",
    // "" and "b", and an empty string gives one empty item, which is why resolve_keys does not
    // call this for an empty script.
    for (size_t c; (c = s.find(',', a)) != std::string::npos; a = c + 1)
        v.push_back(s.substr(a, c - a));
    v.push_back(s.substr(a));
    return v;
}

// Adds the ranges of one --frames option to o.frames, then sorts and merges the whole list, so a
// repeated option adds to the earlier ones. Afterwards the ranges are in order, apart and not even
// touching, which wanted and the length check in parse_options rely on.
static void parse_frames(const std::string &s)
{
    for (const std::string &item : items_of(s)) {
        if (item.empty())
            bad("bad --frames '%s': an empty item (a comma too many)", s.c_str());
        size_t dash = item.find('-');
        i64 a, b;
        // A single number becomes a range of one frame, with b set to a. "5-" and "-5" fail
        // because parse_int refuses the empty half.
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
    // Overlapping and adjacent ranges become one: "5-9,10,3" is sorted to 3-3, 5-9, 10-10 and ends
    // as 3-3, 5-10. The max keeps the longer end when a range lies within the one before it.
    for (const auto &f : o.frames)
        if (!merged.empty() && f.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, f.second);
        else
            merged.push_back(f);
    o.frames = merged;
}

// Frame k is one of those --frames asks for (all when it is not given).
bool wanted(i64 k)
{
    // Finds the first range that starts after k; only the one before it can hold k. With 0, 100
    // and 200-210, k = 205 falls to 200-210 and is wanted, while k = 150 falls to 100-100 and is
    // not. INT64_MAX makes a range that starts at k itself count as before.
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
    // Needs more than one character, so "#" alone is still the character. "5" is the character,
    // symbol 53, whereas "#5" is symbol 5. A comma has to be written #44, since the script is
    // split at commas before this is called.
    if (k.size() > 1 && k[0] == '#' && parse_int(k.substr(1), &v) && v > 0 && v < 512)
        return int(v);
    // Capitals are lowered: "A" and "a" both give 97.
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
    for (const std::string &item : script.empty() ? std::vector<std::string>() : items_of(script)) {
        if (item.empty())
            bad("bad --keys '%s': an empty item (a comma too many)", script.c_str());
        // The last @ separates key and time, so the @ key itself can be scripted: "@@f10" is the
        // key "@" at frame 10.
        size_t at = item.rfind('@');
        if (at == std::string::npos || at == 0)
            bad("bad --keys item '%s' (write WHAT@fN or WHAT@Nms)", item.c_str());
        std::string what = item.substr(0, at), when = item.substr(at + 1);
        i64 n, count = 1;
        // A tick is 1/num ms, which makes both frame times and milliseconds whole numbers: frame n
        // starts at n * 1000 * den ticks and n ms is n * num ticks. At 60 fps f120 and 2000ms are
        // both tick 120000. With den up to a million and num up to ten million, the largest
        // product either way is 10^18.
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
            // Plain "motion" keeps the count of 1; anything longer must go on with * and a number,
            // so "motions" is refused. A burst stays one entry, with its count as the value.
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
    // Stable, so that items given for the same tick are delivered in the order they were typed.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) { return a.tick < b.tick; });
    std::string r;
    for (const Item &it : items)
        r += std::to_string(it.tick) + ":" + it.kind + ":" + std::to_string(it.value) + ";";
    return r;
}

// Ignores case in s but not in e, which must be given in lower case: "CLIP.MP4" ends with ".mp4".
bool ends_with(const std::string &s, const char *e)
{
    size_t n = strlen(e);
    if (s.size() < n)
        return false;
    std::string t = s.substr(s.size() - n);
    std::transform(t.begin(), t.end(), t.begin(), ::tolower);
    return t == e;
}

// Fills o from the command line in two steps: the loop checks each option by itself, and what
// depends on several options, such as the key ticks, the output kind and the length, is settled
// after it, so options may come in any order.
void parse_options(int argc, char **argv)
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
        // Everything after it goes to the show unread, even words that look like options of this
        // tool.
        if (a == "--") {
            o.args.assign(argv + i + 1, argv + argc);
            break;
        }
        // Takes the next argument and moves i past it, so the loop does not read it as an option.
        // It is taken whatever it looks like, even with a leading dash.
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
            // parse_fraction also takes "5/2", a form meant for rates only, so a slash is refused
            // here.
            if (!parse_fraction(s, &o.sec_p, &o.sec_q) || s.find('/') != std::string::npos)
                bad("bad --seconds '%s' (a number of seconds above 0, e.g. 20 or 2.5)", s.c_str());
        } else if (a == "--frames") {
            parse_frames(value());
        } else if (a == "--fps") {
            std::string s = value();
            // The limits apply to the reduced fraction; resolve_keys and the frame count below
            // depend on them to stay in range.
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
    // The ending alone decides the kind, in any case of letters; a name with no known ending is a
    // folder.
    o.kind = ends_with(o.out, ".mp4") || ends_with(o.out, ".mkv") ? VIDEO
             : ends_with(o.out, ".wav")                           ? TRACK
             : ends_with(o.out, ".png")                           ? SHEET
                                                                  : FOLDER;
    if (o.window) {  // the user asked to watch: a run that shows nothing is refused
        const char *driver = getenv("SDL_VIDEODRIVER");
        if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy")))
            bad("--window shows nothing with SDL_VIDEODRIVER=%s: unset it to watch the show", driver);
        if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
            bad("--window needs a display, and there is none here (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    }
    if (o.lossless && o.kind != VIDEO)
        bad("--lossless is for a .mp4 or .mkv output");
    if (!o.frames.empty() && o.kind != FOLDER)
        bad("--frames chooses PNG frames of a folder output");
    // A negative sec_p means that --seconds was not given, as parse_fraction lets no such value
    // through. The default length applies only without --frames too.
    if (o.sec_p < 0 && o.frames.empty())
        o.sec_p = 10;
    // frames in the recording: seconds * fps, rounded down; or up to the last listed frame
    o.total = o.sec_p < 0 ? o.frames.back().second + 1
                          : i64(__int128(o.sec_p) * o.num / (__int128(o.sec_q) * o.den));
    if (o.total < 1)
        bad("the length holds no frame at %lld/%lld fps", (long long)o.num, (long long)o.den);
    if (o.total > 100000000)
        bad("the length is too long: %lld frames, of at most 100000000", (long long)o.total);
    // Can only fail when --seconds was given as well, since otherwise the total was made from the
    // last listed frame.
    if (!o.frames.empty() && o.frames.back().second >= o.total)
        bad("frame %lld is beyond the length (%lld frames)", (long long)o.frames.back().second, (long long)o.total);
}

// The path of the show's program: a path as given, or a show of the pack beside this
// command (a bare name runs nothing else that lies there, such as this tool itself).
std::string find_show()
{
    std::string p = o.show;
    if (o.show.find('/') == std::string::npos) {
        std::istringstream pack(SHOWS);
        std::string name;
        // Stops at the matching name or at the end of the list; the comparison after it tells
        // which.
        while (pack >> name && name != o.show)
            ;
        if (name != o.show)
            bad("unknown show '%s': the pack's shows are %s (a program of your own needs a path, e.g. ./%s)",
                o.show.c_str(), SHOWS, o.show.c_str());
        p = self_dir + "/" + o.show;
    }
    struct stat st;
    // stat follows links, so a link to a program is accepted; a folder is not, though it may carry
    // the execute bit.
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(p.c_str(), X_OK) != 0)
        bad("cannot find the show '%s': no program %s", o.show.c_str(), p.c_str());
    // Made absolute so that the path does not depend on the working folder it is later used from.
    return fs::absolute(p).string();
}

#ifndef CAPTURE_LIBDIR
// Must be a string literal, because it is joined to its neighbours at compile time, and it is
// taken relative to self_dir.
#define CAPTURE_LIBDIR "../lib/shows"  // from the installed bin folder to the pack's libraries
#endif

// The preload library: beside this command in the build tree, or in the pack's library
// folder when installed.
std::string find_preload()
{
    const char *name = "libcapture_preload.so";
    std::string here = self_dir + "/" + name, installed = self_dir + "/" CAPTURE_LIBDIR "/" + name;
    // The build tree comes first, so a freshly built library is preferred over an installed one
    // when both can be read.
    for (const std::string &p : {here, installed})
        if (access(p.c_str(), R_OK) == 0)
            return p;
    bad("cannot find the preload library %s: looked in %s and %s", name, self_dir.c_str(),
        (self_dir + "/" CAPTURE_LIBDIR).c_str());
}

