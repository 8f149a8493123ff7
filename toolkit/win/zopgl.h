// The OpenGL canvas: the user class "glcanvas", a canvas whose window carries a rendering
// context chosen from the element's pixel-format attributes, and the operations on it.
#ifndef ZOPGL_H
#define ZOPGL_H

#include <win32/gdi.h>
#include <win32/types.h>

struct Zhandle;

// Kept under "_ZOP_GL_INT_DATA"; owned by the element.
struct ZopGLData {
  HDC dc;
  HGLRC context;
  HPALETTE palette;
  int paletteSize;
};

// Registers the class (at start-up, after the toolkit opens).
int ZopGLCanvasOpen();
Zhandle* ZopGLCanvas(const char* action);
void ZopGLMakeCurrent(Zhandle* element);
int ZopGLIsCurrent(Zhandle* element);
void ZopGLSwapBuffers(Zhandle* element);
// Sets palette entry index to the colour (components 0 to 1) when the canvas has a palette.
void ZopGLPalette(Zhandle* element, int index, float red, float green, float blue);
// Deletes the contexts of the canvases still alive (the toolkit's close: elements are not
// destroyed at exit).
void zopwinGLClose();

#endif
