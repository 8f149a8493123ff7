// The controls' bindings: each control's native constructor in zop, its callback trampolines in
// the toolkit's function registry, and its embedded binding script.
#include <cstring>

#include "kuvaux.h"
#include "kuvcontrols5.h"
#include "zk.h"
#include "zk_chunks.h"
#include "zk_trampoline.h"
#include "zkc_callbacks.h"
#include "zopcolorbrowser.h"
#include "zopcolordlg.h"
#include "zk_matrixfuncs.h"
#include "zopdial.h"
#include "zopgauge.h"
#include "zopsbox.h"
#include "zopspin.h"
#include "zoptabs.h"
#include "zoptree.h"
#include "zopval.h"

const ZkChunk* zkc_findchunk(const char* nick);

namespace {

struct Entry {
  const char* nick;
  const char* registered;
  Zcallback function;
};

#define ZKC_ENTRY(nick, cb, ...) \
  {#nick, #nick "_" #cb, zk::ascallback(&zk::trampoline<#cb __VA_OPT__(, ) __VA_ARGS__>)},
const Entry kEntries[] = {ZKC_CALLBACKS(ZKC_ENTRY)};
#undef ZKC_ENTRY

int made(kuv_State* L, Zhandle* element) {
  zk_pushzhandle(L, zk_plugstate(L, element));
  return 1;
}

int cGauge(kuv_State* L) { return made(L, ZopGauge()); }
int cVal(kuv_State* L) { return made(L, ZopVal(kuvL_check_string(L, 1, nullptr))); }
int cSbox(kuv_State* L) { return made(L, ZopSbox(zk_checkzhandle(L, 1))); }
int cSpin(kuv_State* L) { return made(L, ZopSpin()); }
int cSpinbox(kuv_State* L) { return made(L, ZopSpinbox(zk_checkzhandle(L, 1))); }
// The pages' array is the constructor's own: freed as soon as the element is made.
int cTabsv(kuv_State* L) {
  Zhandle** pages = zk_zhandlevectorfromtable(L, 1);
  Zhandle* tabs = ZopTabsv(pages);
  delete[] pages;
  return made(L, tabs);
}
int cDial(kuv_State* L) { return made(L, ZopDial(kuvL_check_string(L, 1, nullptr))); }
int cColorBrowser(kuv_State* L) { return made(L, ZopColorBrowser()); }

// GetColor(x, y [, r, g, b]): the chosen r, g, b, or nil when cancelled. Numbers saturate into
// the int range; the components keep their low 8 bits.
int cGetColor(kuv_State* L) {
  int x = kuvL_check_int(L, 1), y = kuvL_check_int(L, 2);
  unsigned char rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<unsigned char>(kuvL_opt_int(L, 3 + i, 0) & 0xFF);
  if (!ZopGetColor(x, y, &rgb[0], &rgb[1], &rgb[2])) {
    kuv_pushnil(L);
    return 1;
  }
  for (unsigned char c : rgb) kuv_pushnumber(L, c);
  return 3;
}
int cTree(kuv_State* L) { return made(L, ZopTree()); }

// extra: the control's own script functions and trampolines, registered before its binding
// script runs.
void openControl(kuv_State* L, const char* nick, const char* constructor, kuv_NativeFunc function,
                 void (*extra)(kuv_State*) = nullptr) {
  zk_changeenv(L);
  kuv_pushcstring(L, constructor);
  kuv_pushnativeclosure(L, function, 0);
  kuv_settable(L, KUV_GLOBALS_SLOT);
  for (const Entry& e : kEntries)
    if (std::strcmp(e.nick, nick) == 0) ZopSetFunction(e.registered, e.function);
  if (extra) extra(L);
  zk_runchunk(L, zkc_findchunk(nick), "kuvcontrols5");
  zk_restoreenv(L);
}

}  // namespace

void zk_gaugeopen(kuv_State* L) { openControl(L, "gauge", "Gauge", cGauge); }
void zk_valopen(kuv_State* L) { openControl(L, "val", "Val", cVal); }
void zk_tabsopen(kuv_State* L) { openControl(L, "tabs", "Tabsv", cTabsv); }
void zk_treeopen(kuv_State* L) { openControl(L, "tree", "Tree", cTree, zk_treefuncsopen); }
void zk_matrixopen(kuv_State* L) {
  openControl(L, "matrix", "Matrix", zk_matrixnew, [](kuv_State*) { zk_matrixtrampolines(); });
}
void zk_dialopen(kuv_State* L) { openControl(L, "dial", "Dial", cDial); }
void zk_colorbrowseropen(kuv_State* L) {
  openControl(L, "colorbrowser", "ColorBrowser", cColorBrowser);
}
void zk_gcopen(kuv_State* L) { openControl(L, "gc", "GetColor", cGetColor); }
void zk_sboxopen(kuv_State* L) { openControl(L, "sbox", "Sbox", cSbox); }
void zk_spinopen(kuv_State* L) { openControl(L, "spin", "Spin", cSpin); }
void zk_spinboxopen(kuv_State* L) { openControl(L, "spinbox", "Spinbox", cSpinbox); }
