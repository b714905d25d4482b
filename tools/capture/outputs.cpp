// capture outputs: what a run records: PNG frames, the sound, the contact sheet and the
// video, made aside and put in place only once the run has succeeded.
#include "capture.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

static std::string name_of(i64 k)
{
    char b[32];
    snprintf(b, sizeof b, "frame-%06lld.png", (long long)k);
    return b;
}

// Writes the PNG frames on several threads, so that encoding keeps up with the show.
struct PngWriter {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<std::string, Image>> jobs;
    std::vector<std::thread> threads;
    bool closing = false;
    int failed = 0;  // errno of the first frame that could not be written

    void start(int n)
    {
        for (int i = 0; i < n; i++)
            threads.emplace_back([this] { work(); });
    }
    void work()
    {
        for (;;) {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [this] { return closing || !jobs.empty(); });
            if (jobs.empty())
                return;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            cv.notify_all();
            bool moot = failed;  // after one failure, the rest are moot
            l.unlock();
            bool ok = moot || write_png(job.first, job.second);
            int e = errno;
            l.lock();
            if (!ok && !failed)
                failed = e ? e : EIO;
        }
    }
    void add(const std::string &path, const Image &im)
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return jobs.size() < 2 * threads.size(); });
        jobs.emplace_back(path, im);
        cv.notify_all();
    }
    // 0, or the errno of the first frame that failed
    int finish()
    {
        {
            std::lock_guard<std::mutex> l(m);
            closing = true;
        }
        cv.notify_all();
        for (std::thread &t : threads)
            t.join();
        threads.clear();
        return failed;
    }
};

// What a program writes on its standard error, read on a thread of its own so that the
// program never waits on a full pipe.
struct ErrorText {
    int fd[2] = {-1, -1};
    std::thread reader;
    std::string text;

    int open()  // the writing end, for the program
    {
        if (pipe2(fd, O_CLOEXEC) != 0)
            return -1;
        reader = std::thread([this] {
            char b[4096];
            for (ssize_t n; (n = read(fd[0], b, sizeof b)) != 0;)
                if (n > 0 && text.size() < 65536)
                    text.append(b, size_t(n));
                else if (n < 0 && errno != EINTR)
                    break;
        });
        return fd[1];
    }
    void started()  // the program has its copy of the writing end
    {
        close(fd[1]);
    }
    // The first line it wrote; empty when it wrote nothing.
    std::string finish()
    {
        if (reader.joinable())
            reader.join();
        close(fd[0]);
        size_t a = text.find_first_not_of("\r\n");
        return a == std::string::npos ? "" : text.substr(a, text.find_first_of("\r\n", a) - a);
    }
};

// What the outputs hold while the run goes on.
static struct {
    std::string stage;         // folder output: our files are made here, moved out when complete
    std::string partial;       // file output: written here, renamed when complete
    std::string video;         // the encoded picture before the sound is added
    ErrorText encoder_says;
    FILE *to_encoder = nullptr;
    int vw = 0, vh = 0;        // the video's size
    std::vector<i64> thumb_at; // frames for the contact sheet
    Sheet sheet;
    int sheet_w = 0, sheet_h = 0;  // the size of picture the sheet is laid out for
    PngWriter png;
    std::vector<std::string> written;  // the names of our files in an output folder
    bool earlier = false;      // the output folder holds files of our names (an earlier capture)
} w;

static void progress(bool last)
{
    if (o.quiet || (!last && seconds_since(r.last_progress) < 1) || seconds_since(r.t0) < 1)
        return;
    r.last_progress = std::chrono::steady_clock::now();
    double shown = double(r.next) * o.den / o.num, took = seconds_since(r.t0);
    bool tty = isatty(2);
    fprintf(stderr, "%scapture: %s: frame %lld of %lld, %.1fx real time%s", tty ? "\r" : "",
            o.show.c_str(), (long long)r.next, (long long)o.total, took > 0 ? shown / took : 0.0,
            tty && !last ? "" : "\n");
}

