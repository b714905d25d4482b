// media: the files a capture writes: PNG pictures, WAV sound, the continuous sound track
// and the contact sheet.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0x00RRGGBB, row-major
};

// One opening of the sound card: its format, and every byte its callback wrote, kept in a
// WAV file as they come (8-bit formats as unsigned, 16-bit as signed little endian), so
// that memory does not grow with the length.
struct Stream {
    int64_t start, stop;  // ticks; stop = -1 while it plays
    uint64_t first;       // its first byte in the open's samples
};
struct Open {
    int freq = 0, format = 0, channels = 0;
    std::string path;      // its WAV file
    FILE *file = nullptr;  // open while the show plays into it, until end_sound
    uint64_t bytes = 0;    // of samples written so far
    std::vector<Stream> streams;  // the stretches of playing, in order
};

// All false on failure, with errno telling why.
bool write_png(const std::string &path, const Image &im);
// Starts an open's WAV file at `path`; adds the bytes of one callback, in the show's
// format (EFBIG past what a WAV file holds); finishes the header and closes the file once
// the open is over, so a show that opens its sound again and again holds one file open.
bool start_sound(Open &o, const std::string &path);
bool add_sound(Open &o, uint8_t *d, size_t n);  // turns the bytes into the file's form, in place
bool end_sound(Open &o);

// The sound as heard, from tick 0 to end_tick (ticks of 1/num ms), at the highest rate and
// channel count of the opens (44100 Hz mono without any): silence where nothing played.
// It is made a stretch at a time, so a long track never has to be held whole.
struct Track {
    const std::vector<Open> *opens;
    int64_t end_tick, num;
    int rate, channels;
    int64_t frames;  // samples per channel
};
Track track(const std::vector<Open> &opens, int64_t end_tick, int64_t num);
bool write_wav(const std::string &path, const Track &t);

// A WAV file counts its bytes in 32 bits: it holds at most this much sound.
const uint64_t wav_limit = 0xFFFFFFFFu - 36;

// A contact sheet: thumbnails side by side in rows of `cols`, each shrunk into its place
// as it is taken, so only the sheet is held. They are as wide as `thumb_w` (at most the
// picture's width) and as high as the first picture's shape gives.
struct Sheet {
    Image im;
    int tw = 0, th = 0, cols = 0, n = 0;  // thumbnail size, columns, planned count
    int taken = 0;
};
// Lays out a sheet of n thumbnails of w x h pictures; empty when it can be made, else why not.
std::string sheet_layout(Sheet &s, int n, int cols, int thumb_w, int w, int h);
void sheet_add(Sheet &s, const Image &picture);  // the next thumbnail
void sheet_trim(Sheet &s);                       // to the thumbnails taken, as if only those were planned
