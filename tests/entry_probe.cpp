// entry_probe: a show of nothing for the entry's tests; writes "out" and "err" lines
// to the streams its first argument names ("out", "err", "both").
#include <cstdio>
#include <cstring>

int SDL_main(int argc, char **argv)
{
    const char *what = argc > 1 ? argv[1] : "";
    if (!strcmp(what, "out") || !strcmp(what, "both"))
        printf("out\n");
    if (!strcmp(what, "err") || !strcmp(what, "both"))
        fprintf(stderr, "err\n");
    return 7;  // discarded: the process still ends with status 0
}
