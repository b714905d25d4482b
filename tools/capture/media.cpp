// media: writers of PNG and WAV files, the continuous sound track and the contact sheet.
#include "media.h"
#include <png.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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

// A WAV file's header, for `bytes` of samples.
static std::vector<uint8_t> wav_header(int rate, int channels, int bits, uint64_t bytes)
{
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
    return h;
}

static const uint64_t wav_header_bytes = 44;

// SDL's format word: the low byte is the sample size in bits, bit 15 marks signed
// samples and bit 12 big-endian ones.
static bool is16(int format) { return (format & 0xFF) == 16; }
static bool is_signed(int format) { return format & 0x8000; }
static bool big(int format) { return format & 0x1000; }

// The header is written again, with the sizes, when the open is over.
bool start_sound(Open &o, const std::string &path)
{
    o.path = path;
    o.file = fopen(path.c_str(), "wb");
    std::vector<uint8_t> h = wav_header(o.freq, o.channels, is16(o.format) ? 16 : 8, 0);
    return o.file && fwrite(h.data(), 1, h.size(), o.file) == h.size();
}

// WAV keeps 8-bit samples unsigned and 16-bit ones signed little endian: the other SDL
// formats are turned into those without changing a value.
bool add_sound(Open &o, uint8_t *d, size_t n)
{
    if (o.bytes + n > wav_limit) {
        errno = EFBIG;
        return false;
    }
    for (size_t i = 0; i < n && !is16(o.format) && is_signed(o.format); i++)
        d[i] = uint8_t(d[i] + 128);
    for (size_t i = 0; i + 1 < n && is16(o.format); i += 2) {
        unsigned v = big(o.format) ? d[i] << 8 | d[i + 1] : d[i] | d[i + 1] << 8;
        if (!is_signed(o.format))
            v += 32768;
        d[i] = uint8_t(v);
        d[i + 1] = uint8_t(v >> 8);
    }
    o.bytes += n;
    return fwrite(d, 1, n, o.file) == n;
}