// Closes ffmpeg's input and waits for it to end: empty when it encoded everything, else
// what it said (a full disk, say) or that it failed.
static std::string end_encoder()
{
    bool ok = fclose(w.to_encoder) == 0;
    w.to_encoder = nullptr;
    int st = 0;
    ok = waitpid(r.encoder, &st, 0) == r.encoder && ok;
    r.encoder = -1;
    std::string said = w.encoder_says.finish();
    return !said.empty() ? said : ok && WIFEXITED(st) && WEXITSTATUS(st) == 0 ? "" : "it stopped encoding";
}

static bool start_encoder()
{
    w.vw = r.cur.w;
    w.vh = r.cur.h;
    // in the container of the output, whose times the copy keeps exactly (Matroska's are
    // whole milliseconds, MP4's counted in the rate's own units)
    w.video = r.tmp + (ends_with(o.out, ".mkv") ? "/video.mkv" : "/video.mp4");
    std::string size = std::to_string(w.vw) + "x" + std::to_string(w.vh);
    std::string rate = std::to_string(o.num) + "/" + std::to_string(o.den);
    std::vector<std::string> a = {find_on_path("ffmpeg"), "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                  "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size, "-framerate", rate, "-i", "-"};
    std::vector<std::string> v;
    if (!o.lossless)
        v = {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", "medium", "-crf", "18",
             "-pix_fmt", "yuv420p", "-threads", "4"};
    else if (ends_with(o.out, ".mkv"))
        v = {"-c:v", "ffv1", "-level", "3", "-slices", "12", "-pix_fmt", "bgr0", "-threads", "8"};
    else
        v = {"-c:v", "libx264rgb", "-preset", "medium", "-qp", "0", "-pix_fmt", "bgr0", "-threads", "4"};
    a.insert(a.end(), v.begin(), v.end());
    a.insert(a.end(), {"-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1", w.video});
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        return false;
    int err = w.encoder_says.open();
    r.encoder = spawn(a, nullptr, nullptr, p[0], err);
    w.encoder_says.started();
    close(p[0]);
    w.to_encoder = fdopen(p[1], "wb");
    return r.encoder > 0 && w.to_encoder;
}

// Frame k is complete: it shows the current picture.
static void record(i64 k)
{
    if (o.kind == FOLDER && wanted(k)) {
        w.written.push_back(name_of(k));
        w.png.add(w.stage + "/" + w.written.back(), r.cur);
    }
    if (std::binary_search(w.thumb_at.begin(), w.thumb_at.end(), k))
        sheet_add(w.sheet, r.cur);
    if (o.kind == VIDEO && r.error.empty()) {
        if (!w.to_encoder && !start_encoder())
            r.error = std::string("cannot start ffmpeg: ") + strerror(errno);
        else if (r.cur.w != w.vw || r.cur.h != w.vh)
            r.error = "the picture changed size during the recording: a video needs one size";
        else if (fwrite(r.cur.px.data(), 4, r.cur.px.size(), w.to_encoder) != r.cur.px.size())
            r.error = "ffmpeg could not make " + o.out + ": " + end_encoder();
    }
    r.next = k + 1;
    progress(false);
}

void record_until(i64 k)
{
    while (r.next < k && r.next < o.total && !interrupted && r.error.empty())  // a failed run records no more
        record(r.next);
}

// The picture on the virtual screen has changed. A contact sheet is laid out for the first
// picture, and again for the first thumbnail's if that is of another size: one too large
// to make fails the run then, before any work.
void new_picture()
{
    if ((o.kind == SHEET || o.want_sheet) && w.sheet.taken == 0 && (r.cur.w != w.sheet_w || r.cur.h != w.sheet_h)) {
        w.sheet_w = r.cur.w;
        w.sheet_h = r.cur.h;
        w.sheet.im = Image();
        r.error = sheet_layout(w.sheet, int(w.thumb_at.size()), 4, o.thumb, r.cur.w, r.cur.h);
    }
    // a show that has opened no sound yet has a silent 44100 Hz track: once that can no
    // longer fit a WAV file, the run fails then, not at the end of its length
    if (o.kind == TRACK && r.opens.empty() && r.error.empty() && !track_too_long(r.last_frame).empty())
        r.error = "the show has played no sound by frame " + std::to_string(r.last_frame) + " (" +
                  std::to_string(r.last_frame * o.den / o.num) + " s), and its silent track at 44100 Hz would be more " +
                  "than a WAV file holds (4 GiB)";
}

