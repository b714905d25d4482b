// media: the files a capture writes: PNG pictures, WAV sound, the continuous sound track
// and the contact sheet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0x00RRGGBB, row-major
};

// One opening of the sound card: its format and every byte its callback wrote.
struct Stream {
    int64_t start, stop;  // ticks; stop = -1 while it plays
    size_t first;         // its first byte in the open's data
};
struct Open {
    int freq = 0, format = 0, channels = 0;
    std::vector<uint8_t> data;
    std::vector<Stream> streams;  // the stretches of playing, in order
};

// Both false on failure, with errno telling why.
bool write_png(const std::string &path, const Image &im);
// The samples exactly as written; 8-bit formats as unsigned, 16-bit as signed little endian.
bool write_wav(const std::string &path, const Open &o);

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
// Samples from frame `from` to `to` (not included), interleaved.
std::vector<int16_t> track_samples(const Track &t, int64_t from, int64_t to);
bool write_wav(const std::string &path, const Track &t);

// A WAV file counts its bytes in 32 bits: it holds at most this much sound.
const uint64_t wav_limit = 0xFFFFFFFFu - 36;

// Thumbnails of the pictures, side by side in rows of `cols`.
Image sheet(const std::vector<Image> &pictures, int thumb_w, int cols);
