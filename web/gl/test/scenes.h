// The check scenes, drawn once through the layer and once through desktop GL.
#pragma once

struct Scene {
    const char *name;
    void (*draw)(void);
};

#define SCENE_W 160  // the scenes' picture
#define SCENE_H 120

namespace lay {
extern const Scene scenes[];
extern const int count;
}
namespace ref {
extern const Scene scenes[];
extern const int count;
}
