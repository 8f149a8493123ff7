// The GL canvas binding: the native constructor, the context functions and the embedded script
// that makes the table constructor zop.glcanvas.
#include "zk_glcanvas.h"

#include <cmath>

#include "kuvaux.h"
#include "win/zopgl.h"
#include "zk.h"
#include "zk_chunks.h"

const ZkChunk* zk_findglchunk(const char* nick);

namespace {

int glCanvas(kuv_State* L) {
  Zhandle* e = ZopGLCanvas(nullptr);
  zk_pushzhandle(L, zk_plugstate(L, e));
  return 1;
}

int glSwapBuffers(kuv_State* L) {
  ZopGLSwapBuffers(zk_checkzhandle(L, 1));
  return 0;
}

int glMakeCurrent(kuv_State* L) {
  ZopGLMakeCurrent(zk_checkzhandle(L, 1));
  return 0;
}

// A palette index from any number: truncated, saturated, NaN 0.
int indexOf(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

// Components outside float range become infinities, which the palette clamps.
float componentOf(double v) {
  if (std::isfinite(v) && std::fabs(v) > 3.4e38) return v > 0 ? HUGE_VALF : -HUGE_VALF;
  return static_cast<float>(v);
}

int glPalette(kuv_State* L) {
  Zhandle* e = zk_checkzhandle(L, 1);
  ZopGLPalette(e, indexOf(kuv_tonumber(L, 2)), componentOf(kuv_tonumber(L, 3)),
               componentOf(kuv_tonumber(L, 4)), componentOf(kuv_tonumber(L, 5)));
  return 0;
}

void setFunction(kuv_State* L, const char* name, kuv_NativeFunc f) {
  kuv_pushcstring(L, name);
  kuv_pushnativefunc(L, f);
  kuv_settable(L, KUV_GLOBALS_SLOT);
}

}  // namespace

int zk_glcanvasopen(kuv_State* L) {
  zk_changeenv(L);
  setFunction(L, "GLCanvas", glCanvas);
  zk_registertrampolines("glcanvas");
  setFunction(L, "GLSwapBuffers", glSwapBuffers);
  setFunction(L, "GLMakeCurrent", glMakeCurrent);
  setFunction(L, "GLPalette", glPalette);
  if (const ZkChunk* chunk = zk_findglchunk("glcanvas"))
    kuvL_runchunkbuffer(L, reinterpret_cast<const char*>(chunk->data), chunk->size,
                        "../obj/kuvgl5/glcanvas.lo");
  zk_restoreenv(L);
  return 0;
}
