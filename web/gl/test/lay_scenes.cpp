// The check scenes through the layer (its calls renamed by prefix.h).
#include "prefix.h"
#include <GL/gl.h>
#include <GL/glu.h>
#include "scenes.h"
#include <cmath>
namespace lay {
#include "scenes.inc"
}
