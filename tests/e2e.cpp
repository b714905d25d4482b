// e2e: runs the capture command for a test and reads back what it wrote.
#include "e2e.h"
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

// Gives each run of a show a temporary folder of its own, then rebuilds the results from the files
// left in it. capture() forks the recorder, drains its standard error, reaps it and parses
// run.txt, while alone() goes through a shell. text() loads a file whole and feeds the run summary
// and the WAV parser; frame() opens its PNG through libpng. The expect_ helpers use non-fatal
// checks, so they return their runs even after a mismatch.
static std::mutex folders_lock;
static std::vector<std::string> folders;  // made by capture(), removed at exit

static void remove_folders()
{
    if (getenv("E2E_KEEP"))
        return;
    // With an error code, a folder that can't be removed raises no filesystem exception during
    // exit, and the loop goes on to the next.
    std::error_code ec;
    for (const std::string &d : folders)
        std::filesystem::remove_all(d, ec);
}

static std::string fresh_folder()
{
    const char *t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/e2e-XXXXXX";
    // mkdtemp() writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> b(tmpl.begin(), tmpl.end());
    b.push_back(0);
    if (!mkdtemp(b.data()))
        return "";
    std::lock_guard<std::mutex> l(folders_lock);
    // Tested before the push, so the handler is registered once, with the first folder.
    if (folders.empty())
        atexit(remove_folders);
    folders.push_back(b.data());
    return b.data();
}

std::string text(const Run &r, const std::string &name)
{
    std::ifstream f(r.dir + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

Run alone(const std::string &show, const std::string &env)
{
    Run r;
    r.dir = fresh_folder();
    std::string cmd = "cd " + r.dir + " && env ASAN_OPTIONS=detect_leaks=0 " + env +
                      " timeout -s KILL 60 " BUILD_DIR "/" + show;
    int st = std::system(cmd.c_str());
    r.status = st == -1 ? -1 : 0;
    r.exit_status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

Run capture(const std::string &show, const std::vector<std::string> &args)
{
    Run r;
    r.dir = fresh_folder();
    std::vector<std::string> a = {BUILD_DIR "/capture", show, "--out", r.dir, "--quiet"};
    a.insert(a.end(), args.begin(), args.end());
    // These pointers reach into the strings of a, which must not change before execv().
    std::vector<char *> argv;
    for (std::string &s : a)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    int err[2];
    if (r.dir.empty() || pipe(err) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent's copy of the write end has to go, or the read loop would never see end of file.
    close(err[1]);
    char b[4096];
    ssize_t n;
    // Drained before waitpid(): a child blocked on a full pipe could not exit, and both processes
    // would wait forever.
    while ((n = read(err[0], b, sizeof b)) > 0)
        r.log.append(b, size_t(n));
    close(err[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    // Signals map as in a shell: a kill by signal 9 gives 137. A failed execv() shows up as 127.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::istringstream run(text(r, "run.txt"));
    std::string key, value;
    while (run >> key >> value) {
        if (key == "frames")
            r.frames = std::atoi(value.c_str());
        else if (key == "exit" && isdigit(uint8_t(value[0])))  // not "running" nor "signal-N"
            r.exit_status = std::atoi(value.c_str());
        // Drops the rest of the line, so extra words are not taken for the next key.
        std::getline(run, value);
    }
    return r;
}

std::vector<uint32_t> frame(const Run &r, int n, int *w, int *h)
{
    char name[32];
    snprintf(name, sizeof name, "/frame-%06d.png", n);
    png_image im;
    memset(&im, 0, sizeof im);
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, (r.dir + name).c_str()))
        return {};
    // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on it: 2x2 pixels at 3 bytes
    // each need 12.
    im.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(im));
    if (!png_image_finish_read(&im, nullptr, rgb.data(), 0, nullptr))
        return {};
    std::vector<uint32_t> px(size_t(im.width) * im.height);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    if (w)
        *w = int(im.width);
    if (h)
        *h = int(im.height);
    return px;
}

static unsigned le(const std::string &s, size_t at, int bytes)
{
    // Goes from the last byte down: 44 AC 00 00 becomes 0x0000AC44, or 44100. The caller keeps at
    // + bytes within s.
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

static Wav read_wav(const std::string &s)
{
    Wav w;
    size_t at = 12;
    while (s.size() >= 44 && at + 8 <= s.size()) {
        std::string id = s.substr(at, 4);
        size_t size = le(s, at + 4, 4);
        if (id == "fmt ") {
            // Offsets count from the chunk's start, past its 8-byte header and the 2-byte format
            // tag. This chunk must precede the data, whose decoding depends on bits.
            w.channels = int(le(s, at + 10, 2));
            w.rate = int(le(s, at + 12, 4));
            w.bits = int(le(s, at + 22, 2));
        } else if (id == "data") {
            // A size larger than the file is cut to the bytes present; the loop condition keeps
            // the subtraction from wrapping.
            size = std::min(size, s.size() - at - 8);
            for (size_t i = 0; w.bits == 16 && i + 1 < size; i += 2)
                w.samples.push_back(int16_t(le(s, at + 8 + i, 2)));
            // 8-bit samples are unsigned around 128: 0 becomes -32768 and 255 becomes 32512.
            for (size_t i = 0; w.bits == 8 && i < size; i++)
                w.samples.push_back(int16_t((uint8_t(s[at + 8 + i]) - 128) * 256));
            break;
        }
        // Chunks are padded to even length: a size of 5 advances 14 bytes.
        at += 8 + size + (size & 1);
    }
    return w;
}

Wav sound(const Run &r, int open)
{
    return read_wav(text(r, "sound-" + std::to_string(open) + ".wav"));
}

Wav track(const Run &r)
{
    return read_wav(text(r, "sound.wav"));
}

std::vector<Run> expect_ends(const std::string &show, const std::vector<std::string> &args,
                             const std::vector<EndCase> &cases)
{
    std::vector<Run> runs;
    for (const EndCase &c : cases) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--until-exit", "--keys", c.keys});
        Run r = capture(show, a);
        EXPECT_EQ(r.status, 0) << "keys " << c.keys << ": " << r.log;
        EXPECT_EQ(r.exit_status, 0) << "keys " << c.keys;
        EXPECT_EQ(r.frames, c.frames) << "keys " << c.keys;
        runs.push_back(r);
    }
    return runs;
}

Run expect_runs_on(const std::string &show, const std::vector<std::string> &args, int frames)
{
    std::string with;  // the arguments, to name the case
    for (const std::string &a : args)
        with += " " + a;
    Run r = capture(show, args);
    EXPECT_EQ(r.status, 0) << "with" << with << ": " << r.log;
    EXPECT_EQ(r.exit_status, -1) << "still running when the recording ends, with" << with;
    EXPECT_EQ(r.frames, frames) << "with" << with;
    return r;
}

std::vector<Run> expect_start_failures(const std::string &show, const std::vector<StartCase> &cases)
{
    std::vector<Run> runs;
    for (const StartCase &c : cases) {
        Run r = alone(show, c.env);
        std::string err = text(r, "stderr.txt");
        EXPECT_EQ(r.exit_status, c.status) << c.env;
        if (*c.says) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(err.rfind(c.says, 0), 0u) << c.env << ": " << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.env << ": " << err;
        } else {
            EXPECT_EQ(err, "") << c.env;
        }
        runs.push_back(r);
    }
    return runs;
}
