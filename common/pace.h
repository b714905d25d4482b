// pace: the steady 1/60 s timeline that presents of a show stepping once per frame wait for.
#pragma once

// The timeline of slots: slot k lies k/60 s after the origin.
struct Timeline {
    long long t0 = -1;  // the origin, in ns of the monotonic clock; -1 before the first present
    long long k = 0;    // the slot the last present went out at
};

// The time, in ns, at which a present asked for at `now` goes out: the next slot when it
// is still to come; at once, with the timeline starting again there, for the first
// present and for one that is later than its slot, so a stall is never made up in a burst.
long long pace_slot(Timeline &t, long long now);
