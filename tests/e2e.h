// e2e: end-to-end helpers: run a built show under the capture command, then read the
// frames, sound and exit status it recorded; and the end and start-up checks the shows share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Inside a TEST body GoogleTest's own Test::Run hides this name: write
// `auto r = capture(...)`, `::Run r`, or the other name, CaptureRun.
struct Run {
    int status = -1;       // the capture command's exit status
    int exit_status = -1;  // the show's exit status; -1 if still running when the recording ended
    int frames = 0;        // frames recorded
    std::string dir;       // the output folder (a fresh temporary folder per call)
    std::string log;       // the capture command's standard error
};

using CaptureRun = Run;

// Runs BUILD_DIR/capture SHOW --out <fresh folder> --quiet ARGS...; waits for it. The
// folders are removed when the test program exits (kept when E2E_KEEP is set).
Run capture(const std::string &show, const std::vector<std::string> &args);

// Frame n of a run as 0x00RRGGBB words, row-major; empty when it was not written.
std::vector<uint32_t> frame(const Run &r, int n, int *w = nullptr, int *h = nullptr);

struct Wav { int rate = 0, channels = 0, bits = 0; std::vector<int16_t> samples; };
// The exact samples of the open-th audio open of a run (interleaved if stereo); 8-bit
// sound is widened to 16 bits ((v - 128) * 256). Empty (rate 0) when there was no such open.
Wav sound(const Run &r, int open = 0);

// The continuous track of a run (sound.wav): what a listener hears, as long as the picture.
Wav track(const Run &r);

// Runs BUILD_DIR/SHOW on its own, without the capture tool, in a fresh folder with the
// given environment settings ("NAME=VALUE ..."), stopped after a minute: exit_status is
// the show's (137 when it had to be stopped), dir its folder, where text() reads what it
// wrote. For what only a real start can show: drivers that are missing or refuse.
Run alone(const std::string &show, const std::string &env);

// A text file of the run's folder, e.g. the show's "stdout.txt" or "stderr.txt"; empty
// when it is not there.
std::string text(const Run &r, const std::string &name);

// A key script that ends a show, and the frames drawn before it does.
struct EndCase {
    const char *keys;  // the scripted input
    int frames;        // frames drawn before the show ends
};

// Captures SHOW with ARGS, --until-exit and --keys for each case, and expects the capture
// to succeed, the show to exit with status 0 and the case's frames to have been drawn;
// each failure names the case's keys. Returns the runs, in the order of the cases, for
// what a test checks besides.
std::vector<Run> expect_ends(const std::string &show, const std::vector<std::string> &args,
                             const std::vector<EndCase> &cases);

// Captures SHOW with ARGS (their --keys among them) and expects the capture to succeed
// with the show still running when the recording ends, after FRAMES frames. Returns the run.
Run expect_runs_on(const std::string &show, const std::vector<std::string> &args, int frames);

// Driver settings under which a show cannot start, and what it does then.
struct StartCase {
    const char *env;   // the library's driver settings, "NAME=VALUE ..."
    int status;        // the exit status they lead to
    const char *says;  // the start of its one line on standard error; empty: nothing there
};

// Runs SHOW alone() under each case's settings and expects its exit status and standard
// error; each failure names the case's settings. Returns the runs, in the order of the
// cases.
std::vector<Run> expect_start_failures(const std::string &show, const std::vector<StartCase> &cases);
