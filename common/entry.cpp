// entry: the start every show shares. The two standard streams go to files in the
// working directory, the library is started with no subsystems, and the show's
// SDL_main runs; the library is shut down at exit.
#include <SDL.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int SDL_main(int argc, char **argv);

static char out_path[PATH_MAX];  // absolute path of stdout.txt, empty while stdout is not redirected
static char err_path[PATH_MAX];  // the same for stderr.txt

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

int main(int argc, char **argv)
{
    redirect(stdout, 1, "stdout.txt", out_path);
    redirect(stderr, 2, "stderr.txt", err_path);
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    setvbuf(stderr, nullptr, _IONBF, 0);
    atexit(remove_empty_outputs);  // registered first, so it runs after SDL_Quit
    if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) {
        fprintf(stderr, "%s: %s\n", "WinMain() error", SDL_GetError());
        return 1;
    }
    atexit(SDL_Quit);
    SDL_main(argc, argv);
    return 0;
}
