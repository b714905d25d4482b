// The check scenes through the desktop's OpenGL and GLU.
#include <GL/gl.h>
#include <GL/glu.h>
#include "scenes.h"
#include <cmath>
namespace ref {
#include "scenes.inc"
}
