// The GLU subset the pack's shows call: perspective, look-at, quadrics and mipmaps.
#ifndef GL_GLU_H
#define GL_GLU_H

#include <GL/gl.h>

#define GLU_SMOOTH 100000
#define GLU_FLAT 100001
#define GLU_NONE 100002
#define GLU_POINT 100010
#define GLU_LINE 100011
#define GLU_FILL 100012
#define GLU_SILHOUETTE 100013
#define GLU_OUTSIDE 100020
#define GLU_INSIDE 100021
// Returned by gluBuild2DMipmaps itself, and a different number from GL_INVALID_ENUM, which
// glGetError reports.
#define GLU_INVALID_ENUM 100900
#define GLU_INVALID_VALUE 100901

#ifdef __cplusplus
extern "C" {
#endif

// Left incomplete here, its fields being in glu.cpp: callers can only hold a pointer and change it
// through the setters.
typedef struct GLUquadric GLUquadric;
typedef GLUquadric GLUquadricObj;

// fovy is the full vertical angle in degrees. With zNear equal to zFar, or an aspect of 0, the
// current matrix is left as it is.
void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar);
void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
               GLdouble ux, GLdouble uy, GLdouble uz);
// The caller owns the result and hands it to gluDeleteQuadric.
GLUquadric *gluNewQuadric(void);
void gluDeleteQuadric(GLUquadric *q);
void gluQuadricNormals(GLUquadric *q, GLenum normals);
void gluQuadricTexture(GLUquadric *q, GLboolean texture);
void gluQuadricOrientation(GLUquadric *q, GLenum orientation);
void gluQuadricDrawStyle(GLUquadric *q, GLenum style);
void gluSphere(GLUquadric *q, GLdouble radius, GLint slices, GLint stacks);
void gluPartialDisk(GLUquadric *q, GLdouble inner, GLdouble outer, GLint slices, GLint loops,
                    GLdouble start, GLdouble sweep);
// Returns 0 once the levels are sent, or a GLU error code before any image is.
GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                        GLenum format, GLenum type, const void *data);

#ifdef __cplusplus
}
#endif

#endif
