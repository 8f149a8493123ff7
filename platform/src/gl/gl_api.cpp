// Loading EGL and OpenGL on first use.
#include "gl/gl_api.h"

#include "kernel/system_library.h"

namespace gl {

// Each function list expands into links of one && chain, so EGL is opened and bound before OpenGL,
// and the first failure skips everything after it, leaving later slots of the table as they were.
// gl_function opens the library before each lookup.
bool gl_load(const char* egl_soname, const char* gl_soname, GlApi* api, std::string* error) {
  kernel::SystemLibrary& egl = kernel::system_library(egl_soname);
  kernel::SystemLibrary& gl = kernel::system_library(gl_soname);
  return egl.open(error)
#define ZK_EGL_BIND(name) && egl.bind(api->name, #name, error)
         ZK_EGL_FUNCTIONS(ZK_EGL_BIND)
#undef ZK_EGL_BIND
         && gl.open(error)
#define ZK_GL_BIND(name) && gl.bind(api->name, #name, error)
         ZK_GL_FUNCTIONS(ZK_GL_BIND)
#undef ZK_GL_BIND
      ;
}

void* gl_function(const char* gl_soname, const char* name) {
  kernel::SystemLibrary& gl = kernel::system_library(gl_soname);
  return gl.open(nullptr) ? gl.symbol(name, nullptr) : nullptr;
}

}  // namespace gl
