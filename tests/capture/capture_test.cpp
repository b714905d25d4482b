// capture_test: the capture tool's rules, checked on its probe show and on hallek: the
// clock, vertical blanks and repeated frames, sound buffers, the key script, time(),
// determinism, the video, sheet and track outputs, and the errors.
#include "e2e.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// not a show of the pack, so it is named by its path
static const std::string probe = BUILD_DIR "/capture_probe";

// The probe's stdout.txt lines that start with `word`.
static std::vector<std::string> lines(const Run &r, const std::string &word)
{
    std::vector<std::string> out;
    std::istringstream in(text(r, "stdout.txt"));
    for (std::string l; std::getline(in, l);)
        if (l.rfind(word, 0) == 0)
            out.push_back(l);
    return out;
}

// The probe fills picture n with the colour n + 1 (its bottom-left pixel marks OpenGL's).
static uint32_t picture(const Run &r, int k)
{
    std::vector<uint32_t> f = frame(r, k);
    return f.empty() ? ~0u : f[0];
}

static std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A scratch folder of one test, removed with it.
struct Scratch {
    std::string dir;
    Scratch()
    {
        char d[] = "/tmp/capture-test-XXXXXX";
        dir = mkdtemp(d);
    }
    ~Scratch() { fs::remove_all(dir); }
};

