// rand: the C library's generator as glibc has it, so the shows draw the same numbers in a
// browser: an additive feedback generator over a table of 31 words (or 7, 15, 63, or a
// linear congruential one for a table too small), seeded by a Park-Miller sequence.
#include <stddef.h>
#include <errno.h>
#include "glibc_random.h"

// table size and tap distance of the five kinds, by table bytes: < 32, < 64, < 128, < 256, more
static const int degs[5] = {0, 7, 15, 31, 63};
static const int seps[5] = {0, 3, 1, 3, 1};

int random_r(struct random_data *buf, int32_t *result)
{
    if (!buf || !result)
        return -1;
    int32_t *state = buf->state;
    if (buf->rand_type == 0) {
        int32_t v = (int32_t)(((uint32_t)state[0] * 1103515245u + 12345u) & 0x7fffffff);
        state[0] = v;
        *result = v;
        return 0;
    }
    int32_t *f = buf->fptr, *r = buf->rptr;
    uint32_t v = (uint32_t)*f + (uint32_t)*r;
    *f = (int32_t)v;
    *result = (int32_t)(v >> 1);
    if (++f >= buf->end_ptr) {
        f = state;
        ++r;
    } else if (++r >= buf->end_ptr) {
        r = state;
    }
    buf->fptr = f;
    buf->rptr = r;
    return 0;
}

// The table starts from 16807^i * seed modulo 2^31 - 1 (seed 0 counts as 1), and the first
// ten rounds of the table are thrown away.
int srandom_r(unsigned int seed, struct random_data *buf)
{
    if (!buf || buf->rand_type < 0 || buf->rand_type > 4)
        return -1;
    int32_t *state = buf->state;
    if (seed == 0)
        seed = 1;
    state[0] = (int32_t)seed;
    if (buf->rand_type == 0)
        return 0;
    int32_t word = (int32_t)seed;
    for (int i = 1; i < buf->rand_deg; i++) {
        // 16807 * word mod (2^31 - 1) without overflow
        int32_t hi = word / 127773, lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        state[i] = word;
    }
    buf->fptr = &state[buf->rand_sep];
    buf->rptr = &state[0];
    int32_t discard;
    for (int k = buf->rand_deg * 10; k > 0; k--)
        random_r(buf, &discard);
    return 0;
}

// The first word of statebuf records the kind; the table follows it.
int initstate_r(unsigned int seed, char *statebuf, size_t statelen, struct random_data *buf)
{
    if (!buf || statelen < 8) {
        errno = EINVAL;
        return -1;
    }
    int type = statelen < 32 ? 0 : statelen < 64 ? 1 : statelen < 128 ? 2 : statelen < 256 ? 3 : 4;
    int32_t *state = &((int32_t *)statebuf)[1];
    buf->rand_type = type;
    buf->rand_deg = degs[type];
    buf->rand_sep = seps[type];
    buf->state = state;
    buf->end_ptr = &state[degs[type]];
    srandom_r(seed, buf);
    state[-1] = type == 0 ? 0 : 5 * (int32_t)(buf->rptr - state) + type;
    return 0;
}

static int32_t table[32];        // rand's own: the kind word and 31 words, seeded with 1
static struct random_data rd;    // the generator over that table
static int ready;                // table has been seeded

int rand(void)
{
    if (!ready)
        srand(1);
    int32_t r;
    random_r(&rd, &r);
    return r;
}

void srand(unsigned int seed)
{
    if (!ready) {
        initstate_r(seed, (char *)table, sizeof table, &rd);
        ready = 1;
        return;
    }
    srandom_r(seed, &rd);
}
