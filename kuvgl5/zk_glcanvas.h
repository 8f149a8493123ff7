// The GL canvas binding's opener.
#ifndef ZK_GLCANVAS_H
#define ZK_GLCANVAS_H

#include "kuv.h"

// Puts zop.GLCanvas, zop.GLSwapBuffers, zop.GLMakeCurrent and zop.GLPalette into zop, registers
// the "glcanvas_*" trampolines and runs the binding script; returns 0.
int zk_glcanvasopen(kuv_State* L);

#endif