// Runs the capture command with a raw argument string; its status and standard error.
static int command(const Scratch &s, const std::string &args, std::string *log = nullptr)
{
    std::string err = s.dir + "/log.txt";
    int st = std::system((std::string(BUILD_DIR "/capture ") + args + " 2>" + err).c_str());
    if (log)
        *log = slurp(err);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct BlankCase {
    const char *what;
    std::vector<std::string> args;
    std::vector<uint32_t> pictures;  // frames 0.. in order
    std::vector<std::string> presents;
};

// Presents wait for the next blank; each frame shows the last picture presented in it,
// or repeats the one before.
TEST(Capture, VerticalBlanks)
{
    const BlankCase cases[] = {
        {"no delay: one present per frame", {"--frames", "0-9"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {"present 0 at 0", "present 1 at 16", "present 2 at 33", "present 3 at 50", "present 4 at 66",
          "present 5 at 83", "present 6 at 100", "present 7 at 116", "present 8 at 133", "present 9 at 150"}},
        {"OpenGL, no delay", {"--frames", "0-9", "--", "gl"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {"present 0 at 0", "present 1 at 16", "present 2 at 33", "present 3 at 50", "present 4 at 66",
          "present 5 at 83", "present 6 at 100", "present 7 at 116", "present 8 at 133", "present 9 at 150"}},
        {"30 ms pacing: pictures held for two frames", {"--frames", "0-9", "--", "delay=30"},
         {1, 1, 2, 2, 3, 3, 4, 4, 5, 5},
         {"present 0 at 0", "present 1 at 46", "present 2 at 80", "present 3 at 113", "present 4 at 146"}},
        {"1 ms after each present: still one per frame", {"--frames", "0-5", "--", "gl", "delay=1"},
         {1, 2, 3, 4, 5, 6},
         {"present 0 at 0", "present 1 at 17", "present 2 at 34", "present 3 at 51", "present 4 at 67",
          "present 5 at 84"}},
        {"50 fps", {"--frames", "0-3", "--fps", "50"},
         {1, 2, 3, 4},
         {"present 0 at 0", "present 1 at 20", "present 2 at 40", "present 3 at 60"}},
    };
    for (const BlankCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto r = capture(probe, c.args);
        ASSERT_EQ(r.status, 0) << r.log;
        ASSERT_EQ(r.frames, int(c.pictures.size()));
        for (size_t k = 0; k < c.pictures.size(); k++)
            EXPECT_EQ(picture(r, int(k)), c.pictures[k]) << "frame " << k;
        std::vector<std::string> p = lines(r, "present");
        p.resize(std::min(p.size(), c.presents.size()));
        EXPECT_EQ(p, c.presents);
    }
}

TEST(Capture, OpenGLReadTheRightWayUp)
{
    auto r = capture(probe, {"--frames", "4", "--", "gl"});
    ASSERT_EQ(r.status, 0) << r.log;
    int w = 0, h = 0;
    std::vector<uint32_t> f = frame(r, 4, &w, &h);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    EXPECT_EQ(f[0], 5u);
    EXPECT_EQ(f[size_t(h - 1) * w], 0xFFFFFFu);  // OpenGL's first row is the bottom one
    EXPECT_EQ(f[size_t(h - 1) * w + 1], 5u);
    // the show's own pixel-store settings are as it left them after every swap
    std::vector<std::string> pack = lines(r, "pack");
    ASSERT_EQ(pack.size(), 4u);  // the fifth swap ends the recording
    for (const std::string &p : pack)
        EXPECT_EQ(p, "pack 1 5");
}

// Pictures come through shared slots; one bigger than a slot (4096 x 2048) comes through
// the pipe instead, and both record the same.
TEST(Capture, PicturesOfEverySize)
{
    for (const char *size : {"size=4096x2048", "size=4097x2048"}) {
        SCOPED_TRACE(size);
        auto r = capture(probe, {"--frames", "0-2", "--", size});
        ASSERT_EQ(r.status, 0) << r.log;
        int w = 0, h = 0;
        std::vector<uint32_t> f = frame(r, 2, &w, &h);
        EXPECT_EQ(w, std::string(size) == "size=4096x2048" ? 4096 : 4097);
        EXPECT_EQ(h, 2048);
        EXPECT_EQ(std::count(f.begin(), f.end(), 3u), long(w) * h);
        EXPECT_EQ(picture(r, 0), 1u);
    }
    // a picture of another size: the frames before it keep the size of theirs
    auto r = capture(probe, {"--frames", "3-5", "--", "resize=5:32x24"});
    ASSERT_EQ(r.status, 0) << r.log;
    for (int k : {3, 4, 5}) {
        int w = 0, h = 0;
        std::vector<uint32_t> f = frame(r, k, &w, &h);
        EXPECT_EQ(w, k < 5 ? 64 : 32) << k;
        EXPECT_EQ(f.size(), k < 5 ? 64u * 48 : 32u * 24) << k;
        EXPECT_EQ(std::count(f.begin(), f.end(), uint32_t(k + 1)), long(f.size())) << k;
    }
}

struct LengthCase {
    std::vector<std::string> args;
    int frames;
    std::string last_present;
};

// Exactly floor(seconds * fps) frames, the first one included; fractional rates keep
// their blanks exact.
TEST(Capture, Length)
{
    const LengthCase cases[] = {
        {{"--seconds", "2.5", "--frames", "0,149"}, 150, "present 149 at 2483"},
        {{"--frames", "0,7"}, 8, "present 7 at 116"},
        {{"--seconds", "10", "--fps", "30000/1001", "--frames", "298"}, 299, "present 298 at 9943"},
        {{"--seconds", "10", "--fps", "29.97", "--frames", "298"}, 299, "present 298 at 9943"},
        {{"--seconds", "10", "--fps", "30", "--frames", "299"}, 300, "present 299 at 9966"},
    };
    for (const LengthCase &c : cases) {
        SCOPED_TRACE(c.args[1]);
        auto r = capture(probe, c.args);
        ASSERT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(r.frames, c.frames);
        EXPECT_EQ(r.exit_status, -1);  // still running when the recording ended
        EXPECT_EQ(lines(r, "present").back(), c.last_present);
        EXPECT_FALSE(frame(r, c.frames - 1).empty());
        EXPECT_TRUE(frame(r, c.frames).empty());
        EXPECT_TRUE(frame(r, 1).empty());  // only the listed frames are written
    }
}

// Two buffers when playback starts, then buffer k + 1 when buffer k starts playing;
// each is the callback's own bytes, and the track is exactly as long as the picture.
TEST(Capture, SoundBuffers)
{
    auto r = capture(probe, {"--seconds", "1", "--frames", "0", "--", "audio=22050:1:1024"});
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<std::string> cb = lines(r, "cb");
    ASSERT_EQ(cb.size(), 23u);  // floor(1000 ms * 22050 / 1024 / 1000) + 2
    EXPECT_EQ(cb[0], "cb 0 at 0");
    EXPECT_EQ(cb[1], "cb 1 at 0");
    for (int k = 2; k < 23; k++) {
        // buffer k - 1 starts at (k - 1) * 1024 / 22050 s: the first blank at or after it
        int blank = int(std::ceil((k - 1) * 1024 * 60 / 22050.0));
        EXPECT_EQ(cb[size_t(k)], "cb " + std::to_string(k) + " at " + std::to_string(blank * 1000 / 60));
    }
    Wav s = sound(r);
    EXPECT_EQ(s.rate, 22050);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.bits, 16);
    ASSERT_EQ(s.samples.size(), 23u * 1024);
    for (size_t i = 0; i < s.samples.size(); i++)
        ASSERT_EQ(s.samples[i], int16_t(i)) << i;
    Wav t = track(r);
    EXPECT_EQ(t.rate, 22050);
    ASSERT_EQ(t.samples.size(), 22050u);
    EXPECT_TRUE(std::equal(t.samples.begin(), t.samples.end(), s.samples.begin()));

    auto st = capture(probe, {"--seconds", "0.5", "--frames", "0", "--", "audio=44100:2:512"});
    ASSERT_EQ(st.status, 0) << st.log;
    Wav s2 = sound(st);
    EXPECT_EQ(s2.channels, 2);
    ASSERT_EQ(s2.samples.size(), 45u * 512 * 2);  // floor(500 * 44100 / 512000) + 2 buffers
    EXPECT_EQ(s2.samples[2 * 700], 700);
    EXPECT_EQ(s2.samples[2 * 700 + 1], 1700);
    EXPECT_EQ(track(st).samples.size(), 22050u * 2);
    EXPECT_TRUE(sound(st, 1).samples.empty());

    // a delay running past the end asks for no buffer beyond the length
    auto late = capture(probe, {"--seconds", "1", "--frames", "0", "--", "audio=22050:1:1024", "delay=1500"});
    ASSERT_EQ(late.status, 0) << late.log;
    EXPECT_EQ(lines(late, "cb").size(), 23u);
    EXPECT_EQ(sound(late).samples.size(), 23u * 1024);
    EXPECT_EQ(track(late).samples, std::vector<int16_t>(s.samples.begin(), s.samples.begin() + 22050));

    // a show that never opens its sound has no track in its folder; a .wav output of it
    // is silence as long as the picture
    auto silent = capture(probe, {"--frames", "0-9"});
    ASSERT_EQ(silent.status, 0) << silent.log;
    EXPECT_EQ(text(silent, "sound.wav"), "");
    EXPECT_NE(text(silent, "run.txt").find("sound_opens 0\n"), std::string::npos);
    CaptureRun alone;  // a folder holding just the track
    Scratch sc;
    alone.dir = sc.dir;
    ASSERT_EQ(command(sc, probe + " --seconds 0.166667 --quiet --out " + sc.dir + "/sound.wav"), 0);
    Wav q = track(alone);
    EXPECT_EQ(q.rate, 44100);
    EXPECT_EQ(q.samples, std::vector<int16_t>(10 * 735, 0));  // 10 frames of silence
}

struct FormatCase {
    const char *what;
    std::vector<std::string> args;
    int bits;
    int16_t sample_300;  // as e2e reads it: 8-bit widened to 16
    int16_t sample_1500; // in the second buffer (of 1024)
};

// The exact recording keeps the values of the format the show asked for, and every
// buffer reaches the callback filled with silence, whatever the last one held.
TEST(Capture, SoundFormats)
{
    const FormatCase cases[] = {
        {"big endian", {"msb"}, 16, 300, 1500},
        {"unsigned 8-bit", {"u8"}, 8, (300 % 256 - 128) * 256, (1500 % 256 - 128) * 256},
        {"a callback that leaves the buffer", {"skip"}, 16, 300, 0},
        {"unsigned 8-bit, left as it came", {"u8", "skip"}, 8, (300 % 256 - 128) * 256, 0},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"--frames", "0-5", "--"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("audio=22050:1:1024");
        auto r = capture(probe, args);
        ASSERT_EQ(r.status, 0) << r.log;
        Wav s = sound(r);
        EXPECT_EQ(s.bits, c.bits);
        ASSERT_EQ(s.samples.size(), 4u * 1024);
        EXPECT_EQ(s.samples[300], c.sample_300);
        EXPECT_EQ(s.samples[1500], c.sample_1500);
    }
}

// A close and a reopen at another rate: a second exact recording, and one track.
TEST(Capture, SoundReopen)
{
    auto r = capture(probe, {"--seconds", "1", "--frames", "0", "--", "audio=22050:1:1024", "reopen=30:44100"});
    ASSERT_EQ(r.status, 0) << r.log;
    Wav a = sound(r, 0), b = sound(r, 1);
    ASSERT_EQ(a.samples.size(), 12u * 1024);  // requested by 500 ms, when frame 30 reopens
    EXPECT_EQ(b.rate, 44100);
    ASSERT_EQ(b.samples.size(), 45u * 512);   // from 500 ms to 1000 ms
    EXPECT_EQ(b.samples[0], 12288);           // the callback's count goes on
    Wav t = track(r);
    EXPECT_EQ(t.rate, 44100);
    ASSERT_EQ(t.samples.size(), 44100u);
    for (int m = 0; m < 11025; m += 97)
        EXPECT_EQ(t.samples[size_t(2 * m)], m);  // 22050 Hz doubled, on its own samples
    for (int i = 0; i < 22050; i += 101)
        EXPECT_EQ(t.samples[size_t(22050 + i)], int16_t(12288 + i));
}

// One event per poll, in script order at equal times: a key press is a down and an up,
// a burst of motion queues ahead of a key due later, and a close request is SDL_QUIT.
TEST(Capture, KeyScript)
{
    auto r = capture(probe, {"--frames", "0-24", "--keys",
                             "space@f3,close@f5,motion*3@f5,escape@100ms,A@f20,#27@f21"});
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<std::string> expect = {
        "frame 3 at 50: key down 32", "frame 4 at 66: key up 32",    "frame 5 at 83: event 12",
        "frame 6 at 100: event 4",    "frame 7 at 116: event 4",     "frame 8 at 133: event 4",
        "frame 9 at 150: key down 27", "frame 10 at 166: key up 27", "frame 20 at 333: key down 97",
        "frame 21 at 350: key up 97", "frame 22 at 366: key down 27", "frame 23 at 383: key up 27",
    };
    EXPECT_EQ(lines(r, "frame"), expect);

    auto d = capture(probe, {"--frames", "0-4", "--keys", "enter@f2", "--", "drain"});
    ASSERT_EQ(d.status, 0) << d.log;
    EXPECT_EQ(lines(d, "frame"), (std::vector<std::string>{"frame 2 at 33: key down 13", "frame 2 at 33: key up 13"}));
}

// A key ends a show at the frame it is due: the recording ends at the exit.
TEST(Capture, UntilExit)
{
    auto r = capture(probe, {"--seconds", "1", "--until-exit", "--keys", "x@f12", "--", "quitkey"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.frames, 12);
    EXPECT_EQ(picture(r, 11), 12u);
    EXPECT_TRUE(frame(r, 12).empty());

    // a key due at once: no frame recorded, the sound of the start kept, an empty track
    auto z = capture(probe, {"--seconds", "1", "--until-exit", "--keys", "x@0ms", "--", "quitkey", "audio=22050:1:1024"});
    ASSERT_EQ(z.status, 0) << z.log;
    EXPECT_EQ(z.frames, 0);
    EXPECT_EQ(sound(z).samples.size(), 2u * 1024);
    EXPECT_EQ(track(z).rate, 22050);
    EXPECT_TRUE(track(z).samples.empty());

    // but a contact sheet or a video of no frame is an error, and nothing is written
    Scratch sc;
    bool ffmpeg = std::system("command -v ffmpeg >/dev/null") == 0;
    for (const char *out : {"/z.png", "/z.mkv"}) {
        if (!ffmpeg && fs::path(out).extension() == ".mkv")
            continue;
        std::string log;
        EXPECT_EQ(command(sc, probe + " --seconds 1 --until-exit --keys x@0ms --quiet --out " + sc.dir + out + " -- quitkey", &log), 1);
        EXPECT_NE(log.find("ended before its first frame"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(sc.dir + out));
        EXPECT_FALSE(fs::exists(sc.dir + out + ".partial"));
    }

    auto e = capture(probe, {"--seconds", "1", "--until-exit", "--", "exit=5:7"});
    ASSERT_EQ(e.status, 0) << e.log;
    EXPECT_EQ(e.exit_status, 7);
    EXPECT_EQ(e.frames, 5);
}

// hallek sets mouse motion to SDL_IGNORE: a burst of it never delays the key behind it.
TEST(Capture, IgnoredEventsAreDropped)
{
    auto r = capture("hallek", {"--seconds", "2", "--until-exit", "--frames", "0", "--keys", "motion*50@f10,space@f10"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.frames, 10);
}

TEST(Capture, TimeOfDay)
{
    auto r = capture(probe, {"--frames", "0"});
    EXPECT_EQ(lines(r, "time"), std::vector<std::string>{"time 946684800"});
    auto t = capture(probe, {"--frames", "0", "--time", "1234567"});
    EXPECT_EQ(lines(t, "time"), std::vector<std::string>{"time 1234567"});
}

struct TicksCase {
    const char *start;
    std::vector<std::string> presents;  // frames 0-3
    std::string key;                    // x@f2, as the probe sees it
    std::string third_buffer;           // the callback of buffer 2, due at 1024/22050 s
};

// --start-ticks moves only what SDL_GetTicks returns, which wraps at 2^32; blanks, keys,
// sound and time() stay counted from the start of the run.
TEST(Capture, StartTicks)
{
    const TicksCase cases[] = {
        {"2147483640", {"present 0 at 2147483640", "present 1 at 2147483656", "present 2 at 2147483673",
                        "present 3 at 2147483690"},
         "frame 2 at 2147483673: key down 120", "cb 2 at 2147483690"},
        {"4294967290", {"present 0 at 4294967290", "present 1 at 10", "present 2 at 27", "present 3 at 44"},
         "frame 2 at 27: key down 120", "cb 2 at 44"},
        {"4294967295", {"present 0 at 4294967295", "present 1 at 15", "present 2 at 32", "present 3 at 49"},
         "frame 2 at 32: key down 120", "cb 2 at 49"},
    };
    std::vector<std::string> args = {"--frames", "0-3", "--keys", "x@f2", "--", "audio=22050:1:1024"};
    auto plain = capture(probe, args);
    ASSERT_EQ(plain.status, 0) << plain.log;
    for (const TicksCase &c : cases) {
        SCOPED_TRACE(c.start);
        std::vector<std::string> a = {"--start-ticks", c.start};
        a.insert(a.end(), args.begin(), args.end());
        auto r = capture(probe, a);
        ASSERT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(lines(r, "present"), c.presents);
        EXPECT_EQ(lines(r, "frame 2"), std::vector<std::string>{c.key});
        ASSERT_GE(lines(r, "cb").size(), 3u);
        EXPECT_EQ(lines(r, "cb")[2], c.third_buffer);
        EXPECT_EQ(lines(r, "time"), std::vector<std::string>{"time 946684800"});
        EXPECT_EQ(text(r, "run.txt"), text(plain, "run.txt"));
        EXPECT_EQ(text(r, "sound.wav"), text(plain, "sound.wav"));
        for (const char *f : {"frame-000000.png", "frame-000003.png"})
            EXPECT_EQ(text(r, f), text(plain, f)) << f;
    }
}

// Identical options, identical bytes: hallek's frames, the probe's sound.
TEST(Capture, Deterministic)
{
    std::vector<std::string> args = {"--seconds", "3", "--frames", "0,50,100,150,179"};
    auto a = capture("hallek", args), b = capture("hallek", args);
    ASSERT_EQ(a.status, 0) << a.log;
    ASSERT_EQ(b.status, 0) << b.log;
    for (const char *f : {"frame-000000.png", "frame-000050.png", "frame-000100.png", "frame-000150.png",
                          "frame-000179.png", "run.txt"})
        EXPECT_EQ(slurp(a.dir + "/" + f), slurp(b.dir + "/" + f)) << f;
    EXPECT_NE(slurp(a.dir + "/frame-000100.png"), slurp(a.dir + "/frame-000179.png"));
    std::vector<std::string> s = {"--seconds", "0.5", "--frames", "0", "--", "audio=22050:1:1024", "reopen=10:44100"};
    auto c = capture(probe, s), d = capture(probe, s);
    EXPECT_EQ(slurp(c.dir + "/sound.wav"), slurp(d.dir + "/sound.wav"));
    EXPECT_FALSE(slurp(c.dir + "/sound.wav").empty());
}

// The lossless video holds exactly the recorded pictures and sound; the default one is
// reproducible byte for byte.
TEST(Capture, Video)
{
    if (std::system("command -v ffmpeg >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed (Debian package: ffmpeg)";
    Scratch s;
    std::string log;
    ASSERT_EQ(command(s, probe + " --seconds 0.5 --lossless --quiet --out " + s.dir + "/v.mkv -- audio=22050:1:1024", &log), 0)
        << log;
    std::string raw = s.dir + "/v.rgb", pcm = s.dir + "/v.pcm";
    ASSERT_EQ(std::system(("ffmpeg -v error -i " + s.dir + "/v.mkv -f rawvideo -pix_fmt rgb24 " + raw +
                           " -f s16le -ac 1 " + pcm).c_str()), 0);
    std::string v = slurp(raw);
    ASSERT_EQ(v.size(), 30u * 64 * 48 * 3);
    for (size_t k = 0; k < 30; k++)
        EXPECT_EQ(uint8_t(v[k * 64 * 48 * 3 + 2]), k + 1) << "frame " << k;
    auto r = capture(probe, {"--seconds", "0.5", "--frames", "0", "--", "audio=22050:1:1024"});
    Wav t = track(r);
    std::string a = slurp(pcm);
    ASSERT_EQ(a.size(), t.samples.size() * 2);
    EXPECT_EQ(std::memcmp(a.data(), t.samples.data(), a.size()), 0);

    std::string mp4 = probe + " --seconds 0.5 --quiet --out ";
    ASSERT_EQ(command(s, mp4 + s.dir + "/a.mp4 -- audio=22050:1:1024"), 0);
    ASSERT_EQ(command(s, mp4 + s.dir + "/b.mp4 -- audio=22050:1:1024"), 0);
    EXPECT_EQ(slurp(s.dir + "/a.mp4"), slurp(s.dir + "/b.mp4"));
    EXPECT_GT(fs::file_size(s.dir + "/a.mp4"), 1000u);
}

struct BadCase {
    std::string args;
    int status;
    std::string says;
};

// Watching the window changes nothing in the recording; a window nobody can see is
// refused, with the reason.
TEST(Capture, Window)
{
    Scratch s;
    const BadCase cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", 2,
         "capture: --window needs a display, and there is none here (neither DISPLAY nor WAYLAND_DISPLAY is set)\n"},
        {"env SDL_VIDEODRIVER=dummy DISPLAY=:0", 2,
         "capture: --window shows nothing with SDL_VIDEODRIVER=dummy: unset it to watch the show\n"},
        // SDL falls back to a driver that shows nothing: the run stops at the first picture
        {"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:2147483", 1,
         "capture: hallek: --window: no display could be opened for the window (SDL fell back to its offscreen driver)\n"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.args);
        int st = std::system((c.args + " " BUILD_DIR "/capture hallek --window --seconds 1000 --quiet --out " + s.dir +
                              "/none 2>" + s.dir + "/log.txt").c_str());
        EXPECT_EQ(WEXITSTATUS(st), c.status);
        std::string log = slurp(s.dir + "/log.txt");
        EXPECT_EQ(log.substr(0, log.find("capture: the show's stderr.txt")), c.says);
        EXPECT_TRUE(frame(CaptureRun{0, 0, 0, s.dir + "/none", ""}, 0).empty());
    }
    if (std::system("command -v xvfb-run >/dev/null") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package: xvfb)";
    ASSERT_EQ(command(s, "hallek --frames 0,70 --quiet --out " + s.dir + "/headless"), 0);
    // a real window on the X server (the tests' own SDL_VIDEODRIVER=offscreen would show none)
    int st = std::system(("env -u SDL_VIDEODRIVER xvfb-run -a " BUILD_DIR "/capture hallek --window --frames 0,70 --quiet "
                          "--out " + s.dir + "/window 2>" + s.dir + "/log.txt").c_str());
    ASSERT_EQ(WEXITSTATUS(st), 0) << slurp(s.dir + "/log.txt");
    for (const char *f : {"/frame-000000.png", "/frame-000070.png"})
        EXPECT_EQ(slurp(s.dir + "/window" + f), slurp(s.dir + "/headless" + f)) << f;
    EXPECT_FALSE(slurp(s.dir + "/window/frame-000070.png").empty());
}

struct RateCase {
    const char *fps, *seconds;
    const char *out;
    int frames;        // decoded
    const char *rate;  // as ffprobe reads it: the frame rate, and the average rate
};

// A video holds exactly the frames recorded, at the rate asked, in either container and
// either quality, with its sound; the lossless ones hold each frame's own picture.
TEST(Capture, VideoRates)
{
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed (Debian package: ffmpeg)";
    const RateCase cases[] = {
        {"60", "1", "v.mp4", 60, "60/1,60/1"},
        {"60", "1", "v.mkv", 60, "60/1,60/1"},
        {"60000/1001", "1", "v.mp4", 59, "60000/1001,60000/1001"},
        // Matroska times are whole milliseconds and its frame duration whole nanoseconds:
        // 16683333 ns is the nearest to 1001/60000 s, which ffprobe reads as this
        {"60000/1001", "1", "v.mkv", 59, "19001/317,19001/317"},
        {"1000", "0.1", "v.mp4", 100, "1000/1,1000/1"},
        {"1000", "0.1", "v.mkv", 100, "1000/1,0/0"},  // ffprobe gives Matroska no average from 1000 fps up
    };
    Scratch s;
    for (const RateCase &c : cases)
        for (bool lossless : {false, true}) {
            SCOPED_TRACE(std::string(c.fps) + " " + c.out + (lossless ? " lossless" : ""));
            std::string v = s.dir + "/" + c.out, log;
            ASSERT_EQ(command(s, probe + " --seconds " + c.seconds + " --fps " + c.fps + (lossless ? " --lossless" : "") +
                                     " --quiet --out " + v + " -- audio=22050:1:1024", &log), 0) << log;
            ASSERT_EQ(std::system(("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=r_frame_rate,avg_frame_rate,nb_read_frames -of csv=p=0 " + v + " >" + s.dir +
                                   "/probe.txt").c_str()), 0);
            EXPECT_EQ(slurp(s.dir + "/probe.txt"), std::string(c.rate) + "," + std::to_string(c.frames) + "\n");
            ASSERT_EQ(std::system(("ffprobe -v error -select_streams a:0 -show_entries stream=codec_type -of csv=p=0 " + v +
                                   " >" + s.dir + "/probe.txt").c_str()), 0);
            EXPECT_EQ(slurp(s.dir + "/probe.txt"), "audio\n");
            if (!lossless)
                continue;
            std::string raw = s.dir + "/v.rgb";
            ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + v + " -fps_mode passthrough -f rawvideo -pix_fmt rgb24 " +
                                   raw).c_str()), 0);
            std::string px = slurp(raw);
            ASSERT_EQ(px.size(), size_t(c.frames) * 64 * 48 * 3);
            for (int k = 0; k < c.frames; k++) {  // picture k is the colour k + 1
                const char *f = px.data() + size_t(k) * 64 * 48 * 3;
                ASSERT_EQ(uint8_t(f[1]) << 8 | uint8_t(f[2]), k + 1) << "frame " << k;
            }
        }
}

// Evenly spaced thumbnails: the middles of equal stretches of the recording.
TEST(Capture, ContactSheet)
{
    struct {
        std::vector<std::string> show;
        uint32_t middles[4];  // of frames 7, 22, 37, 52 of 60
    } cases[] = {
        {{}, {8, 23, 38, 53}},
        {{"wait=500"}, {0, 0, 8, 23}},  // black until the first picture, in frame 30
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"--seconds", "1", "--frames", "0", "--sheet", "4", "--thumb", "16", "--"};
        args.insert(args.end(), c.show.begin(), c.show.end());
        auto r = capture(probe, args);
        ASSERT_EQ(r.status, 0) << r.log;
        fs::rename(r.dir + "/sheet.png", r.dir + "/frame-999999.png");
        int w = 0, h = 0;
        std::vector<uint32_t> sh = frame(r, 999999, &w, &h);
        EXPECT_EQ(w, 4 + 4 * 20);
        EXPECT_EQ(h, 4 + 12 + 4);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(sh[size_t(10) * w + 4 + 20 * i + 8], c.middles[i]) << i;
        EXPECT_EQ(sh[0], 0x202020u);
    }
}

// Every wrong start is refused before the show runs, with a reason.
TEST(Capture, BadUse)
{
    Scratch s;
    const std::string out = " --out " + s.dir + "/o";
    fs::create_directories(s.dir + "/folder.wav");
    fs::create_directories(s.dir + "/folder.mp4");
    const BadCase cases[] = {
        {"nosuchshow" + out, 2, "unknown show 'nosuchshow'"},
        {probe + " --fps 0" + out, 2, "bad --fps '0'"},
        {probe + " --fps sixty" + out, 2, "bad --fps"},
        {probe + " --seconds 0" + out, 2, "bad --seconds"},
        {probe + " --seconds -1" + out, 2, "bad --seconds"},
        {probe + " --seconds 0.001" + out, 2, "holds no frame"},
        {probe + " --frames 5-2" + out, 2, "bad --frames item '5-2'"},
        {probe + " --frames 100 --seconds 1" + out, 2, "frame 100 is beyond the length"},
        {probe + " --keys jump@f1" + out, 2, "unknown key 'jump'"},
        {probe + " --keys space@soon" + out, 2, "bad time 'soon'"},
        {probe + " --fps 60000/1001 --keys space@f99999999999999" + out, 2, "bad time 'f99999999999999'"},
        {probe + " --fps 1/9999999 --seconds 99999999999999" + out, 2, "bad --fps"},
        {probe + " --keys space" + out, 2, "bad --keys item 'space'"},
        {probe + " --keys space@f1," + out, 2, "bad --keys 'space@f1,': an empty item (a comma too many)"},
        {probe + " --frames 0,1, --seconds 1" + out, 2, "bad --frames '0,1,': an empty item (a comma too many)"},
        {probe + " --keys motion*0@f1" + out, 2, "bad motion burst"},
        {probe + " --bogus" + out, 2, "unknown option '--bogus'"},
        {probe + " --start-ticks 4294967296" + out, 2, "bad --start-ticks '4294967296'"},
        {probe + " --start-ticks -1" + out, 2, "bad --start-ticks '-1'"},
        {probe + " --seconds" + out, 2, "bad --seconds '--out'"},
        {probe + " --lossless" + out, 2, "--lossless is for a .mp4 or .mkv"},
        {probe + " --out /proc/no/such/folder", 2, "cannot make the folder /proc/no/such/folder: No such file or directory"},
        {probe + " --out /sys/capture-out", 2, "cannot make the folder /sys/capture-out: Operation not permitted"},
        {probe + " --out " + s.dir + "/missing/v.mp4", 2,
         "cannot write " + s.dir + "/missing/v.mp4: there is no folder " + s.dir + "/missing"},
        {probe + " --out /sys/v.png", 2, "cannot write /sys/v.png: Permission denied"},  // even for root
        {probe + " --out " + s.dir + "/log.txt", 2, "it is a file, not a folder"},
        {probe + " --out " + s.dir + "/folder.wav", 2, "it is a folder"},  // refused before, not after the run
        {probe + " --out " + s.dir + "/folder.mp4", 2, "it is a folder"},
        {"PATH=" + s.dir + " " BUILD_DIR "/capture " + probe + " --out " + s.dir + "/v.mp4", 2, "Debian package: ffmpeg"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.args);
        std::string log;
        int st = c.args.rfind("PATH=", 0) == 0
                     ? WEXITSTATUS(std::system((c.args + " 2>" + s.dir + "/log.txt").c_str()))
                     : command(s, c.args, &log);
        if (c.args.rfind("PATH=", 0) == 0)
            log = slurp(s.dir + "/log.txt");
        EXPECT_EQ(st, c.status);
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(s.dir + "/v.mp4"));
    }
}

