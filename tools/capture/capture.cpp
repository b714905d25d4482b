// capture: runs a show under the preload library, headless, on a virtual clock, and
// records what it shows and plays: PNG frames, WAV sound, a video or a contact sheet.
#include "capture.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

static std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    self_dir = fs::canonical("/proc/self/exe").parent_path().string();
    parse_options(argc, argv);
    o.program = find_show();
    std::string preload = find_preload();
    struct sigaction sa = {};
    sa.sa_handler = on_signal;  // no SA_RESTART: a wait is cut short
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    prepare_output();

    const char *t = getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/capture-XXXXXX";
    if (!mkdtemp(&tmpl[0])) {
        int e = errno;
        drop_output();
        bad("cannot make a temporary folder in %s: %s", t && *t ? t : "/tmp", strerror(e));
    }
    r.tmp = tmpl;
    r.work = r.tmp + "/show";
    // the key script goes in a file: in the environment a long one would stop the show starting
    std::string events = r.tmp + "/events.txt";
    errno = 0;
    std::ofstream script(events);
    script << o.events;
    script.close();
    if (!script || mkdir(r.work.c_str(), 0700) != 0) {  // a full disk: the show would miss its keys
        int e = errno ? errno : ENOSPC;  // what a stream that failed on the way leaves unsaid
        std::error_code ec;
        fs::remove_all(r.tmp, ec);
        drop_output();
        bad("cannot write into a temporary folder in %s: %s", t && *t ? t : "/tmp", strerror(e));
    }
    int from_show = start_show(preload, events);
    start_outputs();
    Ending e = r.pid > 0 ? follow(from_show) : Ending();
    close(from_show);

    i64 frames = judge(e);
    if (r.error.empty())
        write_outputs(frames);
    conclude(e, frames);
    std::string err = read_file(r.work + "/stderr.txt");
    std::error_code ec;
    fs::remove_all(r.tmp, ec);
    if (!r.error.empty()) {
        fprintf(stderr, "capture: %s: %s\n", o.show.c_str(), r.error.c_str());
        if (!err.empty() && !interrupted)
            fprintf(stderr, "capture: the show's stderr.txt:\n%s%s", err.c_str(), err.back() == '\n' ? "" : "\n");
        return interrupted ? 128 + interrupted : 1;
    }
    return 0;
}
