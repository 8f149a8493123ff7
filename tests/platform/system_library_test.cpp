// Libraries opened on first use: the screen's and GL's tables resolve in full from the system's
// libraries, and a missing library or function is a clear failure, never a crash.
#include <gtest/gtest.h>

#include <win32/gl.h>

#include "display/sdl_api.h"
#include "gl/gl_api.h"
#include "kernel/system_library.h"

namespace {

// Checks loading at two levels: a single library record with its open and bind, then the SDL and
// GL tables filled through their loaders. Failures come back as false with a text naming the
// library or function, so the tests read that text as well as the result. The last test asks
// wglGetProcAddress for single functions.
TEST(SystemLibraryTest, AMissingLibraryOrFunctionSaysWhich) {
  std::string why;
  kernel::SystemLibrary& missing = kernel::system_library("libzk-no-such-library.so.7");
  EXPECT_FALSE(missing.open(&why));
  EXPECT_NE(why.find("cannot load libzk-no-such-library.so.7"), std::string::npos) << why;
  // Emptied so that the text found below must come from the second call.
  why.clear();
  EXPECT_FALSE(missing.open(&why));  // the first answer stands
  EXPECT_NE(why.find("cannot load"), std::string::npos);

  kernel::SystemLibrary& libc = kernel::system_library("libc.so.6");
  ASSERT_TRUE(libc.open(&why)) << why;
  void (*fn)() = nullptr;
  EXPECT_FALSE(libc.bind(fn, "zk_no_such_function", &why));
  EXPECT_EQ(fn, nullptr);
  EXPECT_EQ(why, "libc.so.6 has no zk_no_such_function");
  size_t (*length)(const char*) = nullptr;
  ASSERT_TRUE(libc.bind(length, "strlen", &why));
  // Calling through the pointer shows that bind stored the real function, not just some non-null
  // value.
  EXPECT_EQ(length("four"), 4u);
  EXPECT_EQ(&kernel::system_library("libc.so.6"), &libc);  // one record per library
}

TEST(SystemLibraryTest, TheSdlTableResolvesInFull) {
  std::string why;
  display::SdlApi api;
  ASSERT_TRUE(display::sdl_load(display::kSdlLibrary, &api, &why)) << why;
// The list macro expands this check once for each function it names, so a function added to the
// list is checked without a change here; #name puts the empty slot's name in the failure.
#define ZK_CHECK_SLOT(name) EXPECT_NE(api.name, nullptr) << #name;
  ZK_SDL_FUNCTIONS(ZK_CHECK_SLOT)
#undef ZK_CHECK_SLOT
  display::SdlApi none;
  EXPECT_FALSE(display::sdl_load("libzk-no-sdl.so.0", &none, &why));
  EXPECT_NE(why.find("libzk-no-sdl.so.0"), std::string::npos) << why;
}

TEST(SystemLibraryTest, TheGlTableResolvesInFull) {
  std::string why;
  gl::GlApi api;
  ASSERT_TRUE(gl::gl_load(gl::kEglLibrary, gl::kGlLibrary, &api, &why)) << why;
#define ZK_CHECK_SLOT(name) EXPECT_NE(api.name, nullptr) << #name;
  ZK_EGL_FUNCTIONS(ZK_CHECK_SLOT)
  ZK_GL_FUNCTIONS(ZK_CHECK_SLOT)
#undef ZK_CHECK_SLOT
  gl::GlApi none;
  // One of the two libraries is real in each call, so the text must name the one that failed.
  EXPECT_FALSE(gl::gl_load(gl::kEglLibrary, "libzk-no-gl.so.0", &none, &why));
  EXPECT_NE(why.find("libzk-no-gl.so.0"), std::string::npos) << why;
  EXPECT_FALSE(gl::gl_load("libzk-no-egl.so.1", gl::kGlLibrary, &none, &why));
  EXPECT_NE(why.find("libzk-no-egl.so.1"), std::string::npos) << why;
}

TEST(SystemLibraryTest, GetProcAddressAnswersCoreAndMissingFunctions) {
  // Windows itself may answer null for core functions such as glViewport; here they must resolve,
  // and the test makes no context current first.
  EXPECT_NE(wglGetProcAddress("glViewport"), nullptr);
  EXPECT_NE(wglGetProcAddress("glClear"), nullptr);
  EXPECT_EQ(wglGetProcAddress("glZkNoSuchFunction"), nullptr);
  EXPECT_EQ(wglGetProcAddress(nullptr), nullptr);
}

}  // namespace