struct FindCase {
    const char *what;
    std::string layout;  // what is copied where, as shell commands in the staging folder
    std::string args;    // after the staged capture command
    int status;
    std::string says;
};

// The command finds its library beside itself or, installed, in the pack's library
// folder; a bare name is a show of the pack beside the command, and nothing else.
TEST(Capture, FindsItsPieces)
{
    Scratch s;
    const std::string b = BUILD_DIR, d = s.dir;
    const std::string bin = "mkdir -p bin lib/shows && cp " + b + "/capture " + b + "/hallek bin/";
    const FindCase cases[] = {
        {"installed", bin + " && cp " + b + "/libcapture_preload.so lib/shows/", "hallek --frames 0,30", 0, ""},
        {"build tree", bin + " && cp " + b + "/libcapture_preload.so bin/", "hallek --frames 0,30", 0, ""},
        {"no library", bin, "hallek --frames 0", 2,
         "capture: cannot find the preload library libcapture_preload.so: looked in " + d + "/bin and " + d +
             "/bin/../lib/shows\n"},
        {"a show of the pack not there", bin + " && cp " + b + "/libcapture_preload.so bin/", "pellam --frames 0", 2,
         "capture: cannot find the show 'pellam': no program " + d + "/bin/pellam\n"},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(std::system(("cd " + d + " && rm -rf bin lib out && " + c.layout).c_str()), 0);
        int st = std::system((d + "/bin/capture " + c.args + " --quiet --out " + d + "/out 2>" + d + "/log.txt").c_str());
        EXPECT_EQ(WEXITSTATUS(st), c.status);
        if (c.status) {
            EXPECT_EQ(slurp(d + "/log.txt"), c.says);
            EXPECT_FALSE(fs::exists(d + "/out"));
            continue;
        }
        auto r = capture("hallek", {"--frames", "0,30"});
        ASSERT_EQ(r.status, 0) << r.log;
        for (const char *f : {"/frame-000000.png", "/frame-000030.png"})
            EXPECT_EQ(slurp(d + "/out" + f), slurp(r.dir + f)) << f;
        EXPECT_FALSE(slurp(d + "/out/frame-000030.png").empty());
    }
    // bare names beside the command that are not shows are refused before anything runs
    for (const char *name : {"capture", "capture_probe", "libcapture_preload.so", "nosuchshow"}) {
        SCOPED_TRACE(name);
        std::string log;
        EXPECT_EQ(command(s, std::string(name) + " --frames 0 --out " + d + "/bare", &log), 2);
        EXPECT_EQ(log.rfind("capture: unknown show '" + std::string(name) + "': the pack's shows are ", 0), 0u) << log;
        EXPECT_NE(log.find("hallek"), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_FALSE(fs::exists(d + "/bare"));
    }
}

struct FailCase {
    std::vector<std::string> args;
    const char *says;
    int exit_status;
    const char *exit_line;  // in run.txt
    int frames;             // run.txt's count
};

// A run that goes wrong fails, says why, shows the show's stderr.txt and leaves no
// frames behind that could pass for a recording.
TEST(Capture, FailedRuns)
{
    const FailCase cases[] = {
        // the frames before its exit, as --until-exit records them
        {{"--seconds", "1", "--", "exit=5:7", "say=probe-was-here"}, "exited early, with status 7, at frame 5", 7, "exit 7", 5},
        {{"--seconds", "1", "--", "crash=3"}, "killed by signal 6", -1, "exit signal-6", 2},
        {{"--seconds", "0.5", "--until-exit"}, "did not end within the length (30 frames)", -1, "exit running", 30},
        {{"--seconds", "1", "--timeout", "0.5", "--", "still"}, "never presented a picture", -1, "exit running", 0},
        {{"--seconds", "1", "--timeout", "3", "--", "stall=4"}, "presented no new picture for 3 s of real time after frame 3", -1,
         "exit running", 3},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.says);
        auto r = capture(probe, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.log.find(c.says), std::string::npos) << r.log;
        EXPECT_EQ(r.exit_status, c.exit_status);
        EXPECT_NE(text(r, "run.txt").find("complete no"), std::string::npos);
        EXPECT_NE(text(r, "run.txt").find(c.exit_line), std::string::npos);
        EXPECT_EQ(r.frames, c.frames);
        EXPECT_TRUE(frame(r, 0).empty());
    }
    auto r = capture(probe, {"--seconds", "1", "--", "exit=5:7", "say=probe-was-here"});
    EXPECT_NE(r.log.find("probe-was-here"), std::string::npos) << r.log;
}

