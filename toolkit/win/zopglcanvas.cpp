// The OpenGL canvas class "glcanvas": a toolkit canvas whose window gets a pixel format built
// from its attributes, a rendering context kept for the window's life, and in colour-index mode
// a palette; the default resize sets the viewport. Drawing is left to the application.
#include <win32/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "zopcanvascb.h"
#include "zopclass.h"
#include "win/zopgl.h"
#include "win/zopwinattr.h"
// After the platform's headers, whose APIENTRY the GL header then keeps.
#include <GL/gl.h>

namespace {

constexpr const char* kData = "_ZOP_GL_INT_DATA";
constexpr const char* kResize = "_ZOPGL_defresize";

// The records of the canvases alive, so that closing the toolkit can delete their contexts.
std::set<ZopGLData*>& liveRecords() {
  static auto* records = new std::set<ZopGLData*>;  // outlives the exit, as the elements do
  return *records;
}

// The context, palette and device context of a record, whichever it has.
void releaseContext(ZopGLData* data, HWND window) {
  if (data->context) {
    if (wglGetCurrentContext() == data->context) wglMakeCurrent(data->dc, nullptr);
    wglDeleteContext(data->context);
    data->context = nullptr;
  }
  if (data->palette) DeleteObject(data->palette);
  data->palette = nullptr;
  data->paletteSize = 0;
  if (data->dc) ReleaseDC(window, data->dc);
  data->dc = nullptr;
}

ZopGLData* dataOf(Zhandle* e) {
  return e ? static_cast<ZopGLData*>(static_cast<void*>(zopAttribGetLocal(e, kData))) : nullptr;
}

// A size attribute as 0 .. 255 (the descriptor's fields are bytes); unset or unreadable is 0.
BYTE sizeOf(Zhandle* e, const char* name) {
  const char* text = ZopGetAttribute(e, name);
  if (!text) return 0;
  long v = std::strtol(text, nullptr, 10);
  return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

int fail(Zhandle* e, const char* message) {
  ZopSetAttribute(e, "ERROR", message);
  std::fprintf(stderr, "%s\n", message);
  return 0;
}

PIXELFORMATDESCRIPTOR request(Zhandle* e) {
  PIXELFORMATDESCRIPTOR p;
  std::memset(&p, 0, sizeof p);
  p.nSize = sizeof p;
  p.nVersion = 1;
  p.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  if (zopwinExactly(ZopGetAttribute(e, "BUFFER"), "DOUBLE")) p.dwFlags |= PFD_DOUBLEBUFFER;
  if (zopwinExactly(ZopGetAttribute(e, "STEREO"), "YES")) p.dwFlags |= PFD_STEREO;
  if (zopwinExactly(ZopGetAttribute(e, "COLOR"), "INDEX")) {
    p.iPixelType = PFD_TYPE_COLORINDEX;
    p.cColorBits = 8;
    if (BYTE bits = sizeOf(e, "BUFFER_SIZE")) p.cColorBits = bits;
  } else {
    p.iPixelType = PFD_TYPE_RGBA;
    p.cColorBits = 24;
  }
  p.cRedBits = sizeOf(e, "RED_SIZE");
  p.cGreenBits = sizeOf(e, "GREEN_SIZE");
  p.cBlueBits = sizeOf(e, "BLUE_SIZE");
  p.cAlphaBits = sizeOf(e, "ALPHA_SIZE");
  p.cRedShift = 0;
  p.cGreenShift = p.cRedBits;
  p.cBlueShift = static_cast<BYTE>(p.cRedBits + p.cGreenBits);
  p.cAlphaShift = static_cast<BYTE>(p.cRedBits + p.cGreenBits + p.cBlueBits);
  BYTE depth = sizeOf(e, "DEPTH_SIZE");
  p.cDepthBits = depth ? depth : 16;
  p.cStencilBits = sizeOf(e, "STENCIL_SIZE");
  p.cAccumRedBits = sizeOf(e, "ACCUM_RED_SIZE");
  p.cAccumGreenBits = sizeOf(e, "ACCUM_GREEN_SIZE");
  p.cAccumBlueBits = sizeOf(e, "ACCUM_BLUE_SIZE");
  p.cAccumAlphaBits = sizeOf(e, "ACCUM_ALPHA_SIZE");
  int accum = p.cAccumRedBits + p.cAccumGreenBits + p.cAccumBlueBits + p.cAccumAlphaBits;
  p.cAccumBits = static_cast<BYTE>(accum > 255 ? 255 : accum);
  return p;
}

// A palette of 2^bits entries, for 1 to 8 colour bits (larger ones are no palette a colour-index
// format could have).
void makePalette(ZopGLData* data, int bits) {
  if (bits < 1 || bits > 8) return;
  LOGPALETTE one;
  one.palVersion = 0x300;
  one.palNumEntries = 1;
  one.palPalEntry[0] = {255, 255, 255, PC_NOCOLLAPSE};
  HPALETTE palette = CreatePalette(&one);
  if (!palette) return;
  ResizePalette(palette, 1u << bits);
  SelectPalette(data->dc, palette, FALSE);
  RealizePalette(data->dc);
  data->palette = palette;
  data->paletteSize = 1 << bits;
}

int setupContext(Zhandle* e) {
  ZopGLData* data = dataOf(e);
  HWND window = zopwinWindowOf(e);
  if (!data || !window) return 0;
  releaseContext(data, window);  // a canvas mapped again gets a new one
  PIXELFORMATDESCRIPTOR wanted = request(e);
  data->dc = GetDC(window);
  int format = ChoosePixelFormat(data->dc, &wanted);
  if (!format) return fail(e, "No appropriate pixel format.");
  SetPixelFormat(data->dc, format, &wanted);
  data->context = wglCreateContext(data->dc);
  if (!data->context) return fail(e, "Could not create a rendering context.");
  PIXELFORMATDESCRIPTOR chosen;
  std::memset(&chosen, 0, sizeof chosen);
  DescribePixelFormat(data->dc, format, sizeof chosen, &chosen);
  if ((wanted.dwFlags & PFD_STEREO) && !(chosen.dwFlags & PFD_STEREO))
    return fail(e, "Stereo not available.");
  if (wanted.iPixelType == PFD_TYPE_COLORINDEX) makePalette(data, wanted.cColorBits);
  return 1;
}

// The system's glViewport, found once (the platform loads GL when a context is first made).
void setViewport(int width, int height) {
  static const auto viewport = reinterpret_cast<decltype(&glViewport)>(
      reinterpret_cast<void (*)()>(wglGetProcAddress("glViewport")));
  if (viewport) viewport(0, 0, width, height);
}

int defaultResize(Zhandle* e, int width, int height) {
  ZopGLMakeCurrent(e);
  setViewport(width, height);
  return ZOP_DEFAULT;
}

Zhandle* create(Zclass*, void** arguments) {
  const char* action = arguments ? static_cast<const char*>(arguments[0]) : nullptr;
  Zhandle* e = ZopCanvas(action);
  if (!e) return nullptr;
  auto* data = new (std::nothrow) ZopGLData{};
  if (!data) {
    ZopDestroy(e);
    return nullptr;
  }
  try {
    liveRecords().insert(data);
  } catch (...) {
    delete data;
    ZopDestroy(e);
    return nullptr;
  }
  zopAttribSet(e, kData, data);
  ZopSetAttribute(e, "RESIZE_CB", kResize);
  ZopSetFunction(kResize, reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(
                              static_cast<ZopResizeCb>(defaultResize))));
  return e;
}

void destroy(Zhandle* e) {
  ZopGLData* data = dataOf(e);
  if (!data) return;
  releaseContext(data, zopwinWindowOf(e));
  liveRecords().erase(data);
  zopAttribSet(e, kData, nullptr);
  delete data;
}

void map(Zhandle* e, Zhandle* parent) {
  zopClassDefaultMap(e, parent);
  setupContext(e);
}

// A colour component 0 .. 1 as 0 .. 255 (NaN gives 0).
BYTE component(float v) {
  if (!(v > 0)) return 0;
  float scaled = v * 255.0f;
  return scaled >= 255.0f ? 255 : static_cast<BYTE>(scaled);
}

}  // namespace

