// entry: the start of a show in a web page. Its two standard streams go to the page's
// console, there are no files; the show's SDL_main runs, and its end (a return or an
// exit) is handed to the page, which goes back to the list.
#include <SDL.h>
#include <cstdlib>

int SDL_main(int argc, char **argv);

int main(int argc, char **argv)
{
    SDL_Init(SDL_INIT_NOPARACHUTE);
    atexit(SDL_Quit);
    SDL_main(argc, argv);
    exit(0);
}