// What a folder holds: the names, sorted; a user's file (holding "mine") is marked
// ":mine", so that a touched one shows.
static std::string listing(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &d : fs::directory_iterator(dir, ec)) {
        std::string n = d.path().filename().string();
        if (d.is_regular_file() && slurp(d.path().string()) == "mine")
            n += ":mine";
        names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    std::string s;
    for (const std::string &n : names)
        s += n + " ";
    return s;
}

struct Debris {
    const char *what;
    std::string setup;  // shell commands run in the scratch folder first
    std::string args;   // of the capture command, whose output is under out
    int status;
    std::string says;   // its one line on standard error starts with this
    std::string left;   // listing() of out afterwards
};

// A failure leaves nothing half-written and touches no file of the user's: no partial
// file, no temporary folder, and a folder output changed only by a run that succeeded.
TEST(Capture, FailuresLeaveNoDebris)
{
    Scratch s;
    const std::string d = s.dir, p = probe + " --quiet ";
    const std::string user = "mkdir -p out && echo -n mine >out/soundtrack.wav && echo -n mine >out/frame-of-mind.png";
    const std::string earlier = "mkdir -p out && " BUILD_DIR "/capture hallek --frames 0-2 --quiet --out out && echo -n mine "
                                ">out/notes.txt && echo -n mine >out/frame-mine.png";
    const std::string was = "frame-000000.png frame-000001.png frame-000002.png frame-mine.png:mine notes.txt:mine run.txt ";
    std::string ranges, motions, keys;
    for (int i = 0; i < 20; i++)  // expanded, these ranges would need gigabytes
        ranges += (i ? "," : "") + std::to_string(i * 10000001) + "-" + std::to_string(i * 10000001 + 10000000);
    const Debris cases[] = {
        {"a silent track longer than a WAV file holds, stopped at its second frame", "mkdir out",
         p + "--fps 1/1000000 --seconds 100000000 --out out/x.wav", 1,
         "capture: " + probe + ": the show has played no sound by frame 1 (1000000 s), and its silent track at 44100 Hz "
         "would be more than a WAV file holds (4 GiB)", ""},
        {"the same, stopped when the show opens its sound", "mkdir out",
         p + "--fps 1/1000000 --seconds 100000000 --out out/x.wav -- audio=22050:2:1024", 1,
         "capture: " + probe + ": a sound track of 100000000 s at 22050 Hz, 2 channels, is more", ""},
        {"a failed run beside the user's files", user, p + "--seconds 1 --out out -- exit=5:7", 1,
         "capture: " + probe + ": the show exited early", "frame-of-mind.png:mine run.txt soundtrack.wav:mine stdout.txt "},
        {"a capture's names that this one would not write", earlier, "hallek --frames 0 --sheet 2 --quiet --out out", 2,
         "capture: the folder out holds frame-000001.png and 1 more, which this capture would not write: give --overwrite",
         was},
        {"the same through a symlink", earlier + " && ln -s out link", "hallek --frames 1-3 --quiet --out link", 2,
         "capture: the folder link holds frame-000000.png, which this capture would not write", was},
        {"a name the show did not write this time", earlier + " && echo -n mine >out/stdout.txt",
         "hallek --frames 0-2 --quiet --out out", 1,
         "capture: hallek: the folder out holds stdout.txt, which this capture did not write: give --overwrite",
         "frame-000000.png frame-000001.png frame-000002.png frame-mine.png:mine notes.txt:mine run.txt stdout.txt:mine "},
        {"an earlier track beside a show that plays no sound", earlier + " && echo -n mine >out/sound.wav",
         "hallek --frames 0-2 --quiet --out out", 1,
         "capture: hallek: the folder out holds sound.wav, which this capture did not write: give --overwrite",
         was + "sound.wav:mine "},
        {"the same names again", earlier, "hallek --frames 0-2 --sheet 1 --quiet --out out", 0, "",
         "frame-000000.png frame-000001.png frame-000002.png frame-mine.png:mine notes.txt:mine run.txt sheet.png "},
        {"--overwrite, and the run fails", earlier, p + "--overwrite --seconds 1 --out out -- exit=5:7", 1,
         "capture: " + probe + ": the show exited early", was},
        {"--overwrite, and the run succeeds", earlier, "hallek --overwrite --frames 1 --quiet --out out", 0, "",
         "frame-000001.png frame-mine.png:mine notes.txt:mine run.txt "},
        {"a folder of a capture's name", "mkdir -p out/frame-000001.png && echo -n mine >out/frame-000000.png",
         p + "--frames 0-1 --out out", 2, "capture: the folder out holds a folder frame-000001.png, where a capture writes a file",
         "frame-000000.png:mine frame-000001.png "},
        {"huge --frames ranges beyond the length", "mkdir out", p + "--seconds 1 --frames " + ranges + " --out out", 2,
         "capture: frame 200000019 is beyond the length (60 frames)", ""},
        {"too many mouse motions", "mkdir out",
         p + "--seconds 1 --keys motion*60000@f1,motion*40001@f2 --out out", 2,
         "capture: the key script queues more than 100000 mouse motions in all", ""},
        // last: the check below reads what it wrote
        {"--overwrite into the current folder", earlier, "hallek --overwrite --frames 1 --quiet --out .", 0, "",
         "frame-000001.png frame-mine.png:mine notes.txt:mine run.txt "},
    };
    for (const Debris &c : cases) {
        SCOPED_TRACE(c.what);
        std::string cd = "cd " + d + " && ";
        ASSERT_EQ(std::system((cd + "rm -rf out link tmp && mkdir tmp && " + c.setup).c_str()), 0);
        // "." is the folder out itself
        std::string run = c.args.find("--out .") != std::string::npos ? cd + "cd out && " : cd;
        int st = std::system((run + "TMPDIR=" + d + "/tmp timeout -s KILL 60 " BUILD_DIR "/capture " + c.args + " 2>" + d +
                              "/log.txt").c_str());
        std::string log = slurp(d + "/log.txt");
        EXPECT_EQ(WEXITSTATUS(st), c.status) << log;
        EXPECT_EQ(log.rfind(c.says, 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.status ? 1 : 0) << log;
        EXPECT_EQ(listing(d + "/out"), c.left);
        EXPECT_EQ(listing(d + "/tmp"), "");
    }
    // --overwrite replaced the frame with the new run's (the last case)
    auto fresh = capture("hallek", {"--frames", "1"});
    EXPECT_TRUE(slurp(d + "/out/frame-000001.png") == slurp(fresh.dir + "/frame-000001.png"));
}

// On a full disk the failure is reported once, in one line, and nothing half-written
// stays: ffmpeg's own failure to finish a video counts, though it exits 0. A full
// temporary folder is the same: the key script that could not be written there stops the
// run before the show starts, and ffmpeg's reason reaches the one line.
TEST(Capture, FullDisk)
{
    Scratch s;
    if (std::system(("unshare -rm sh -c 'mount -t tmpfs -o size=400k none " + s.dir + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here (unshare -rm)";
    bool ffmpeg = std::system("command -v ffmpeg >/dev/null") == 0;
    // the small disk holding the temporary folder, filled up (setup), and what is on it after
    const std::string full = "mkdir disk/t && cat /dev/zero >disk/fill 2>/dev/null; T=disk/t";
    const Debris cases[] = {
        {"video", "", "hallek --seconds 5 --quiet --out disk/o.mkv", 1,
         "capture: hallek: ffmpeg could not make disk/o.mkv: Error writing trailer", ""},
        {"PNG frames", "", "hallek --seconds 5 --quiet --out disk/f", 1,
         "capture: hallek: cannot write the PNG frames into disk/f: No space left on device", "f\n"},
        {"the key script in a full temporary folder", full, "hallek --seconds 1 --until-exit --keys space@f30 --quiet --out o.wav", 2,
         "capture: cannot write into a temporary folder in disk/t: No space left on device", "fill\nt\n"},
        {"the video in a full temporary folder", full, "hallek --seconds 5 --quiet --out o.mkv", 1,
         "capture: hallek: ffmpeg could not make o.mkv: ", "fill\nt\n"},
    };
    for (const Debris &c : cases) {
        SCOPED_TRACE(c.what);
        if (!ffmpeg && c.args.find(".mkv") != std::string::npos)
            continue;
        std::string run = "cd " + s.dir + " && rm -rf disk tmp o.* && mkdir disk tmp && unshare -rm sh -c 'mount -t tmpfs -o "
                          "size=400k none disk && " + (c.setup.empty() ? "true" : c.setup) + "; TMPDIR=${T:-tmp} " BUILD_DIR
                          "/capture " + c.args + " 2>log.txt; s=$?; ls -A disk >left.txt; ls -A ${T:-tmp} >tmp.txt; "
                          "[ ! -e disk/f/run.txt ] || cat disk/f/run.txt >run.txt; exit $s'";
        int st = std::system(run.c_str());
        std::string log = slurp(s.dir + "/log.txt");
        EXPECT_EQ(WEXITSTATUS(st), c.status) << log;
        EXPECT_EQ(log.rfind(c.says, 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(slurp(s.dir + "/left.txt"), c.left);
        EXPECT_EQ(slurp(s.dir + "/tmp.txt"), "");
        EXPECT_FALSE(fs::exists(s.dir + "/o.wav") || fs::exists(s.dir + "/o.mkv") || fs::exists(s.dir + "/o.wav.partial") ||
                     fs::exists(s.dir + "/o.mkv.partial"));
    }
    EXPECT_EQ(slurp(s.dir + "/run.txt").rfind("complete no\nframes ", 0), 0u);
}

// Ctrl-C or SIGTERM in the middle of a run: the show and ffmpeg are stopped, the command
// ends within seconds (it records nothing more of an hour's length), nothing half-made
// stays, and the status is the usual one for the signal.
TEST(Capture, Interrupted)
{
    Scratch s;
    struct Signal {
        const char *name;
        int status;
        const char *out;
        const char *wait_for;  // the run is well under way once this is there
        std::string left;
    } cases[] = {
        {"TERM", 143, "o.mkv", "tmp/*/video.mkv", ""},
        {"INT", 130, "f", "out/f/.capture-*/frame-000030.png", "f "},
    };
    for (const Signal &c : cases) {
        SCOPED_TRACE(c.name);
        std::string d = s.dir;
        ASSERT_EQ(std::system(("cd " + d + " && rm -rf out tmp && mkdir out tmp").c_str()), 0);
        // given 10 s to end after the signal, then killed (status 137)
        std::string run = "cd " + d + " && (TMPDIR=" + d + "/tmp " BUILD_DIR "/capture hallek --seconds 3600 --quiet --out out/" +
                          c.out + " 2>log.txt & c=$!; for i in $(seq 200); do ls " + c.wait_for +
                          " >/dev/null 2>&1 && break; sleep 0.05; done; kill -" + c.name +
                          " $c; for i in $(seq 100); do kill -0 $c 2>/dev/null || break; sleep 0.1; done; kill -KILL $c "
                          "2>/dev/null; wait $c)";
        int st = std::system(run.c_str());
        std::string log = slurp(d + "/log.txt");
        EXPECT_EQ(WEXITSTATUS(st), c.status) << log;
        EXPECT_EQ(log, std::string("capture: hallek: interrupted by SIG") + c.name + "\n");
        EXPECT_EQ(listing(d + "/out"), c.left);
        EXPECT_EQ(listing(d + "/tmp"), "");
        // no process is left working in the folders of the run
        std::error_code ec;
        for (const auto &proc : fs::directory_iterator("/proc", ec)) {
            std::string cwd = fs::read_symlink(proc.path() / "cwd", ec).string();
            EXPECT_EQ(cwd.find(d), std::string::npos) << proc.path();
        }
    }
}

// A long key script reaches the show whole: it is not passed in the environment.
TEST(Capture, LongKeyScript)
{
    std::string keys;
    for (int i = 0; i < 9000; i++)
        keys += (i ? ",x@f" : "x@f") + std::to_string(1000 + i % 50);
    auto r = capture(probe, {"--fps", "60000/1001", "--seconds", "20", "--frames", "1100", "--keys", keys, "--", "drain"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(lines(r, "frame 1000 at 16683: key down 120").size(), 180u);
    EXPECT_EQ(lines(r, "frame 1049 at 17500: key down 120").size(), 180u);
}

struct LongCase {
    const char *what;
    std::string args;   // of the capture command, with its --out under the scratch folder
    int status;
    std::string says;   // its standard error starts with this
    std::string left;   // the scratch folder's out, listed
    long peak_kb;       // the most memory the command (or its show) may take
};

// The far ends of the lengths: a silent show's long folder capture holds its frames and
// no track of silence; a track that could never fit a WAV file stops the run once that
// is certain; a long sound track and a sheet of a thousand thumbnails are made without
// holding more than a frame or two besides; a sheet too large to make stops at once.
TEST(Capture, ExtremeLengths)
{
    if (std::system("test -x /usr/bin/time") != 0)
        GTEST_SKIP() << "/usr/bin/time is not installed (Debian package: time)";
    Scratch s;
    const std::string p = probe + " --quiet ";
    const LongCase cases[] = {
        {"a silent show for 50000 s, past what a WAV track holds at 44100 Hz",
         p + "--fps 0.01 --seconds 50000 --frames 0,499 --out out", 0, "",
         "frame-000000.png frame-000499.png run.txt stdout.txt ", 200000},
        {"its track alone, for 5000000 s: stopped at frame 487 of 50000",
         p + "--fps 0.01 --seconds 5000000 --out out/x.wav", 1,
         "capture: " + probe + ": the show has played no sound by frame 487 (48700 s)", "", 200000},
        {"1000 thumbnails of 640 x 480: 1.2 GB of pictures before",
         p + "--seconds 17 --sheet 1000 --out out/s.png -- size=640x480", 0, "", "s.png ", 250000},
        {"1000 thumbnails of 4096 x 2048 at full size: 33 GB, refused at the first picture",
         p + "--seconds 17 --sheet 1000 --thumb 4096 --out out/s.png -- size=4096x2048", 1,
         "capture: " + probe + ": a contact sheet of 1000 thumbnails of 4096 x 2048 is 16404 x 513004 pixels, more than a "
         "sheet can be", "", 500000},
        // last: its track is read below
        {"900 s of 44100 Hz stereo: 160 MB of sound, held in memory twice before",
         p + "--fps 1 --seconds 900 --frames 0 --out out -- audio=44100:2:4096", 0, "",
         "frame-000000.png run.txt sound-0.wav sound.wav stdout.txt ", 200000},
    };
    for (const LongCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string d = s.dir;
        ASSERT_EQ(std::system(("rm -rf " + d + "/out && mkdir " + d + "/out").c_str()), 0);
        int st = std::system(("cd " + d + " && /usr/bin/time -f %M -o " + d + "/peak.txt " BUILD_DIR "/capture " + c.args +
                              " 2>" + d + "/log.txt").c_str());
        std::string log = slurp(d + "/log.txt");
        EXPECT_EQ(WEXITSTATUS(st), c.status) << log;
        EXPECT_EQ(log.rfind(c.says, 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.status ? 1 : 0) << log;
        EXPECT_EQ(listing(d + "/out"), c.left);
        std::string peak = slurp(d + "/peak.txt");
        EXPECT_LT(std::atol(peak.substr(peak.rfind('\n', peak.size() - 2) + 1).c_str()), c.peak_kb) << peak;
    }
    CaptureRun r;
    r.dir = s.dir + "/out";
    Wav t = track(r), o = sound(r);
    ASSERT_EQ(t.samples.size(), 900u * 44100 * 2);
    EXPECT_EQ(o.samples.size(), (900u * 44100 / 4096 + 2) * 4096 * 2);
    for (size_t i = 0; i < t.samples.size(); i += 999983)  // the callback's count, as it wrote it
        ASSERT_EQ(t.samples[i], int16_t(i / 2 + (i % 2) * 1000)) << i;
}

// While a capture runs into a folder or a file, a second one into the same is refused
// before its show starts, and leaves the first one's work alone; once the first has been
// killed (it cannot clean up then), the lock is gone and a capture there succeeds.
TEST(Capture, OneCaptureAtATime)
{
    Scratch s;
    struct Busy {
        const char *out;
        const char *under_way;  // there once the first run is well under way
        std::string says;
    } cases[] = {
        {"out", "out/.capture-*/frame-000030.png",
         "capture: the folder out is in use by another capture: wait until it ends, or give another --out\n"},
        {"./out/../out", "out/.capture-*/frame-000030.png",
         "capture: the folder ./out/../out is in use by another capture: wait until it ends, or give another --out\n"},
        {"v.wav", "v.wav.partial",
         "capture: another capture is writing v.wav: wait until it ends, or give another --out\n"},
    };
    for (const Busy &c : cases) {
        SCOPED_TRACE(c.out);
        std::string d = s.dir, out = std::string(" --quiet --out ") + c.out;
        // the killed run's temporary folder stays: it is made in the scratch folder
        std::string run = "cd " + d + " && rm -rf out v.wav* && mkdir -p tmp && export TMPDIR=" + d + "/tmp && (" BUILD_DIR
                          "/capture hallek --seconds 3600" + out +
                          " 2>first.txt & c=$!; for i in $(seq 200); do ls " + c.under_way +
                          " >/dev/null 2>&1 && break; sleep 0.05; done; " BUILD_DIR "/capture hallek --seconds 1" + out +
                          " 2>second.txt; echo $? >second.rc; ls -A out 2>/dev/null | grep -c capture >stages.txt; "
                          "kill -KILL $c; wait $c 2>/dev/null; " BUILD_DIR "/capture hallek --seconds 1" + out + " 2>third.txt; echo $? >third.rc)";
        std::system(run.c_str());
        EXPECT_EQ(slurp(d + "/second.rc"), "2\n");
        EXPECT_EQ(slurp(d + "/second.txt"), c.says);
        if (c.out[0] != 'v') {
            EXPECT_EQ(slurp(d + "/stages.txt"), "1\n");  // the first run's own, and no other
        }
        EXPECT_EQ(slurp(d + "/third.rc"), "0\n") << slurp(d + "/third.txt");
        EXPECT_EQ(slurp(d + "/first.txt"), "");
    }
    EXPECT_EQ(fs::file_size(s.dir + "/v.wav"), 44u + 44100 * 2);  // the third run's second of silence
    EXPECT_FALSE(fs::exists(s.dir + "/v.wav.partial"));
}