int ZopGLCanvasOpen() {
  Zclass* cls = zopClassCreate("glcanvas", "n");
  if (!cls) cls = zopClassFind("glcanvas");
  zopClassSetMethod(cls, "CREATE", create);
  zopClassSetMethod(cls, "DESTROY", destroy);
  zopClassSetMethod(cls, "MAP", map);
  return 0;
}

void zopwinGLClose() {
  for (ZopGLData* data : liveRecords()) releaseContext(data, WindowFromDC(data->dc));
}

Zhandle* ZopGLCanvas(const char* action) {
  return ZopCreateWithChildren("glcanvas", action, nullptr);
}

void ZopGLMakeCurrent(Zhandle* e) {
  if (ZopGLData* data = dataOf(e)) wglMakeCurrent(data->dc, data->context);
}

int ZopGLIsCurrent(Zhandle* e) {
  ZopGLData* data = dataOf(e);
  // A canvas without a context is never the current one, even while none is current.
  return data && data->context && data->context == wglGetCurrentContext() ? 1 : 0;
}

void ZopGLSwapBuffers(Zhandle* e) {
  if (ZopGLData* data = dataOf(e)) SwapBuffers(data->dc);
}

void ZopGLPalette(Zhandle* e, int index, float red, float green, float blue) {
  ZopGLData* data = dataOf(e);
  if (!data || !data->palette || index < 0 || index >= data->paletteSize) return;
  PALETTEENTRY entry = {component(red), component(green), component(blue), PC_NOCOLLAPSE};
  SetPaletteEntries(data->palette, static_cast<UINT>(index), 1, &entry);
  UnrealizeObject(data->palette);
  SelectPalette(data->dc, data->palette, FALSE);
  RealizePalette(data->dc);
}
