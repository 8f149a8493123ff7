// OpenGL contexts over EGL. Pixel formats come from a fixed table (see platform/README.md), each
// served by an EGL config of the same sizes. A context renders into a pbuffer the size of its
// window's client area (remade when the window is resized and the context made current again);
// SwapBuffers reads the pbuffer back and puts it into the window's surface through the DC, like
// any other drawing. EGL is taken from Mesa's surfaceless platform when it offers one, else from
// the default display; without either no context can be made.
#include <win32/gdi.h>
#include <win32/gl.h>
#include <win32/kernel.h>
#include <win32/testing_gl.h>
#include <win32/user.h>
// After the platform's headers, whose APIENTRY the GL header then keeps.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gl/gl_api.h"
#include "handles.h"
#include "reset.h"

namespace {

using plat::HandleKind;

// Implements the WGL calls on top of EGL. A window first gets a pixel format, a context is then
// created for that format, making it current gives it a pbuffer, and SwapBuffers copies the
// picture out. The shared state holds the one display, each window's format and swap count, and
// the current context and DC; a separate list owns the contexts. The display is opened on first
// need, and a registered reset drops contexts and window records but keeps the display.
constexpr DWORD kErrorInvalidPixelFormat = 2000;

struct Format {
  bool doubleBuffer;
  // Sizes in bits.
  BYTE alpha, depth, stencil;
};

// Double-buffered formats first, then single-buffered; no colour-index, stereo or accumulation
// formats (EGL has none).
constexpr std::array<Format, 16> kFormats = [] {
  // Filled at compile time: two bufferings, two alpha sizes and four depth and stencil pairs make
  // 16. A format's public number is its position plus one, so number 6 is double-buffered with
  // alpha 8, depth 24 and no stencil. Reordering would change the numbers and how ties are settled
  // in ChoosePixelFormat.
  std::array<Format, 16> t{};
  const BYTE depthStencil[4][2] = {{16, 0}, {24, 0}, {24, 8}, {32, 0}};
  size_t i = 0;
  for (bool db : {true, false})
    for (BYTE alpha : {BYTE(0), BYTE(8)})
      for (const auto& ds : depthStencil) t[i++] = {db, alpha, ds[0], ds[1]};
  return t;
}();

// Allocated by wglCreateContext, owned by the list in contexts() and reached by callers through a
// handle.
struct Context {
  EGLContext egl = EGL_NO_CONTEXT;
  // Kept so that every pbuffer made later matches the EGL context.
  EGLConfig config = nullptr;
  EGLSurface surface = EGL_NO_SURFACE;
  // Size of the pbuffer, not of the window, which may have been resized since.
  int width = 0, height = 0;
  int format = 0;
  HWND window = nullptr;  // the window it last drew into
};

// EGL and OpenGL, loaded with the first display.
gl::GlApi api;

struct State {
  // Set before the first attempt, so a failure is remembered too and EGL is not loaded again.
  bool tried = false;
  EGLDisplay display = EGL_NO_DISPLAY;
  // Why no display or context could be had; plat_test_gl_available passes it on.
  std::string why;
  // The format number set for each window; a window without an entry has none.
  std::map<HWND, int> formats;
  std::map<HWND, int> swaps;
  HGLRC current = nullptr;
  HDC currentDC = nullptr;
};

State& state() {
  static State s;
  return s;
}

Context* contextOf(HGLRC h) { return plat::handle_get<Context>(h, HandleKind::GLContext); }

bool display() {
  State& s = state();
  if (s.tried) return s.display != EGL_NO_DISPLAY;
  s.tried = true;
  if (!gl::gl_load(gl::kEglLibrary, gl::kGlLibrary, &api, &s.why)) return false;
  // Asking without a display returns the client extensions, or null where EGL does not support
  // that query, hence the null test before the search.
  const char* extensions = api.eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  EGLDisplay d = EGL_NO_DISPLAY;
  if (extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless")) {
    auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        api.eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (get) d = get(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  // Reached with no display when the extension is missing, its function cannot be found, or the
  // call itself fails.
  if (d == EGL_NO_DISPLAY) d = api.eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  if (d == EGL_NO_DISPLAY) {
    s.why = "EGL has no display";
    return false;
  }
  if (!api.eglInitialize(d, &major, &minor)) {
    s.why = "eglInitialize failed (EGL error 0x" + std::to_string(api.eglGetError()) + ")";
    return false;
  }
  // EGL starts out bound to OpenGL ES, so without this the contexts created later would not be
  // desktop OpenGL.
  if (!api.eglBindAPI(EGL_OPENGL_API)) {
    s.why = "EGL offers no desktop OpenGL";
    api.eglTerminate(d);
    return false;
  }
  // Stored after every step has succeeded, so elsewhere a display other than EGL_NO_DISPLAY means
  // that EGL is ready.
  s.display = d;
  return true;
}

// Returns null if EGL has nothing suitable. Otherwise it prefers an exact match and falls back to
// the first config offered, which may have larger buffers than asked for.
EGLConfig configFor(const Format& f) {
  // EGL treats these sizes as minimums, which is why the results are checked again below.
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                           EGL_ALPHA_SIZE, f.alpha, EGL_DEPTH_SIZE, f.depth,
                           EGL_STENCIL_SIZE, f.stencil, EGL_NONE};
  EGLConfig configs[64];
  EGLint n = 0;
  if (!api.eglChooseConfig(state().display, wanted, configs, 64, &n)) return nullptr;
  // The configs come sorted with larger buffers allowed: take one of exactly the sizes.
  for (EGLint i = 0; i < n; ++i) {
    EGLint r = 0, a = 0, d = 0, s = 0, samples = 0;
    api.eglGetConfigAttrib(state().display, configs[i], EGL_RED_SIZE, &r);
    api.eglGetConfigAttrib(state().display, configs[i], EGL_ALPHA_SIZE, &a);
    api.eglGetConfigAttrib(state().display, configs[i], EGL_DEPTH_SIZE, &d);
    api.eglGetConfigAttrib(state().display, configs[i], EGL_STENCIL_SIZE, &s);
    api.eglGetConfigAttrib(state().display, configs[i], EGL_SAMPLES, &samples);
    // Multisampled configs are passed over as well.
    if (r == 8 && a == f.alpha && d == f.depth && s == f.stencil && samples == 0)
      return configs[i];
  }
  return n > 0 ? configs[0] : nullptr;
}

SIZE clientSize(HWND window) {
  RECT r = {0, 0, 0, 0};
  GetClientRect(window, &r);
  // An empty client area, or one that could not be read, counts as 1 by 1, so the pbuffer has no
  // zero side.
  return {r.right - r.left > 0 ? r.right - r.left : 1, r.bottom - r.top > 0 ? r.bottom - r.top : 1};
}

// The context's pbuffer at the window's size.
bool fitSurface(Context* c, HWND window) {
  SIZE size = clientSize(window);
  if (c->surface != EGL_NO_SURFACE && c->width == size.cx && c->height == size.cy) return true;
  const EGLint attributes[] = {EGL_WIDTH, size.cx, EGL_HEIGHT, size.cy, EGL_NONE};
  // The new surface is made before the old one goes, so a failure leaves the context with the
  // surface it had.
  EGLSurface surface = api.eglCreatePbufferSurface(state().display, c->config, attributes);
  if (surface == EGL_NO_SURFACE) return false;
  if (c->surface != EGL_NO_SURFACE) {
    // EGL puts off destroying a surface that is current, so it is released first. The caller then
    // has to make the context current again, as wglMakeCurrent does.
    if (api.eglGetCurrentSurface(EGL_DRAW) == c->surface)
      api.eglMakeCurrent(state().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    api.eglDestroySurface(state().display, c->surface);
  }
  c->surface = surface;
  c->width = size.cx;
  c->height = size.cy;
  return true;
}

// Releases the EGL objects but neither the Context, its handle nor its place in the list; those
// are left to the caller.
void destroy(Context* c) {
  State& s = state();
  if (s.display == EGL_NO_DISPLAY) return;
  // A context that is still current would be merely marked for deletion by EGL and live on.
  if (api.eglGetCurrentContext() == c->egl)
    api.eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (c->surface != EGL_NO_SURFACE) api.eglDestroySurface(s.display, c->surface);
  if (c->egl != EGL_NO_CONTEXT) api.eglDestroyContext(s.display, c->egl);
}

std::vector<Context*>& contexts() {
  static std::vector<Context*> all;
  return all;
}

// Returns to the state before any window had a format. The display and the record of the attempt
// stay, so EGL is not opened a second time.
void reset() {
  State& s = state();
  for (Context* c : contexts()) {
    destroy(c);
    delete c;
  }
  contexts().clear();
  plat::handle_free_all(HandleKind::GLContext);
  s.formats.clear();
  s.swaps.clear();
  s.current = nullptr;
  s.currentDC = nullptr;
}

// The registration runs during static initialisation; the comma expression merely gives the
// constant a value.
const bool kResetHooked = (plat::register_reset(plat::kResetControls, &reset), true);

// index must already be checked to lie between 1 and the number of formats.
void describe(int index, PIXELFORMATDESCRIPTOR* pfd) {
  const Format& f = kFormats[static_cast<size_t>(index - 1)];
  std::memset(pfd, 0, sizeof *pfd);
  pfd->nSize = sizeof *pfd;
  pfd->nVersion = 1;
  pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (f.doubleBuffer ? PFD_DOUBLEBUFFER : 0);
  pfd->iPixelType = PFD_TYPE_RGBA;
  // Alpha is counted in: 24 without it, 32 with 8 bits of it.
  pfd->cColorBits = static_cast<BYTE>(24 + f.alpha);
  pfd->cRedBits = pfd->cGreenBits = pfd->cBlueBits = 8;
  // The shifts describe a pixel with blue in the lowest byte, the same order in which SwapBuffers
  // reads pixels back.
  pfd->cRedShift = 16;
  pfd->cGreenShift = 8;
  pfd->cBlueShift = 0;
  pfd->cAlphaBits = f.alpha;
  pfd->cAlphaShift = f.alpha ? 24 : 0;
  pfd->cDepthBits = f.depth;
  pfd->cStencilBits = f.stencil;
  pfd->iLayerType = PFD_MAIN_PLANE;
}

// By how much have exceeds want, or 0. Swapping the arguments turns a shortfall into an excess.
int over(int have, int want) { return have > want ? have - want : 0; }

}  // namespace

// Returns a format number from 1, or 0 with the last error set when the request is malformed. A
// well-formed request gets the nearest format, even if it falls short.
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd) {
  (void)kResetHooked;
  if (!hdc || !pfd || pfd->nSize != sizeof *pfd || pfd->nVersion != 1 ||
      pfd->iPixelType != PFD_TYPE_RGBA) {
    SetLastError(kErrorInvalidPixelFormat);
    return 0;
  }
  const bool db = (pfd->dwFlags & PFD_DOUBLEBUFFER) != 0;
  int best = 0;
  long bestScore = 0;
  for (size_t i = 0; i < kFormats.size(); ++i) {
    const Format& f = kFormats[i];
    // Buffering first, then what falls short of the request, then what exceeds it.
    long shortfall = over(pfd->cAlphaBits, f.alpha) + over(pfd->cDepthBits, f.depth) +
                     over(pfd->cStencilBits, f.stencil);
    long excess = over(f.alpha, pfd->cAlphaBits) + over(f.depth, pfd->cDepthBits) +
                  over(f.stencil, pfd->cStencilBits);
    // The requested sizes are bytes, so three shortfalls reach at most 765000 and the wrong
    // buffering outweighs them. For double buffering with depth 32 and stencil 8, format 3 (24 and
    // 8) and format 4 (32 and 0) both lack 8 bits and score 8000.
    long score = (f.doubleBuffer != db ? 1000000 : 0) + shortfall * 1000 + excess;
    // The strict comparison keeps the earlier format on a tie, so format 3 wins in that case.
    if (best == 0 || score < bestScore) best = static_cast<int>(i) + 1, bestScore = score;
  }
  return best;
}

// The descriptor is not looked at; the number alone decides.
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*) {
  HWND window = WindowFromDC(hdc);
  if (!window || format < 1 || format > static_cast<int>(kFormats.size())) {
    SetLastError(kErrorInvalidPixelFormat);
    return FALSE;
  }
  // emplace leaves an existing entry alone, so a window keeps its first format. Setting the same
  // one again succeeds, a different one fails.
  auto [it, inserted] = state().formats.emplace(window, format);
  return inserted || it->second == format ? TRUE : FALSE;
}