// Each open's samples go into their own WAV file as the show plays them: in the folder
// output as sound-K.wav, else in our temporary folder, where the track is made from them.
void sound_opened()
{
    size_t k = r.opens.size() - 1;
    std::string path = (o.kind == FOLDER ? w.stage : r.tmp) + "/sound-" + std::to_string(k) + ".wav";
    if ((k > 0 && !end_sound(r.opens[k - 1])) || !start_sound(r.opens.back(), path))
        r.error = "cannot write the sound into " + (o.kind == FOLDER ? o.out : r.tmp) + ": " + strerror(errno);
}

void sound_played(uint8_t *d, size_t n)
{
    if (add_sound(r.opens.back(), d, n))
        return;
    if (errno == EFBIG)
        r.error = "the sound of audio open " + std::to_string(r.opens.size() - 1) +
                  " is more than a WAV file holds (4 GiB)";
    else
        r.error = "cannot write the sound into " + (o.kind == FOLDER ? o.out : r.tmp) + ": " + strerror(errno);
}

// Empty, or why a track of `frames` frames at the rate and channels of the opens so far
// cannot be written: a WAV file holds at most 4 GiB.
std::string track_too_long(i64 frames)
{
    Track t = track(r.opens, frames * 1000 * o.den, o.num);
    if (uint64_t(t.frames) * uint64_t(t.channels) * 2 <= wav_limit)
        return "";
    char b[200];
    snprintf(b, sizeof b, "a sound track of %lld s at %d Hz, %d channel%s, is more than a WAV file holds (4 GiB)",
             (long long)(frames * o.den / o.num), t.rate, t.channels, t.channels > 1 ? "s" : "");
    return b;
}

