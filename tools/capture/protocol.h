// protocol: what the preload library inside a show tells the capture command, over a pipe.
#pragma once
#include <cstdint>

// Virtual time is counted in ticks of 1/fps_num milliseconds, so that every vertical
// blank (k * 1000 * fps_den / fps_num ms) falls on a whole tick.
//
// The command passes its settings in the environment of the show:
//   CAPTURE_FD      the descriptor of the pipe's writing end
//   CAPTURE_FPS     "num/den", reduced
//   CAPTURE_END     the tick at which the recording is over
//   CAPTURE_UNTIL_EXIT  "1" when the show must end by itself by CAPTURE_END
//   CAPTURE_WINDOW  "1" when a real window is watched: pictures are presented there too
//   CAPTURE_TIME    what time() returns at tick 0, in seconds
//   CAPTURE_TICKS   what SDL_GetTicks returns at tick 0, in ms (0 to 2^32 - 1)
//   CAPTURE_SHM     "fd:bytes:count:back": a shared memory of `count` slots of `bytes` each,
//                   where pictures go; the command writes a byte to the pipe `back` for each
//                   slot it has emptied, in the order they were sent
//   CAPTURE_EVENTS  a file holding the key script, resolved: "tick:kind:value;..." in delivery order,
//                   kind k = key press (value = key symbol), q = close request,
//                   m = mouse motion (value = how many events)

// Each message is a header followed by `size` bytes.
struct Message {
    uint32_t type;
    uint32_t size;
};

enum : uint32_t {
    MSG_PICTURE = 1,  // Picture, then (unless in a slot) w * h words 0x00RRGGBB, top row first
    MSG_OPEN,         // AudioOpen: the format the show asked for
    MSG_START,        // int64 tick: playback starts (or resumes)
    MSG_STOP,         // int64 tick: playback stops (pause or close)
    MSG_SOUND,        // the bytes one callback wrote
    MSG_END,          // End: the recording is over, or the show is exiting
    MSG_HEADLESS,     // the name of the video driver: a watched show found no display
};

struct Picture {
    int64_t frame;  // the frame it is presented in
    int32_t w, h;
    int32_t slot;   // the slot of shared memory holding the words, or -1: they follow
    int32_t pad;
};

struct AudioOpen {
    int32_t freq;
    uint16_t format;
    uint16_t channels;
    uint16_t samples;
    uint16_t pad;
};

struct End {
    int64_t tick;     // the virtual clock at the end
    int32_t by_exit;  // 1 when the show is exiting by itself, 0 when the length ran out
    int32_t pad;
};
