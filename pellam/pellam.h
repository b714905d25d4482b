// pellam: the state the stages share and the functions that draw one frame of each.
#pragma once
#include <SDL.h>

extern const int W, H;   // window size; W is also the row length of the frame buffer
extern SDL_Surface *b;   // the display surface
extern Uint32 *V;        // its pixels, 0x00RRGGBB, pixel (x, y) at V[y*W + x]
extern char sf[16];      // label of the current stage, drawn at the top left
extern Uint32 n;         // deadline of the current stage on the tick clock
extern const double k;   // degrees to radians, with pi taken as 3.14

extern int mx, my;       // court: the ball's left and top; scroller: the text's offset
extern int ix, iy;       // court: the ball's velocity; road: the clock in ms times 1000
extern int px, py;       // court: the bats' tops; road: the road's edges; maze: the camera
extern int c;            // road: the dashes' phase; maze: the cell that stopped the ray
extern float t;          // maze: the orbit angle in degrees
extern float h[8];       // maze: h[0] is the heading in degrees
extern float t0;         // scroller: the clock when the credits began

extern const Uint32 fo[25 * 15];  // block font, 15 rows of 8 bits per letter a..y
extern const char st[];           // the credit text

// Fills a rectangle of b; the order is top, width, height, left, colour.
void Q(int top, int width, int height, int left, int colour);
// Draws count characters of s in 80x150 block cells along the top, starting at x0.
void label(const char *s, int count, int x0);
// Starts the credits at the given clock value.
void scroll_start(Uint32 now);
// One frame of the credits; false once the text has gone past -19700.
bool scroll(Uint32 now);
// Starts the court: ball at (99, my), bats at 20 and 350.
void court_start();
// One frame of the court; false (and nothing to show) once the left bat passes 329.
bool court();
// One frame of the road; the bend follows t1, the dashes follow t2.
void road(Uint32 t1, Uint32 t2);
// One frame of the maze at the given clock value.
void maze(Uint32 now);
