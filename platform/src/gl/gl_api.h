// The EGL and OpenGL functions the layer calls, resolved once from the system's libEGL and
// libOpenGL when the first context is asked for, so that runs without GL never load them.
#pragma once

#include <win32/types.h>
// After the platform's headers, whose APIENTRY the GL header then keeps.
#include <EGL/egl.h>
#include <GL/gl.h>

#include <string>

namespace gl {

#define ZK_EGL_FUNCTIONS(X)                                                                    \
  X(eglQueryString) X(eglGetProcAddress) X(eglGetDisplay) X(eglInitialize) X(eglTerminate)     \
  X(eglGetError) X(eglBindAPI) X(eglChooseConfig) X(eglGetConfigAttrib) X(eglCreateContext)    \
  X(eglDestroyContext) X(eglCreatePbufferSurface) X(eglDestroySurface) X(eglMakeCurrent)       \
  X(eglGetCurrentContext) X(eglGetCurrentSurface)
#define ZK_GL_FUNCTIONS(X) X(glFinish) X(glPixelStorei) X(glReadPixels)

struct GlApi {
#define ZK_GL_SLOT(name) decltype(&::name) name = nullptr;
  ZK_EGL_FUNCTIONS(ZK_GL_SLOT)
  ZK_GL_FUNCTIONS(ZK_GL_SLOT)
#undef ZK_GL_SLOT
};

inline constexpr const char* kEglLibrary = "libEGL.so.1";
inline constexpr const char* kGlLibrary = "libOpenGL.so.0";

// Opens the two libraries and fills the table; false, with the reason, when a library or one
// of its functions is missing.
bool gl_load(const char* egl_soname, const char* gl_soname, GlApi* api, std::string* error);
// A function of the OpenGL library (opened on first use); null when it has none.
void* gl_function(const char* gl_soname, const char* name);

}  // namespace gl
