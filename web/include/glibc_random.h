// glibc_random.h: the C library's random-number interface as the shows know it from glibc,
// given to every source of the web build (web/rand.c holds the generator).
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct random_data {
    int32_t *fptr;     // the front tap
    int32_t *rptr;     // the rear tap
    int32_t *state;    // the table of the generator's words
    int rand_type;     // 0 for the linear congruential kind, 1-4 for the additive kinds
    int rand_deg;      // words in the table
    int rand_sep;      // distance between the taps
    int32_t *end_ptr;  // just past the table
};

int random_r(struct random_data *buf, int32_t *result);
int srandom_r(unsigned int seed, struct random_data *buf);
int initstate_r(unsigned int seed, char *statebuf, size_t statelen, struct random_data *buf);
int rand(void);
void srand(unsigned int seed);

#ifdef __cplusplus
}
#endif