bool end_sound(Open &o)
{
    if (!o.file)
        return true;
    std::vector<uint8_t> h = wav_header(o.freq, o.channels, is16(o.format) ? 16 : 8, o.bytes);
    bool ok = fflush(o.file) == 0 && pwrite(fileno(o.file), h.data(), h.size(), 0) == ssize_t(h.size());
    ok = fclose(o.file) == 0 && ok;
    o.file = nullptr;
    return ok;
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

// Sample i of a stretch of an open's WAV samples, as a signed 16-bit value.
static int sample(const Open &o, const std::vector<uint8_t> &b, int64_t i)
{
    if (!is16(o.format))
        return (int(b[size_t(i)]) - 128) * 256;
    return int16_t(b[size_t(2 * i)] | b[size_t(2 * i + 1)] << 8);
}

// Samples from frame `from` to `to` (not included), interleaved, into `out`; `b` holds the
// samples of the stretch of an open that they read. False when those cannot be read back.
static bool track_samples(const Track &t, int64_t from, int64_t to, std::vector<int16_t> &out, std::vector<uint8_t> &b)
{
    const int R = t.rate, C = t.channels;
    // a track position: ticks * R / (1000 * num), rounded to the nearest sample
    auto at = [&](int64_t tick) { return int64_t((__int128(tick) * R * 2 + 1000 * t.num) / (2000 * t.num)); };
    out.assign(size_t(to - from) * C, 0);
    for (const Open &o : *t.opens) {
        uint64_t frame_bytes = uint64_t(o.channels) * (is16(o.format) ? 2 : 1);
        for (size_t k = 0; k < o.streams.size(); k++) {
            const Stream &s = o.streams[k];
            uint64_t last = k + 1 < o.streams.size() ? o.streams[k + 1].first : o.bytes;
            int64_t frames = int64_t((last - s.first) / frame_bytes);
            int64_t start = at(s.start), stop = std::min(t.frames, at(s.stop < 0 ? t.end_tick : s.stop));
            int64_t j0 = std::max(start, from), j1 = std::min(stop, to);
            if (j0 >= j1 || frames == 0)
                continue;
            // the same rate copies samples; another rate is interpolated linearly
            auto pos = [&](int64_t j) { return double(j - start) * o.freq / R; };
            int64_t lo = std::min(frames, int64_t(pos(j0))), hi = std::min(frames, int64_t(pos(j1 - 1)) + 2);
            b.resize(size_t(uint64_t(hi - lo) * frame_bytes));
            off_t first = off_t(wav_header_bytes + s.first + uint64_t(lo) * frame_bytes);
            int f = b.empty() ? -1 : open(o.path.c_str(), O_RDONLY | O_CLOEXEC);
            bool read = b.empty() || (f >= 0 && pread(f, b.data(), b.size(), first) == ssize_t(b.size()));
            if (f >= 0)
                close(f);
            if (!read)
                return false;
            for (int64_t j = j0; j < j1; j++) {
                double p = pos(j);
                int64_t i = int64_t(p);
                double f = p - double(i);
                if (i >= frames)
                    break;
                for (int c = 0; c < C; c++) {
                    int oc = std::min(c, o.channels - 1);
                    double a = sample(o, b, (i - lo) * o.channels + oc);
                    double n = i + 1 < frames ? sample(o, b, (i + 1 - lo) * o.channels + oc) : a;
                    out[size_t(j - from) * C + c] = int16_t(std::lround(a + (n - a) * f));
                }
            }
        }
    }
    return true;
}

bool write_wav(const std::string &path, const Track &t)
{
    uint64_t bytes = uint64_t(t.frames) * t.channels * 2;
    if (bytes > wav_limit) {
        errno = EFBIG;
        return false;
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::vector<uint8_t> d = wav_header(t.rate, t.channels, 16, bytes);
    bool ok = fwrite(d.data(), 1, d.size(), f) == d.size();
    std::vector<int16_t> s;
    std::vector<uint8_t> b;
    for (int64_t from = 0; from < t.frames && ok; from += 65536) {  // a stretch at a time, in the same buffers
        if (!track_samples(t, from, std::min(t.frames, from + 65536), s, b)) {
            errno = errno ? errno : EIO;
            ok = false;
            break;
        }
        d.clear();
        for (int16_t v : s)
            put16(d, uint16_t(v));
        ok = fwrite(d.data(), 1, d.size(), f) == d.size();
    }
    return fclose(f) == 0 && ok;
}

// The largest sheet made: libpng writes no side longer than a million pixels, and a
// sheet of more than 2^28 pixels (1 GiB while it is made) is surely a mistake.
static const int64_t sheet_side = 1000000, sheet_pixels = int64_t(1) << 28;
static const int gap = 4;  // between thumbnails, and round them

std::string sheet_layout(Sheet &s, int n, int cols, int thumb_w, int w, int h)
{
    s.tw = std::min(thumb_w, w);
    s.th = std::max(1, int(int64_t(h) * s.tw / w));
    s.n = n;
    s.cols = std::min(cols, n);
    int64_t rows = (n + cols - 1) / cols, sw = gap + int64_t(s.cols) * (s.tw + gap), sh = gap + rows * (s.th + gap);
    if (sw > sheet_side || sh > sheet_side || sw * sh > sheet_pixels) {
        char b[300];
        snprintf(b, sizeof b,
                 "a contact sheet of %d thumbnails of %d x %d is %lld x %lld pixels, more than a sheet can be "
                 "(a million a side, 2^28 in all): give a smaller --sheet or --thumb",
                 n, s.tw, s.th, (long long)sw, (long long)sh);
        return b;
    }
    s.im.w = int(sw);
    s.im.h = int(sh);
    s.im.px.assign(size_t(sw * sh), 0x202020);
    return "";
}

void sheet_add(Sheet &s, const Image &p)
{
    if (s.taken >= s.n)
        return;
    int k = s.taken++, tw = s.tw, th = s.th;
    int ox = gap + (k % s.cols) * (tw + gap), oy = gap + (k / s.cols) * (th + gap);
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
                s.im.px[size_t(oy + ty) * s.im.w + ox + tx] = (r / c) << 16 | (g / c) << 8 | b / c;
        }
    }
}

// Fewer thumbnails than planned (the show ended first): the rows after the last go, and
// with fewer than a row the columns after it; what stays is where it was.
void sheet_trim(Sheet &s)
{
    if (s.taken == s.n)
        return;
    int cols = std::min(s.cols, s.taken), rows = (s.taken + s.cols - 1) / s.cols;
    int w = gap + cols * (s.tw + gap), h = gap + rows * (s.th + gap);
    for (int y = 0; y < h; y++)  // row y moves to y * w, never past where it was
        std::copy_n(s.im.px.begin() + ptrdiff_t(y) * s.im.w, w, s.im.px.begin() + ptrdiff_t(y) * w);
    s.im.w = w;
    s.im.h = h;
    s.im.px.resize(size_t(w) * h);
    s.n = s.taken;
    s.cols = cols;
}
