// The shared entry: where the two streams go, which files stay, and a library that
// will not start; the pacing of presents, the signals that end a show, and the
// play-through script.
#include "pace.h"
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct Probe {
    std::string scratch;  // the folder made for this run, removed with the result
    std::string dir;  // the working directory the probe ran in
    int status;       // its exit status
    std::string out, err;  // what reached the original streams
    ~Probe() { std::system(("rm -rf " + scratch).c_str()); }
};

// Runs the probe in dir (a fresh folder when empty) with the given argument, and the
// given library preloaded (in the sanitizer build it may then follow the ASan runtime).
Probe run(const std::string &arg, std::string dir = "", const std::string &preload = "")
{
    char tmpl[] = "/tmp/entry-XXXXXX";
    std::string scratch = mkdtemp(tmpl);
    if (dir.empty())
        dir = scratch;
    std::string cmd = "cd " + dir + " && " + (preload.empty() ? "" : "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + preload + " ") +
                      BUILD_DIR "/tests/entry_probe " + arg + " >" + scratch + "/o 2>" + scratch + "/e";
    int rc = std::system(cmd.c_str());
    return {scratch, dir, WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(scratch + "/o"), slurp(scratch + "/e")};
}

TEST(Entry, StreamsGoToFilesThatStayOnlyWhenWritten)
{
    struct Case { const char *arg; bool out, err; } cases[] = {
        {"none", false, false}, {"out", true, false}, {"err", false, true}, {"both", true, true},
    };
    for (const Case &c : cases) {
        Probe r = run(c.arg);
        EXPECT_EQ(r.status, 0) << c.arg;  // the show's own result is discarded
        EXPECT_EQ(r.out, "") << c.arg;
        EXPECT_EQ(r.err, "") << c.arg;
        EXPECT_EQ(exists(r.dir + "/stdout.txt"), c.out) << c.arg;
        EXPECT_EQ(exists(r.dir + "/stderr.txt"), c.err) << c.arg;
        EXPECT_EQ(slurp(r.dir + "/stdout.txt"), c.out ? "out\n" : "") << c.arg;
        EXPECT_EQ(slurp(r.dir + "/stderr.txt"), c.err ? "err\n" : "") << c.arg;
    }
}

TEST(Entry, UnwritableFolderLeavesTheStreamsWhereTheyWere)
{
    Probe r = run("both", "/proc");  // no file can be created there, not even by root
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
}

TEST(Entry, LibraryThatCannotStartIsReportedAndFails)
{
    Probe r = run("out", "", BUILD_DIR "/tests/libentry_fail_init.so");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(r.dir + "/stderr.txt"), "WinMain() error: no devices here\n");
    EXPECT_FALSE(exists(r.dir + "/stdout.txt"));  // the show never ran
}

// A show that takes `draw[i]` ns to draw frame i, on a fake clock starting at 5 s:
// the times its presents go out.
std::vector<long long> presents(const std::vector<long long> &draw)
{
    Timeline t;
    std::vector<long long> out;
    long long now = 5000000000LL;
    for (long long d : draw) {
        now = pace_slot(t, now + d);
        out.push_back(now);
    }
    return out;
}

TEST(Pace, FastFramesGoOutOnSlotsThatDoNotDrift)
{
    std::vector<long long> at = presents(std::vector<long long>(601, 1000000));  // 1 ms a frame
    ASSERT_EQ(at.size(), 601u);
    for (size_t i = 1; i < at.size(); i++) {
        long long gap = at[i] - at[i - 1];
        EXPECT_TRUE(gap == 16666666 || gap == 16666667) << i << ": " << gap;
    }
    EXPECT_EQ(at[60] - at[0], 1000000000LL);     // 60 frames a second, to the nanosecond
    EXPECT_EQ(at[600] - at[0], 10000000000LL);  // and after ten seconds still so
    EXPECT_EQ(at[0], 5001000000LL);              // the first one goes at once
}

TEST(Pace, LateFrameGoesAtOnceAndTheTimelineStartsAgainWithoutABurst)
{
    std::vector<long long> draw(40, 2000000);
    draw[10] = 100000000;  // a stall of 100 ms
    draw[20] = 16666668;   // one just past its slot
    std::vector<long long> at = presents(draw);
    EXPECT_EQ(at[10], at[9] + 100000000);  // no waiting once late
    EXPECT_EQ(at[11], at[10] + 16666666);  // then slots again, counted from there
    EXPECT_EQ(at[16], at[10] + 100000000);
    EXPECT_EQ(at[20], at[19] + 16666668);
    EXPECT_EQ(at[26], at[20] + 100000000);
    for (size_t i = 1; i < at.size(); i++)
        EXPECT_GE(at[i] - at[i - 1], 16666666) << i;  // never two presents in a hurry
}

TEST(Pace, ShowSlowerThanTheSlotsIsNeverHeldBack)
{
    struct Case { long long draw; } cases[] = {{16666667}, {16666668}, {20000000}, {250000000}};
    for (const Case &c : cases) {
        std::vector<long long> at = presents(std::vector<long long>(30, c.draw));
        for (size_t i = 1; i < at.size(); i++)
            EXPECT_EQ(at[i] - at[i - 1], c.draw) << c.draw << " at " << i;
    }
}

