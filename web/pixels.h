// pixels: fills, clipping and blits of 32-bit memory pictures by the desktop library's
// rules, in plain types so that a native test can set them beside the real library.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct px_rect {  // laid out as SDL_Rect
    int16_t x, y;
    uint16_t w, h;
} px_rect;

typedef struct px_pic {   // a picture of 0xAARRGGBB words
    uint8_t *p;           // its first row
    int pitch;            // bytes from one row to the next
    int w, h;
    px_rect clip;         // where drawing may reach
} px_pic;

void px_fill(px_pic *d, px_rect *r, uint32_t colour);
int px_blit(const px_pic *s, const px_rect *sr, px_pic *d, px_rect *dr, int blend);
uint32_t px_blend(uint32_t s, uint32_t d);

#ifdef __cplusplus
}
#endif
