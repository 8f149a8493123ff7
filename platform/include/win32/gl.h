// OpenGL contexts of windows (the pixel-format services of gdi32 and the context services of
// opengl32), over EGL. Contexts render off screen; SwapBuffers puts their pixels into the
// window's surface, so what was drawn shows where the window's other drawing does. Drawing itself
// uses the system's OpenGL library (<GL/gl.h>) with the context made current here.
#pragma once

#include <win32/types.h>

typedef struct tagPIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR, *PPIXELFORMATDESCRIPTOR, *LPPIXELFORMATDESCRIPTOR;
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor is 40 bytes");

#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020
#define PFD_GENERIC_FORMAT 0x00000040
#define PFD_NEED_PALETTE 0x00000080
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0

// The index (1-based) of the format closest to the request, 0 when none fits (colour index, a
// bad descriptor) or GL is not available.
int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* pfd);
// Gives the DC's window its pixel format, once; FALSE for a bad index or a second, different one.
BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR* pfd);
// Fills the descriptor of a format (when pfd is given and bytes allow); answers the number of
// formats, 0 for a bad index.
int DescribePixelFormat(HDC hdc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR pfd);
int GetPixelFormat(HDC hdc);
// Copies the pixels of the context last made current on the DC's window into its surface.
BOOL SwapBuffers(HDC hdc);

// A context for the DC's window (its pixel format set); NULL when no context can be made.
HGLRC wglCreateContext(HDC hdc);
BOOL wglDeleteContext(HGLRC context);
// Makes the context current for drawing into the DC's window (NULL context: none current).
BOOL wglMakeCurrent(HDC hdc, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();

typedef INT_PTR(WINAPI* PROC)();
// An OpenGL function of the system's library, which is loaded on first use: core functions as
// well as extensions (what opengl32 would export directly). NULL when GL cannot be loaded or
// has no such function.
PROC wglGetProcAddress(LPCSTR name);
