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

#ifdef __cplusplus
}
#endif

#endif