// 0 means that no format was set or the DC has no window, since SetPixelFormat refuses such a DC.
int GetPixelFormat(HDC hdc) {
  auto it = state().formats.find(WindowFromDC(hdc));
  return it == state().formats.end() ? 0 : it->second;
}

int DescribePixelFormat(HDC, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR pfd) {
  const int count = static_cast<int>(kFormats.size());
  if (format < 1 || format > count) {
    SetLastError(kErrorInvalidPixelFormat);
    return 0;
  }
  // A missing or too small buffer is left untouched, and the call still returns the number of
  // formats, so it can be used just to ask for that.
  if (pfd && bytes >= sizeof *pfd) describe(format, pfd);
  return count;
}

// Needs a format on the window first. No surface is made yet; that waits for wglMakeCurrent, which
// knows the size needed.
HGLRC wglCreateContext(HDC hdc) {
  HWND window = WindowFromDC(hdc);
  int format = GetPixelFormat(hdc);
  if (!window || !format) {
    SetLastError(kErrorInvalidPixelFormat);
    return nullptr;
  }
  if (!display()) return nullptr;
  EGLConfig config = configFor(kFormats[static_cast<size_t>(format - 1)]);
  // EGL_NO_CONTEXT as the third argument means that objects are shared with no other context.
  EGLContext egl =
      config ? api.eglCreateContext(state().display, config, EGL_NO_CONTEXT, nullptr) : EGL_NO_CONTEXT;
  if (egl == EGL_NO_CONTEXT) return nullptr;
  auto* c = new Context;
  c->egl = egl;
  c->config = config;
  c->format = format;
  c->window = window;
  // The list lets reset find and delete contexts that the program never deleted.
  contexts().push_back(c);
  return plat::handle_cast<HGLRC>(plat::handle_alloc(HandleKind::GLContext, c));
}

