// The WebGL 1 calls the layer draws with: emscripten's own names on the web, pointers
// fetched from the GLES 2 library when the layer is built natively for its checks.
#ifndef WEBGL_ES_H
#define WEBGL_ES_H

#include <GL/gl.h>

// The GLES 2 names that desktop OpenGL 1.1 does not have.
#define ES_ARRAY_BUFFER 0x8892
// WebGL reads vertices and indices only from buffer objects, so with a buffer bound here the last
// argument of DrawElements is a byte offset into it, not an address.
#define ES_ELEMENT_ARRAY_BUFFER 0x8893
#define ES_STREAM_DRAW 0x88E0
#define ES_FRAGMENT_SHADER 0x8B30
#define ES_VERTEX_SHADER 0x8B31
// A failed compile or link raises no GL error; it shows only when this is asked through
// GetShaderiv, or the link status through GetProgramiv.
#define ES_COMPILE_STATUS 0x8B81
#define ES_LINK_STATUS 0x8B82
// Units count up from here: ActiveTexture takes ES_TEXTURE0 + n, while a sampler uniform takes the
// plain n.
#define ES_TEXTURE0 0x84C0
// GLES 2 and WebGL 1 sample a texture whose sides are not powers of two only with this wrap on
// both axes and no mipmaps.
#define ES_CLAMP_TO_EDGE 0x812F
// Rows start on multiples of this many bytes, 4 by default: a row of three one-byte pixels takes 4
// bytes unless it is set to 1.
#define ES_UNPACK_ALIGNMENT 0x0CF5
#define ES_PACK_ALIGNMENT 0x0D05
#define ES_FRAMEBUFFER 0x8D40
#define ES_RENDERBUFFER 0x8D41
#define ES_COLOR_ATTACHMENT0 0x8CE0
#ifdef __EMSCRIPTEN__
// The attachment goes to FramebufferRenderbuffer and the format to RenderbufferStorage; they must
// change together, since a format that does not suit its attachment point leaves the framebuffer
// incomplete.
#define ES_DEPTH_ATTACHMENT 0x821A  // WebGL's depth-and-stencil attachment and its format
#define ES_DEPTH_FORMAT 0x84F9
#else
#define ES_DEPTH_ATTACHMENT 0x8D00  // GLES 2's depth attachment, 24 bits deep
#define ES_DEPTH_FORMAT 0x81A6
#endif
#define ES_FRAMEBUFFER_COMPLETE 0x8CD5

// One entry per call: return type, name without its gl prefix, and the parameter list, whose
// parentheses keep its commas inside one macro argument. Both builds expand this list, so a call
// added here can be used through es() in either. A // comment on a continued line would swallow
// the entries after it.
#define ES_CALLS(X) \
    X(void, ActiveTexture, (GLenum)) \
    X(void, AttachShader, (GLuint, GLuint)) \
    X(void, BindAttribLocation, (GLuint, GLuint, const char *)) \
    X(void, BindBuffer, (GLenum, GLuint)) \
    X(void, BindFramebuffer, (GLenum, GLuint)) \
    X(void, BindRenderbuffer, (GLenum, GLuint)) \
    X(void, BindTexture, (GLenum, GLuint)) \
    X(void, BlendFunc, (GLenum, GLenum)) \
    X(void, BufferData, (GLenum, long, const void *, GLenum)) \
    X(GLenum, CheckFramebufferStatus, (GLenum)) \
    X(void, Clear, (GLbitfield)) \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat)) \
    X(void, ClearDepthf, (GLfloat)) \
    X(void, ColorMask, (GLboolean, GLboolean, GLboolean, GLboolean)) \
    X(void, CompileShader, (GLuint)) \
    X(void, CopyTexImage2D, (GLenum, GLint, GLenum, GLint, GLint, GLsizei, GLsizei, GLint)) \
    X(void, CopyTexSubImage2D, (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei)) \
    X(GLuint, CreateProgram, (void)) \
    X(GLuint, CreateShader, (GLenum)) \
    X(void, DepthFunc, (GLenum)) \
    X(void, Disable, (GLenum)) \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void *)) \
    X(void, Enable, (GLenum)) \
    X(void, EnableVertexAttribArray, (GLuint)) \
    X(void, Flush, (void)) \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint)) \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint)) \
    X(void, GenBuffers, (GLsizei, GLuint *)) \
    X(void, GenFramebuffers, (GLsizei, GLuint *)) \
    X(void, GenRenderbuffers, (GLsizei, GLuint *)) \
    X(void, GenTextures, (GLsizei, GLuint *)) \
    X(void, GetProgramiv, (GLuint, GLenum, GLint *)) \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei *, char *)) \
    X(void, GetShaderiv, (GLuint, GLenum, GLint *)) \
    X(GLint, GetUniformLocation, (GLuint, const char *)) \
    X(void, LinkProgram, (GLuint)) \
    X(void, PixelStorei, (GLenum, GLint)) \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *)) \
    X(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei)) \
    X(void, ShaderSource, (GLuint, GLsizei, const char *const *, const GLint *)) \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *)) \
    X(void, TexParameteri, (GLenum, GLenum, GLint)) \
    X(void, Uniform1f, (GLint, GLfloat)) \
    X(void, Uniform1i, (GLint, GLint)) \
    X(void, Uniform2f, (GLint, GLfloat, GLfloat)) \
    X(void, Uniform4fv, (GLint, GLsizei, const GLfloat *)) \
    X(void, UseProgram, (GLuint)) \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void *)) \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))

#ifdef __EMSCRIPTEN__
// X(void, Clear, (GLbitfield)) becomes extern "C" void emscripten_glClear (GLbitfield); the C
// linkage keeps the name unmangled, so that it links to emscripten's function.
#define ES_DECLARE(r, n, p) extern "C" r emscripten_gl##n p;
ES_CALLS(ES_DECLARE)
#undef ES_DECLARE
#define es(n) emscripten_gl##n
#else
#define ES_DECLARE(r, n, p) extern r(*es_gl##n) p;
ES_CALLS(ES_DECLARE)
#undef ES_DECLARE
#define es(n) es_gl##n
// Fetches every call above through get (eglGetProcAddress) by its GLES 2 name.
void es_load(void *(*get)(const char *));
#endif

#endif
