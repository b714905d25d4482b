// media: writers of PNG and WAV files, the continuous sound track and the contact sheet.
#include "media.h"
#include <png.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

// libpng's own messages would repeat on every frame of a full disk: the caller says it once.
static void png_failed(png_structp p, png_const_charp) { png_longjmp(p, 1); }
static void png_warned(png_structp, png_const_charp) {}

bool write_png(const std::string &path, const Image &im)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png_create_info_struct(p);
    std::vector<uint8_t> row(size_t(im.w) * 3);
    if (setjmp(png_jmpbuf(p))) {
        int e = errno;
        png_destroy_write_struct(&p, &info);
        fclose(f);
        errno = e ? e : EIO;
        return false;
    }
    png_init_io(p, f);
    png_set_compression_level(p, 1);  // fast: a capture writes thousands of these
    png_set_IHDR(p, info, png_uint_32(im.w), png_uint_32(im.h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(p, info);
    for (int y = 0; y < im.h; y++) {
        for (int x = 0; x < im.w; x++) {
            uint32_t v = im.px[size_t(y) * im.w + x];
            row[size_t(x) * 3] = uint8_t(v >> 16);
            row[size_t(x) * 3 + 1] = uint8_t(v >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(v);
        }
        png_write_row(p, row.data());
    }
    png_write_end(p, info);
    png_destroy_write_struct(&p, &info);
    return fclose(f) == 0;
}

static void put16(std::vector<uint8_t> &b, unsigned v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

static void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A WAV file's header, for `bytes` of samples; nullptr when it cannot be written.
static FILE *start_wav(const std::string &path, int rate, int channels, int bits, uint64_t bytes)
{
    if (bytes > wav_limit) {
        errno = EFBIG;
        return nullptr;
    }
    std::vector<uint8_t> h;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    put32(h, uint32_t(36 + bytes));
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(h, 16);
    put16(h, 1);  // PCM
    put16(h, unsigned(channels));
    put32(h, uint32_t(rate));
    put32(h, uint32_t(rate * channels * bits / 8));
    put16(h, unsigned(channels * bits / 8));
    put16(h, unsigned(bits));
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    put32(h, uint32_t(bytes));
    FILE *f = fopen(path.c_str(), "wb");
    if (f && fwrite(h.data(), 1, h.size(), f) != h.size()) {
        fclose(f);
        return nullptr;
    }
    return f;
}

static bool end_wav(FILE *f, bool ok)
{
    return fclose(f) == 0 && ok;
}

// SDL's format word: the low byte is the sample size in bits, bit 15 marks signed
// samples and bit 12 big-endian ones.
static bool is16(int format) { return (format & 0xFF) == 16; }
static bool is_signed(int format) { return format & 0x8000; }
static bool big(int format) { return format & 0x1000; }

// Sample i of an open as a signed 16-bit value.
static int sample(const Open &o, size_t i)
{
    if (!is16(o.format)) {
        int v = o.data[i];
        return (is_signed(o.format) ? int8_t(v) : v - 128) * 256;
    }
    unsigned v = big(o.format) ? o.data[2 * i] << 8 | o.data[2 * i + 1] : o.data[2 * i] | o.data[2 * i + 1] << 8;
    return is_signed(o.format) ? int16_t(v) : int(v) - 32768;
}

// WAV keeps 8-bit samples unsigned and 16-bit ones signed little endian: the other SDL
// formats are turned into those without changing a value.
bool write_wav(const std::string &path, const Open &o)
{
    std::vector<uint8_t> d(o.data);
    int bits = is16(o.format) ? 16 : 8;
    for (size_t i = 0; i < d.size() / (bits / 8); i++) {
        if (bits == 8) {
            d[i] = uint8_t(sample(o, i) / 256 + 128);
        } else {
            uint16_t v = uint16_t(sample(o, i));
            d[2 * i] = uint8_t(v);
            d[2 * i + 1] = uint8_t(v >> 8);
        }
    }
    FILE *f = start_wav(path, o.freq, o.channels, bits, d.size());
    return f && end_wav(f, d.empty() || fwrite(d.data(), 1, d.size(), f) == d.size());
}

Track track(const std::vector<Open> &opens, int64_t end_tick, int64_t num)
{
    int R = opens.empty() ? 44100 : 0, C = 1;  // a silent show gets a silent track
    for (const Open &o : opens) {
        R = std::max(R, o.freq);
        C = std::max(C, o.channels);
    }
    return {&opens, end_tick, num, R, C, int64_t(__int128(end_tick) * R / (1000 * num))};
}

std::vector<int16_t> track_samples(const Track &t, int64_t from, int64_t to)
{
    const int R = t.rate, C = t.channels;
    // a track position: ticks * R / (1000 * num), rounded to the nearest sample
    auto at = [&](int64_t tick) { return int64_t((__int128(tick) * R * 2 + 1000 * t.num) / (2000 * t.num)); };
    std::vector<int16_t> out(size_t(to - from) * C, 0);
    for (const Open &o : *t.opens) {
        size_t frame_bytes = size_t(o.channels) * (is16(o.format) ? 2 : 1);
        for (size_t k = 0; k < o.streams.size(); k++) {
            const Stream &s = o.streams[k];
            size_t last = k + 1 < o.streams.size() ? o.streams[k + 1].first : o.data.size();
            int64_t frames = int64_t((last - s.first) / frame_bytes);
            int64_t start = at(s.start), stop = std::min(t.frames, at(s.stop < 0 ? t.end_tick : s.stop));
            size_t base = s.first / frame_bytes;
            for (int64_t j = std::max(start, from); j < std::min(stop, to); j++) {
                // the same rate copies samples; another rate is interpolated linearly
                double pos = double(j - start) * o.freq / R;
                int64_t i = int64_t(pos);
                double f = pos - double(i);
                if (i >= frames)
                    break;
                for (int c = 0; c < C; c++) {
                    int oc = std::min(c, o.channels - 1);
                    double a = sample(o, size_t(base + i) * o.channels + oc);
                    double b = i + 1 < frames ? sample(o, size_t(base + i + 1) * o.channels + oc) : a;
                    out[size_t(j - from) * C + c] = int16_t(std::lround(a + (b - a) * f));
                }
            }
        }
    }
    return out;
}

bool write_wav(const std::string &path, const Track &t)
{
    FILE *f = start_wav(path, t.rate, t.channels, 16, uint64_t(t.frames) * t.channels * 2);
    if (!f)
        return false;
    bool ok = true;
    std::vector<uint8_t> d;
    for (int64_t from = 0; from < t.frames && ok; from += 65536) {  // a stretch at a time
        std::vector<int16_t> s = track_samples(t, from, std::min(t.frames, from + 65536));
        d.clear();
        for (int16_t v : s)
            put16(d, uint16_t(v));
        ok = fwrite(d.data(), 1, d.size(), f) == d.size();
    }
    return end_wav(f, ok);
}

Image sheet(const std::vector<Image> &pictures, int thumb_w, int cols)
{
    const int gap = 4;
    Image s;
    if (pictures.empty())
        return s;
    int w = pictures[0].w, h = pictures[0].h;
    int tw = std::min(thumb_w, w), th = std::max(1, h * tw / w);
    int n = int(pictures.size()), rows = (n + cols - 1) / cols;
    cols = std::min(cols, n);
    s.w = gap + cols * (tw + gap);
    s.h = gap + rows * (th + gap);
    s.px.assign(size_t(s.w) * s.h, 0x202020);
    for (int k = 0; k < n; k++) {
        const Image &p = pictures[size_t(k)];
        int ox = gap + (k % cols) * (tw + gap), oy = gap + (k / cols) * (th + gap);
        for (int ty = 0; ty < th; ty++) {
            for (int tx = 0; tx < tw; tx++) {
                // each thumbnail pixel is the mean of the source pixels it covers
                int x0 = tx * p.w / tw, x1 = std::max(x0 + 1, (tx + 1) * p.w / tw);
                int y0 = ty * p.h / th, y1 = std::max(y0 + 1, (ty + 1) * p.h / th);
                unsigned r = 0, g = 0, b = 0, c = 0;
                for (int y = y0; y < y1 && y < p.h; y++)
                    for (int x = x0; x < x1 && x < p.w; x++, c++) {
                        uint32_t v = p.px[size_t(y) * p.w + x];
                        r += v >> 16 & 255;
                        g += v >> 8 & 255;
                        b += v & 255;
                    }
                if (c)
                    s.px[size_t(oy + ty) * s.w + ox + tx] = (r / c) << 16 | (g / c) << 8 | b / c;
            }
        }
    }
    return s;
}