BOOL wglDeleteContext(HGLRC context) {
  Context* c = contextOf(context);
  if (!c) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Forgets the context as the current one before its handle becomes invalid.
  if (state().current == context) state().current = nullptr, state().currentDC = nullptr;
  destroy(c);
  // The handle and the list entry both go before the delete, so neither can lead to freed memory.
  plat::handle_free(plat::handle_value(context), HandleKind::GLContext);
  auto& all = contexts();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (*it == c) {
      // Erasing invalidates the iterator, so the loop has to stop here.
      all.erase(it);
      break;
    }
  delete c;
  return TRUE;
}

BOOL wglMakeCurrent(HDC hdc, HGLRC context) {
  State& s = state();
  // A null context releases the current one, whatever the DC, and succeeds even if EGL was never
  // opened.
  if (!context) {
    if (s.display != EGL_NO_DISPLAY)
      api.eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    s.current = nullptr;
    s.currentDC = nullptr;
    return TRUE;
  }
  Context* c = contextOf(context);
  HWND window = WindowFromDC(hdc);
  // The window need not be the one the context was created for, but it must have the same pixel
  // format.
  if (!c || !window || GetPixelFormat(hdc) != c->format) {
    SetLastError(c ? kErrorInvalidPixelFormat : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The pbuffer is brought to the window's present size first, because the call after it binds
  // that surface.
  if (!fitSurface(c, window) || !api.eglMakeCurrent(s.display, c->surface, c->surface, c->egl))
    return FALSE;
  // SwapBuffers compares this with the window of its DC.
  c->window = window;
  s.current = context;
  s.currentDC = hdc;
  return TRUE;
}

HGLRC wglGetCurrentContext() { return state().current; }
HDC wglGetCurrentDC() { return state().currentDC; }

// Fails unless the current context last drew into this DC's window. The window is compared and not
// the DC, so another DC of the same window works too.
BOOL SwapBuffers(HDC hdc) {
  State& s = state();
  HWND window = WindowFromDC(hdc);
  Context* c = nullptr;
  HGLRC handle = nullptr;
  if (Context* current = contextOf(s.current); current && current->window == window) {
    c = current;
    handle = s.current;
  }
  if (!c) return FALSE;
  (void)handle;
  // Waits until all drawing issued so far is done before the picture is read.
  api.glFinish();
  // The cast comes first so that the product is computed in size_t rather than int.
  std::vector<unsigned char> pixels(static_cast<size_t>(c->width) * c->height * 4);
  api.glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // BGRA bytes are the layout of a 32-bit BI_RGB bitmap, and rows of 4-byte pixels need no
  // padding, so the buffer can be passed on as it is.
  api.glReadPixels(0, 0, c->width, c->height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = c->width;
  info.bmiHeader.biHeight = c->height;  // rows bottom first, as GL reads them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Copies the pbuffer at its own size without scaling, so a window resized since the last
  // wglMakeCurrent gets a picture of the earlier size.
  SetDIBitsToDevice(hdc, 0, 0, static_cast<DWORD>(c->width), static_cast<DWORD>(c->height), 0, 0,
                    0, static_cast<UINT>(c->height), pixels.data(), &info, DIB_RGB_COLORS);
  ++s.swaps[window];
  return TRUE;
}

// Tells tests whether OpenGL can be used here, and if not, why. On success the text in why is
// emptied.
bool plat_test_gl_available(std::string* why) {
  bool ok = display();
  if (ok) {
    // A config and a context of the first format must be possible too.
    EGLConfig config = configFor(kFormats[0]);
    // A trial context, destroyed at once and not entered in the list, so plat_test_gl_contexts
    // does not count it.
    EGLContext egl =
        config ? api.eglCreateContext(state().display, config, EGL_NO_CONTEXT, nullptr) : EGL_NO_CONTEXT;
    if (egl == EGL_NO_CONTEXT) {
      ok = false;
      state().why = "EGL gives no OpenGL context for RGBA 8-8-8 with a 16-bit depth buffer";
    } else {
      api.eglDestroyContext(state().display, egl);
    }
  }
  if (why) *why = ok ? std::string() : state().why;
  return ok;
}

// Successful swaps of the window since the last reset, 0 for one that never swapped.
int plat_test_gl_swaps(HWND hwnd) {
  auto it = state().swaps.find(hwnd);
  return it == state().swaps.end() ? 0 : it->second;
}

// Contexts created and not yet deleted, which lets a test notice one left behind.
int plat_test_gl_contexts() { return static_cast<int>(contexts().size()); }

PROC wglGetProcAddress(LPCSTR name) {
  if (!name) return nullptr;
  return reinterpret_cast<PROC>(gl::gl_function(gl::kGlLibrary, name));
}
