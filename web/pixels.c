// pixels: fills, clipping and blits of 32-bit memory pictures by the desktop library's rules.
#include "pixels.h"
#include <string.h>

// One axis of a rectangle cut to the clip: each axis on its own, a width below 0 held at 0.
static void cut(int *at, int *len, int lo, int size)
{
    int a = *at, b = *at + *len;
    if (a < lo)
        a = lo;
    if (b > lo + size)
        b = lo + size;
    *at = a;
    *len = b > a ? b - a : 0;
}

// Fills r (the whole clip without one) cut to the clip, and hands the cut rectangle back
// in r, as the desktop library does. An empty r stays where it was, with no size.
void px_fill(px_pic *d, px_rect *r, uint32_t colour)
{
    int x = d->clip.x, y = d->clip.y, w = d->clip.w, h = d->clip.h;
    if (r) {
        if (r->w == 0 || r->h == 0) {
            r->w = r->h = 0;
            return;
        }
        x = r->x, y = r->y, w = r->w, h = r->h;
        cut(&x, &w, d->clip.x, d->clip.w);
        cut(&y, &h, d->clip.y, d->clip.h);
        r->x = (int16_t)x, r->y = (int16_t)y, r->w = (uint16_t)w, r->h = (uint16_t)h;
    }
    for (int j = 0; j < h && w > 0; j++) {
        uint32_t *row = (uint32_t *)(d->p + (y + j) * d->pitch) + x;
        for (int i = 0; i < w; i++)
            row[i] = colour;
    }
}

// The per-pixel alpha blend as the desktop library computes it: no alpha leaves the
// pixel, full alpha copies the source word, and between them each byte (alpha too) is
// the source's share plus the destination's, each rounded down on its own.
uint32_t px_blend(uint32_t s, uint32_t d)
{
    uint32_t a = s >> 24, r = 0;
    if (a == 0)
        return d;
    if (a == 255)
        return s;
    for (int sh = 0; sh < 32; sh += 8) {
        uint32_t sv = s >> sh & 255, dv = d >> sh & 255;
        r |= ((sv * (sh == 24 ? 255 : a) >> 8) + (dv * (255 - a) >> 8)) << sh;
    }
    return r;
}

// Copies (or with blend, blends) sr of s (all of it without one) to dr's corner of d
// (the top left without one): cut to s, then to d's clip, with the drawn rectangle
// handed back in dr. Rows are copied in the order that keeps an overlapping copy within
// one picture right.
int px_blit(const px_pic *s, const px_rect *sr, px_pic *d, px_rect *dr, int blend)
{
    int sx = 0, sy = 0, w = s->w, h = s->h;
    int dx = dr ? dr->x : 0, dy = dr ? dr->y : 0;
    if (sr) {
        sx = sr->x, sy = sr->y, w = sr->w, h = sr->h;
        if (sx < 0) { w += sx; dx -= sx; sx = 0; }
        if (sy < 0) { h += sy; dy -= sy; sy = 0; }
        if (w > s->w - sx) w = s->w - sx;
        if (h > s->h - sy) h = s->h - sy;
    }
    int cx = d->clip.x, cy = d->clip.y;
    if (dx < cx) { w -= cx - dx; sx += cx - dx; dx = cx; }
    if (dy < cy) { h -= cy - dy; sy += cy - dy; dy = cy; }
    if (w > cx + d->clip.w - dx) w = cx + d->clip.w - dx;
    if (h > cy + d->clip.h - dy) h = cy + d->clip.h - dy;
    if (w <= 0 || h <= 0) {
        if (dr)
            dr->w = dr->h = 0;
        return 0;
    }
    if (dr)
        dr->x = (int16_t)dx, dr->y = (int16_t)dy, dr->w = (uint16_t)w, dr->h = (uint16_t)h;
    int up = s->p == d->p && dy > sy;  // copying down within one picture: bottom row first
    for (int j = 0; j < h; j++) {
        int k = up ? h - 1 - j : j;
        const uint32_t *from = (const uint32_t *)(s->p + (sy + k) * s->pitch) + sx;
        uint32_t *to = (uint32_t *)(d->p + (dy + k) * d->pitch) + dx;
        if (!blend) {
            memmove(to, from, (size_t)w * 4);
            continue;
        }
        for (int i = 0; i < w; i++)
            to[i] = px_blend(from[i], to[i]);
    }
    return 0;
}
