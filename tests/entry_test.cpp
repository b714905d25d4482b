// The shared entry: where the two streams go, which files stay, and a library that
// will not start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

struct Probe {
    std::string scratch;  // the folder made for this run, removed with the result
    std::string dir;  // the working directory the probe ran in
    int status;       // its exit status
    std::string out, err;  // what reached the original streams
    ~Probe() { std::system(("rm -rf " + scratch).c_str()); }
};

// Runs the probe in dir (a fresh folder when empty) with the given argument, and the
// given library preloaded (in the sanitizer build it may then follow the ASan runtime).
Probe run(const std::string &arg, std::string dir = "", const std::string &preload = "")
{
    char tmpl[] = "/tmp/entry-XXXXXX";
    std::string scratch = mkdtemp(tmpl);
    if (dir.empty())
        dir = scratch;
    std::string cmd = "cd " + dir + " && " + (preload.empty() ? "" : "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" + preload + " ") +
                      BUILD_DIR "/tests/entry_probe " + arg + " >" + scratch + "/o 2>" + scratch + "/e";
    int rc = std::system(cmd.c_str());
    return {scratch, dir, WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(scratch + "/o"), slurp(scratch + "/e")};
}

TEST(Entry, StreamsGoToFilesThatStayOnlyWhenWritten)
{
    struct Case { const char *arg; bool out, err; } cases[] = {
        {"none", false, false}, {"out", true, false}, {"err", false, true}, {"both", true, true},
    };
    for (const Case &c : cases) {
        Probe r = run(c.arg);
        EXPECT_EQ(r.status, 0) << c.arg;  // the show's own result is discarded
        EXPECT_EQ(r.out, "") << c.arg;
        EXPECT_EQ(r.err, "") << c.arg;
        EXPECT_EQ(exists(r.dir + "/stdout.txt"), c.out) << c.arg;
        EXPECT_EQ(exists(r.dir + "/stderr.txt"), c.err) << c.arg;
        EXPECT_EQ(slurp(r.dir + "/stdout.txt"), c.out ? "out\n" : "") << c.arg;
        EXPECT_EQ(slurp(r.dir + "/stderr.txt"), c.err ? "err\n" : "") << c.arg;
    }
}

TEST(Entry, UnwritableFolderLeavesTheStreamsWhereTheyWere)
{
    Probe r = run("both", "/proc");  // no file can be created there, not even by root
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
}

TEST(Entry, LibraryThatCannotStartIsReportedAndFails)
{
    Probe r = run("out", "", BUILD_DIR "/tests/libentry_fail_init.so");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(r.dir + "/stderr.txt"), "WinMain() error: no devices here\n");
    EXPECT_FALSE(exists(r.dir + "/stdout.txt"));  // the show never ran
}

}  // namespace