// Starts a show of the build in folder dir, in a process group of its own, with the
// given signal ignored (0: none) and the headless drivers unless x11_display is given;
// PRESENT_COUNT is set when count is not empty.
pid_t start(const std::string &show, const std::string &dir, int ignored = 0, const std::string &x11_display = "",
            const std::string &count = "")
{
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (int sig : {SIGINT, SIGTERM, SIGHUP})
            signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        setenv("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (x11_display.empty()) {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        } else {
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("DISPLAY", x11_display.c_str(), 1);
        }
        if (!count.empty()) {
            setenv("PRESENT_COUNT", count.c_str(), 1);
            setenv("LD_PRELOAD", BUILD_DIR "/tests/libpresent_count.so", 1);
        }
        std::string path = BUILD_DIR "/" + show;
        execl(path.c_str(), path.c_str(), (char *)nullptr);
        _exit(127);
    }
    return pid;
}

// Waits up to `seconds` for pid to end: its wait status; -1 when it had to be killed
// (with its process group) after that.
int finish(pid_t pid, double seconds)
{
    for (int i = 0; i < seconds * 100; i++) {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return st;
        usleep(10000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

bool died_of(int status, int sig) { return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig; }

std::string fresh_dir()
{
    char tmpl[] = "/tmp/entry-XXXXXX";
    return mkdtemp(tmpl);
}

TEST(Signals, EndTheShowAsItsOwnEndingDoesThenKillIt)
{
    struct Case {
        const char *show;
        int sig;
        const char *out;  // what stdout.txt holds afterwards; null when it is removed
    } cases[] = {
        {"lunvik", SIGTERM, "lunvik: red figures and black cubes over yellow, with a drawbar organ\nthanks for watching\n"},
        {"lunvik", SIGINT, "lunvik: red figures and black cubes over yellow, with a drawbar organ\nthanks for watching\n"},
        {"pellam", SIGINT, nullptr},   // Escape ends only a stage: the next look at the events ends it
        {"tolvane", SIGHUP, nullptr},  // ends on the close request, before Escape would step a phase
        {"vistel", SIGTERM, nullptr},  // not paced: the same ending
    };
    std::vector<std::string> dirs;
    std::vector<pid_t> pids;
    for (const Case &c : cases) {
        dirs.push_back(fresh_dir());
        pids.push_back(start(c.show, dirs.back()));
    }
    sleep(2);  // into the frame loop, all running together
    for (size_t i = 0; i < pids.size(); i++)
        kill(pids[i], cases[i].sig);
    for (size_t i = 0; i < pids.size(); i++) {
        const Case &c = cases[i];
        int st = finish(pids[i], 30);
        EXPECT_TRUE(died_of(st, c.sig)) << c.show << " " << c.sig << ": " << st;
        EXPECT_FALSE(exists(dirs[i] + "/stderr.txt")) << c.show << " wrote: " << slurp(dirs[i] + "/stderr.txt");
        EXPECT_EQ(exists(dirs[i] + "/stdout.txt"), c.out != nullptr) << c.show;
        if (c.out) {
            EXPECT_EQ(slurp(dirs[i] + "/stdout.txt"), c.out) << c.sig;
        }
        std::system(("rm -rf " + dirs[i]).c_str());
    }
}

TEST(Signals, OneTheCallerIgnoresStaysIgnored)
{
    std::string dir = fresh_dir();
    pid_t pid = start("vistel", dir, SIGHUP);  // as under nohup
    sleep(1);
    kill(pid, SIGHUP);
    sleep(1);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);  // still playing
    kill(pid, SIGTERM);
    int st = finish(pid, 30);
    EXPECT_TRUE(died_of(st, SIGTERM)) << st;
    std::system(("rm -rf " + dir).c_str());
}

// An X11 server of its own, with no vertical blank to wait for.
struct Xvfb {
    pid_t pid = -1;
    std::string display;  // ":N", empty when it did not start
    Xvfb()
    {
        int p[2];
        if (pipe(p) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(p[0]);
            std::string fd = std::to_string(p[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   (char *)nullptr);
            _exit(127);
        }
        close(p[1]);
        char c;
        std::string n;
        while (read(p[0], &c, 1) == 1 && c != '\n')
            n += c;
        close(p[0]);
        if (!n.empty())
            display = ":" + n;
    }
    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(Presents, FrameCountedShowPresentsAtMost60ASecondWithoutAVerticalBlank)
{
    Xvfb x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    std::string dir = fresh_dir();
    pid_t pid = start("lunvik", dir, 0, x.display, dir + "/count");
    sleep(4);
    kill(pid, SIGTERM);
    int st = finish(pid, 30);
    EXPECT_TRUE(died_of(st, SIGTERM)) << st;
    std::string c = slurp(dir + "/count");
    std::vector<int64_t> n(c.size() / 8);
    memcpy(n.data(), c.data(), n.size() * 8);
    ASSERT_GE(n.size(), 2u);
    // the rate over what follows the first second, when the start-up has settled
    std::vector<int64_t> t;
    for (int64_t i = 1; i <= n[0] && i < int64_t(n.size()); i++)
        if (n[i] >= n[1] + 1000000000)
            t.push_back(n[i]);
    ASSERT_GE(t.size(), 20u) << "too few presents to judge: " << n[0];
    double rate = double(t.size() - 1) / (double(t.back() - t.front()) / 1e9);
    EXPECT_LE(rate, 70) << n[0] << " presents";
    std::system(("rm -rf " + dir).c_str());
}

TEST(Presents, UnderTheRecordersVirtualClockNothingWaitsOnTheRealOne)
{
    std::string dir = fresh_dir();
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " BUILD_DIR "/capture hallek --seconds 20 --quiet --out " + dir + "/out.png";
    int rc = std::system(cmd.c_str());
    clock_gettime(CLOCK_MONOTONIC, &b);
    EXPECT_EQ(rc, 0);
    EXPECT_LT(double(b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) / 1e9, 20);  // 1200 frames, at 60 a second 20 s
    std::system(("rm -rf " + dir).c_str());
}

// A tree of the play-through script with stand-ins for the build: the shows named, in
// order, each a shell script or a link to a real show of the build.
struct PlayTree {
    std::string root = fresh_dir();
    PlayTree(const std::vector<std::pair<std::string, std::string>> &shows)
    {
        std::system(("mkdir -p " + root + "/scripts " + root + "/build && cp " SOURCE_DIR "/scripts/play.sh " + root +
                     "/scripts/")
                        .c_str());
        for (const char *stub : {"deps.sh", "build.sh"})
            write(root + "/scripts/" + stub, "#!/bin/sh\n");
        std::string list;
        for (const auto &s : shows) {
            list += s.first + "\n";
            if (s.second.empty())
                symlink((BUILD_DIR "/" + s.first).c_str(), (root + "/build/" + s.first).c_str());
            else
                write(root + "/build/" + s.first, "#!/bin/sh\n" + s.second);
        }
        write(root + "/build/shows.txt", list);
    }
    ~PlayTree() { std::system(("rm -rf " + root).c_str()); }
    static void write(const std::string &path, const std::string &text)
    {
        std::ofstream(path) << text;
        chmod(path.c_str(), 0755);
    }
};

TEST(Play, NamesAShowThatCannotStartAndPlaysOn)
{
    PlayTree tree({
        {"nosound", "for i in 1 2 3 4 5 6 7 8; do echo 'ALSA lib: cannot find card' >&2; done 2>>stderr.txt; exit 2\n"},
        {"nodisplay", "echo 'nodisplay: cannot set the 640x480 display mode: none here' >stderr.txt; exit 3\n"},
        {"nolib", "echo 'WinMain() error: no devices here' >stderr.txt; exit 1\n"},
        {"credit", "printf 'two lines\\nof credit\\n' >stdout.txt\n"},
        {"last", "touch ../../../played\n"},
    });
    int rc = std::system(("bash " + tree.root + "/scripts/play.sh >" + tree.root + "/o 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;  // not every show played
    EXPECT_EQ(slurp(tree.root + "/o"),
              "playing nosound\n"
              "nosound did not play: no audio device (exit status 2)\n"
              "playing nodisplay\n"
              "nodisplay did not play: cannot set the 640x480 display mode: none here (exit status 3)\n"
              "playing nolib\n"
              "nolib did not play: WinMain() error: no devices here (exit status 1)\n"
              "playing credit\n"
              "two lines\n"
              "of credit\n"
              "playing last\n");
    EXPECT_TRUE(exists(tree.root + "/played"));
    EXPECT_EQ(slurp(tree.root + "/build/play/credit/stdout.txt"), "two lines\nof credit\n");  // kept in its own folder

    PlayTree fine({{"one", "exit 0\n"}, {"two", "exit 0\n"}});
    rc = std::system(("bash " + fine.root + "/scripts/play.sh >/dev/null 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << rc;
}

TEST(Play, CtrlCEndsTheShowShowsWhatItPrintedAndStopsThePlayThrough)
{
    PlayTree tree({{"lunvik", ""}, {"after", "touch ../../../played\n"}});
    std::string out = tree.root + "/o";
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);  // a terminal's foreground group: the script and the show it runs
        signal(SIGINT, SIG_DFL);
        freopen(out.c_str(), "w", stdout);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string script = tree.root + "/scripts/play.sh";
        execlp("bash", "bash", script.c_str(), (char *)nullptr);
        _exit(127);
    }
    sleep(3);
    kill(-pid, SIGINT);
    int st = finish(pid, 30);
    EXPECT_TRUE(died_of(st, SIGINT)) << st;
    EXPECT_EQ(slurp(out),
              "playing lunvik\n"
              "lunvik: red figures and black cubes over yellow, with a drawbar organ\n"
              "thanks for watching\n");
    EXPECT_FALSE(exists(tree.root + "/played"));
}

}  // namespace
