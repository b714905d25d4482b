# The OpenGL 1.1 + GLU layer over WebGL for the web build of the OpenGL shows: its sources,
# the folder of its GL/gl.h and GL/glu.h (to come before any other), and its link options.
set(GL_LAYER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/gl.cpp ${CMAKE_CURRENT_LIST_DIR}/glu.cpp)
set(GL_LAYER_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/include)
# The layer draws through emscripten's own WebGL 1 calls; no GL emulation. Allocation
# never waits for the page (no new-handler is set), so the functions that may grow a
# vector, every call of the layer among them, are left without the waiting machinery
# that otherwise slows them by half.
set(GL_LAYER_OPTIONS -sMAX_WEBGL_VERSION=1 -sMIN_WEBGL_VERSION=1 "-sASYNCIFY_REMOVE=['operator.new(unsigned.long)']")
