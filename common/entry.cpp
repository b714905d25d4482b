// entry: the start every show shares. The two standard streams go to files in the
// working directory, the library is started with no subsystems, and the show's
// SDL_main runs; the library is shut down at exit. Ctrl-C, SIGTERM and SIGHUP end the
// show as its own ending would, and the process then dies of that signal.
#include <SDL.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int SDL_main(int argc, char **argv);
extern "C" int __real_SDL_PollEvent(SDL_Event *event);

static char out_path[PATH_MAX];  // absolute path of stdout.txt, empty while stdout is not redirected
static char err_path[PATH_MAX];  // the same for stderr.txt
static std::atomic<int> caught;  // the ending signal that has arrived, 0 while none has
static int handed;               // ending events handed to the show since it arrived

// Sends the stream on descriptor fd into the file name in the working directory. When
// the file cannot be created (a read-only folder) the stream stays where it was.
static void redirect(FILE *f, int fd, const char *name, char *path)
{
    char dir[PATH_MAX];
    if (!getcwd(dir, sizeof dir) || strlen(dir) + strlen(name) + 2 > PATH_MAX)
        return;
    int nfd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (nfd < 0)
        return;
    fflush(f);
    dup2(nfd, fd);
    close(nfd);
    snprintf(path, PATH_MAX, "%s/%s", dir, name);
}

// Deletes a redirect file that nothing was written to.
static void remove_if_empty(FILE *f, int fd, const char *path)
{
    struct stat st;
    if (!*path)
        return;
    fflush(f);
    if (fstat(fd, &st) == 0 && st.st_size == 0)
        unlink(path);
}

static void remove_empty_outputs()
{
    remove_if_empty(stdout, 1, out_path);
    remove_if_empty(stderr, 2, err_path);
}

// Records the signal for the show's next look at its events. One sent again while the
// show is ending (timeout sends it to the show and to its group) changes nothing.
static void on_signal(int sig)
{
    if (!caught.load())
        caught.store(sig);
}

// The last exit handler: after a signal, the process dies of it, so that whoever started
// the show (a shell script too) sees it was interrupted.
static void die_of_signal()
{
    int sig = caught.load();
    if (!sig)
        return;
    fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

// After a signal the show is handed its own ending instead of what the window sends: the
// close request (the end of the shows that end on it, ignored by the others), then
// Escape (the end of every other show, or of its current stage); a show still asking
// after both is ended here.
extern "C" int __wrap_SDL_PollEvent(SDL_Event *event)
{
    if (!caught.load())
        return __real_SDL_PollEvent(event);
    if (handed == 2)
        exit(0);
    if (event) {
        memset(event, 0, sizeof *event);
        if (handed++ == 0) {
            event->type = SDL_QUIT;
        } else {
            event->type = SDL_KEYDOWN;
            event->key.state = SDL_PRESSED;
            event->key.keysym.sym = SDLK_ESCAPE;
        }
    }
    return 1;
}

int main(int argc, char **argv)
{
    atexit(die_of_signal);  // registered first, so it runs last
    // Installed before the library starts, which then leaves these signals alone instead
    // of turning them into a close request; a signal the caller ignores (nohup) stays ignored.
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;  // the library's own waits go on as without a handler
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &sa, nullptr);
    }

    redirect(stdout, 1, "stdout.txt", out_path);
    redirect(stderr, 2, "stderr.txt", err_path);
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    setvbuf(stderr, nullptr, _IONBF, 0);
    atexit(remove_empty_outputs);  // registered before SDL_Quit, so it runs after it
    if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) {
        fprintf(stderr, "%s: %s\n", "WinMain() error", SDL_GetError());
        return 1;
    }
    atexit(SDL_Quit);
    SDL_main(argc, argv);
    return 0;
}