// Runs ffmpeg to the end; empty when it succeeded, else why not. ffmpeg can report a
// failure (a full disk while it writes the trailer) and still exit 0: with only errors
// shown, anything it says is a failure.
static std::string run_ffmpeg(const std::vector<std::string> &args)
{
    std::vector<std::string> a = {find_on_path("ffmpeg"), "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    a.insert(a.end(), args.begin(), args.end());
    ErrorText says;
    int err = says.open();
    int st = 0;
    r.muxer = spawn(a, nullptr, nullptr, -1, err);
    says.started();
    bool ok = r.muxer > 0 && waitpid(r.muxer, &st, 0) == r.muxer && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    r.muxer = -1;
    std::string text = says.finish();
    return !text.empty() ? text : ok ? "" : "it failed";
}

// The picture is encoded; adds the sound and moves the video into place. Empty when
// that went well, else what ffmpeg said.
static std::string finish_video(const Track *sound)
{
    if (!w.to_encoder)
        return "it never started";
    if (std::string said = end_encoder(); !said.empty())
        return said;
    bool mkv = ends_with(o.out, ".mkv");
    std::vector<std::string> a = {"-i", w.video};
    if (sound) {
        std::string wav = r.tmp + "/sound.wav";
        if (!write_wav(wav, *sound))
            return "cannot write its sound in " + r.tmp + ": " + strerror(errno);
        a.insert(a.end(), {"-i", wav, "-map", "0:v", "-map", "1:a", "-c:a"});
        a.insert(a.end(), !o.lossless ? "aac" : mkv ? "flac" : "alac");
        if (!o.lossless)
            a.insert(a.end(), {"-b:a", "192k"});
    }
    a.insert(a.end(), {"-c:v", "copy", "-fflags", "+bitexact", "-flags", "+bitexact", "-map_metadata", "-1",
                       "-f", mkv ? "matroska" : "mp4", w.partial});
    return run_ffmpeg(a);
}

// The names a folder output may hold of ours: frame-NNNNNN.png, sound.wav,
// sound-K.wav, sheet.png, run.txt, stdout.txt and stderr.txt. Nothing else is touched.
static bool ours(const std::string &name)
{
    auto digits = [&](size_t from, size_t to, size_t least) {
        return to >= from + least && name.find_first_not_of("0123456789", from) >= to;
    };
    size_t n = name.size();
    return (name.rfind("frame-", 0) == 0 && n > 10 && name.compare(n - 4, 4, ".png") == 0 && digits(6, n - 4, 6)) ||
           (name.rfind("sound-", 0) == 0 && n > 10 && name.compare(n - 4, 4, ".wav") == 0 && digits(6, n - 4, 1)) ||
           name == "sound.wav" || name == "sheet.png" || name == "run.txt" || name == "stdout.txt" ||
           name == "stderr.txt";
}

// Why a file could not be made at `path`: a missing folder is named.
static std::string reason(const std::string &path, int e)
{
    std::string dir = fs::path(path).parent_path().string();
    if (e == ENOENT && !dir.empty() && !fs::exists(dir))
        return "there is no folder " + dir;
    return strerror(e);
}

// Checks that the output can be written, before the show starts, and holds it for this
// run alone: a lock that ends with the process, however it ends. A folder's files are
// made in a hidden folder inside it and moved out once the run has succeeded, so a
// failed or interrupted run leaves whatever was there before.
void prepare_output()
{
    std::error_code ec;
    if (o.kind == FOLDER) {
        if (fs::exists(o.out, ec) && !fs::is_directory(o.out, ec))
            bad("cannot write into %s: it is a file, not a folder", o.out.c_str());
        if (!fs::create_directories(o.out, ec) && ec)
            bad("cannot make the folder %s: %s", o.out.c_str(), ec.message().c_str());
        int dir = open(o.out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // held to the end
        if (dir >= 0 && flock(dir, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            bad("the folder %s is in use by another capture: wait until it ends, or give another --out", o.out.c_str());
        std::vector<std::string> others;  // of our names, that this run will surely not write
        for (const auto &d : fs::directory_iterator(o.out, ec)) {
            std::string name = d.path().filename().string();
            if (!ours(name))
                continue;
            // a folder of such a name would stop the files moving in halfway, some replaced
            if (d.symlink_status(ec).type() == fs::file_type::directory)
                bad("the folder %s holds a folder %s, where a capture writes a file: give another --out", o.out.c_str(),
                    name.c_str());
            w.earlier = true;
            i64 k = name[0] == 'f' ? std::strtoll(name.c_str() + 6, nullptr, 10) : -1;
            if ((k >= 0 && (k >= o.total || !wanted(k) || name != name_of(k))) || (name == "sheet.png" && !o.want_sheet))
                others.push_back(name);
        }
        if (ec)
            bad("cannot read the folder %s: %s", o.out.c_str(), ec.message().c_str());
        std::sort(others.begin(), others.end());
        if (!others.empty() && !o.overwrite)
            bad("the folder %s holds %s%s, which this capture would not write: give --overwrite to remove them, or "
                "another --out",
                o.out.c_str(), others[0].c_str(),
                others.size() > 1 ? (" and " + std::to_string(others.size() - 1) + " more").c_str() : "");
        std::string tmpl = o.out + "/.capture-XXXXXX";
        if (!mkdtemp(&tmpl[0]))
            bad("cannot write into the folder %s: %s", o.out.c_str(), strerror(errno));
        w.stage = tmpl;
        return;
    }
    if (fs::is_directory(o.out, ec))  // found now, not after the whole run
        bad("cannot write %s: it is a folder", o.out.c_str());
    // opened without emptying it, as another capture may be writing it; and locked only
    // if it is still the file of that name (not one just finished and renamed)
    std::string partial = o.out + ".partial";
    int f = -1;
    for (int tries = 0; f < 0; tries++) {
        f = open(partial.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (f < 0)
            bad("cannot write %s: %s", o.out.c_str(), reason(o.out, errno).c_str());
        if (flock(f, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            bad("another capture is writing %s: wait until it ends, or give another --out", o.out.c_str());
        struct stat a, b;
        if (fstat(f, &a) != 0 || stat(partial.c_str(), &b) != 0 || a.st_ino != b.st_ino || a.st_dev != b.st_dev) {
            close(f);
            f = -1;
            if (tries == 3)
                bad("cannot write %s: another capture keeps writing it", o.out.c_str());
        }
    }
    w.partial = partial;  // ours from here on, held to the end
    if (ftruncate(f, 0) != 0) {
        int e = errno;
        drop_output();
        bad("cannot write %s: %s", o.out.c_str(), strerror(e));
    }
    if (o.kind == VIDEO && find_on_path("ffmpeg").empty()) {
        drop_output();
        bad("a video needs ffmpeg, which is not installed here (Debian package: ffmpeg)");
    }
}

static bool write_run_txt(const std::string &path, bool complete, const Ending &e, i64 frames)
{
    std::ofstream f(path);
    f << "complete " << (complete ? "yes" : "no") << "\n";
    f << "frames " << frames << "\n";
    if (e.by_exit)
        f << "exit " << e.status << "\n";
    else if (e.signal)
        f << "exit signal-" << e.signal << "\n";
    else
        f << "exit running\n";
    f << "fps " << o.num << "/" << o.den << "\n";
    f << "sound_opens " << r.opens.size() << "\n";
    if (!complete)
        f << "error " << r.error << "\n";
    f.close();
    return bool(f);
}

static std::string interruption()
{
    return std::string("interrupted by SIG") + sigabbrev_np(interrupted);
}

// Decides whether the run went as asked, and how many frames it recorded.
i64 judge(const Ending &e)
{
    i64 frames = o.total;
    if (interrupted)  // nothing more is recorded or written
        r.error = interruption();
    if (r.error.empty()) {
        if (e.by_length && o.until_exit)
            r.error = "the show did not end within the length (" + std::to_string(o.total) + " frames)";
        else if (e.by_exit && !o.until_exit)
            r.error = "the show exited early, with status " + std::to_string(e.status) + ", at frame " +
                      std::to_string(e.tick / (1000 * o.den)) + " of " + std::to_string(o.total);
        else if (!r.presented && !(o.until_exit && e.by_exit))
            r.error = "the show never presented a picture";
    }
    // a show that exits has the frames that ended before it did, whether it was asked to
    // (--until-exit) or exited early: run.txt counts the same either way
    if (e.by_exit)
        frames = std::min(o.total, e.tick / (1000 * o.den));
    if (r.error.empty() && r.presented)
        record_until(frames);
    if ((!r.error.empty() && !e.by_exit) || !r.presented)
        frames = std::min(frames, r.next);
    if (r.error.empty() && frames == 0 && (o.kind == VIDEO || o.kind == SHEET))
        r.error = "the show ended before its first frame: a video or a contact sheet needs one";
    if (r.error.empty() && (o.kind == SHEET || o.want_sheet) && w.sheet.taken == 0 && !w.thumb_at.empty())
        r.error = "the show ended after " + std::to_string(frames) + " frames, before the contact sheet's first " +
                  "thumbnail (frame " + std::to_string(w.thumb_at[0]) + "): give a shorter length";
    progress(true);
    if (int failed = w.png.finish(); failed && r.error.empty())
        r.error = "cannot write the PNG frames into " + o.out + ": " + strerror(failed);
    return frames;
}

// The sound, the sheet or the video, once every frame is in.
void write_outputs(i64 frames)
{
    Track sound = track(r.opens, frames * 1000 * o.den, o.num);
    if ((o.kind == TRACK || (o.kind != SHEET && !r.opens.empty())) && !(r.error = track_too_long(frames)).empty())
        return;
    bool ok = true;
    if (!r.opens.empty())
        ok = end_sound(r.opens.back());  // the others ended as the next began
    if (o.kind == FOLDER) {
        for (size_t k = 0; k < r.opens.size(); k++)
            w.written.push_back("sound-" + std::to_string(k) + ".wav");
        // A show that never opens its sound gets no sound.wav (run.txt says sound_opens 0): a
        // track of silence as long as the picture would tell nothing more, and cost gigabytes,
        // or more than a WAV file holds, for a long recording of frames.
        if (ok && !r.opens.empty()) {
            w.written.push_back("sound.wav");
            ok = write_wav(w.stage + "/sound.wav", sound);
        }
        if (ok && o.want_sheet) {
            w.written.push_back("sheet.png");
            sheet_trim(w.sheet);
            ok = write_png(w.stage + "/sheet.png", w.sheet.im);
        }
    } else if (o.kind == TRACK) {
        ok = write_wav(w.partial, sound);
    } else if (o.kind == SHEET) {
        sheet_trim(w.sheet);
        ok = write_png(w.partial, w.sheet.im);
    } else if (std::string why = finish_video(r.opens.empty() ? nullptr : &sound); !why.empty()) {
        r.error = "ffmpeg could not make " + o.out + ": " + why;
        return;
    }
    if (!ok)
        r.error = "cannot write " + o.out + ": " + strerror(errno);
}

// A successful folder: ours come out of the hidden folder, run.txt last, replacing files
// of the same names; other files of our names stay, unless --overwrite removes them, or
// the run fails there. Empty when all went well, else why not.
static std::string publish(const Ending &e, i64 frames)
{
    std::error_code ec;
    std::string fail = "cannot move the frames into " + o.out + ": ";
    for (const char *name : {"stdout.txt", "stderr.txt"})  // the show's, when it wrote any
        if (fs::file_size(r.work + "/" + name, ec) > 0 && !ec) {
            if (!fs::copy_file(r.work + "/" + name, w.stage + "/" + name, ec))
                return fail + ec.message();
            w.written.push_back(name);
        }
    if (!write_run_txt(w.stage + "/run.txt", true, e, frames))
        return fail + strerror(errno);
    w.written.push_back("run.txt");
    std::set<std::string> mine(w.written.begin(), w.written.end());
    std::vector<fs::path> others;  // of our names, but not this run's
    for (const auto &d : fs::directory_iterator(o.out, ec))
        if (ours(d.path().filename().string()) && !mine.count(d.path().filename().string()))
            others.push_back(d.path());
    if (!others.empty() && !o.overwrite)
        return "the folder " + o.out + " holds " + others[0].filename().string() +
               ", which this capture did not write: give --overwrite to remove it, or another --out";
    for (const fs::path &f : others)
        fs::remove(f, ec);
    for (const std::string &name : w.written)
        if (rename((w.stage + "/" + name).c_str(), (o.out + "/" + name).c_str()) != 0)
            return fail + strerror(errno);
    return "";
}

// A failed folder without an earlier capture in it says why in run.txt, beside the
// show's own stdout.txt and stderr.txt; an earlier capture is left as it was.
static void record_failure(const Ending &e, i64 frames)
{
    if (w.earlier)
        return;
    std::error_code ec;
    for (const char *name : {"stdout.txt", "stderr.txt"})
        if (fs::file_size(r.work + "/" + name, ec) > 0 && !ec)
            fs::copy_file(r.work + "/" + name, o.out + "/" + name, fs::copy_options::overwrite_existing, ec);
    write_run_txt(o.out + "/run.txt", false, e, frames);
}


void drop_output()
{
    if (!w.stage.empty())
        rmdir(w.stage.c_str());
    if (!w.partial.empty())
        unlink(w.partial.c_str());
}

void start_outputs()
{
    if (o.kind == SHEET || o.want_sheet) {
        i64 n = std::min<i64>(o.sheet, o.total);
        for (i64 i = 0; i < n; i++)  // the middles of n equal stretches
            w.thumb_at.push_back((2 * i + 1) * o.total / (2 * n));
    }
    if (o.kind == FOLDER)
        w.png.start(int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 16)));  // their bytes are the same on any number
}

void conclude(const Ending &e, i64 frames)
{
    if (w.to_encoder)  // a video that failed on the way
        end_encoder();
    if (interrupted)
        r.error = interruption();
    std::error_code ec;
    if (o.kind == FOLDER) {
        if (r.error.empty())
            r.error = publish(e, frames);
        fs::remove_all(w.stage, ec);  // first: on a full disk it makes room for run.txt
        if (!r.error.empty())
            record_failure(e, frames);
    } else {
        if (r.error.empty() && rename(w.partial.c_str(), o.out.c_str()) != 0)
            r.error = "cannot write " + o.out + ": " + strerror(errno);
        unlink(w.partial.c_str());
    }
}
