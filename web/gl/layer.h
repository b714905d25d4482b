// What the web platform layer calls: the layer's start on a new context and its end of a frame.
#ifndef WEBGL_LAYER_H
#define WEBGL_LAYER_H

#ifdef __cplusplus
extern "C" {
#endif

// The canvas's WebGL context of w x h pixels is current: GL's state begins anew.
void webgl_layer_start(int w, int h);
// Draws what is still pending, before the frame is shown or read.
void webgl_layer_finish(void);
// A check run's frame that may be recorded later: keeps the finished frame GPU-side (true),
// or cannot (false: read it now). The frame has an alpha channel.
int webgl_layer_keep(void);
// Reads the frame kept last into rgba, as glReadPixels reads the canvas (RGBA, bottom up).
void webgl_layer_read_kept(void *rgba);

#ifdef __cplusplus
}
#endif

#endif
