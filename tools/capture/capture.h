// capture: what the command's three parts share: the options (options.cpp), the show's
// process and its protocol (show.cpp), and the outputs (outputs.cpp).
#pragma once
#include "media.h"
#include <signal.h>
#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using i64 = int64_t;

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

extern Options o;
extern std::string self_dir;  // where capture is, and the shows and the preload library near it

// Bad usage: one line on standard error, status 2.
[[noreturn]] void bad(const char *fmt, ...);
bool ends_with(const std::string &s, const char *e);  // ignoring case
void parse_options(int argc, char **argv);
bool wanted(i64 k);  // frame k is one --frames asks for
std::string find_show();
std::string find_preload();

// What the show's process ended as.
struct Ending {
    bool by_length = false;  // the recording ran out before the show ended
    bool by_exit = false;    // the show exited through exit() or its entry's return
    i64 tick = 0;
    int status = -1;         // the exit status, when it exited
    int signal = 0;
};

// The run as far as the show has come.
struct Run {
    volatile pid_t pid = -1;      // the show
    volatile pid_t encoder = -1;  // ffmpeg, reading raw frames
    volatile pid_t muxer = -1;    // ffmpeg, adding the sound
    std::string tmp;              // our temporary folder
    std::string work;             // the show's working directory, inside it
    Image cur;                    // the picture on the virtual screen
    bool presented = false;
    i64 last_frame = 0;           // the frame of the last picture
    i64 next = 0;                 // the next frame to record
    std::vector<Open> opens;
    std::string error;
    std::chrono::steady_clock::time_point t0, last_picture, last_progress;
};

extern Run r;
extern volatile sig_atomic_t interrupted;  // the signal that stops the capture; 0 until one comes

double seconds_since(std::chrono::steady_clock::time_point t);
// Starts a program; see show.cpp.
pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> *env, const char *dir, int in,
            int err = -1);
std::string find_on_path(const char *name);
int start_show(const std::string &preload, const std::string &events_file);
void on_signal(int sig);
Ending follow(int fd);

void prepare_output();
void drop_output();      // what prepare_output made, when the run cannot start
void start_outputs();
void record_until(i64 k);
void new_picture();   // r.cur has changed
void sound_opened();  // r.opens has a new open
void sound_played(uint8_t *d, size_t n);
std::string track_too_long(i64 frames);
i64 judge(const Ending &e);
void write_outputs(i64 frames);
void conclude(const Ending &e, i64 frames);  // puts the outputs in place, or clears them away
