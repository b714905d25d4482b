# The OpenGL 1.1 + GLU layer over WebGL for the web build of the OpenGL shows: its sources,
# the folder of its GL/gl.h and GL/glu.h (to come before any other), and its link flags.
set(WEBGL_LAYER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(WEBGL_LAYER_SOURCES ${WEBGL_LAYER_DIR}/gl.cpp ${WEBGL_LAYER_DIR}/glu.cpp)
set(WEBGL_LAYER_INCLUDE ${WEBGL_LAYER_DIR}/include)
# The layer draws through emscripten's own WebGL 1 calls; no GL emulation.
set(WEBGL_LAYER_LINK_FLAGS -sMAX_WEBGL_VERSION=1 -sMIN_WEBGL_VERSION=1)
