// Opens the controls' script bindings in their order; each control's binding joins as it is built.
#include "kuvcontrols5.h"

// The order: val, gauge, tree, matrix, tabs, the mask functions, dial, colorbrowser, gc, sbox,
// spin, spinbox.
int zk_controlsopen(kuv_State* L) {
  zk_valopen(L);
  zk_gaugeopen(L);
  zk_treeopen(L);
  zk_matrixopen(L);
  zk_tabsopen(L);
  zk_maskopen(L);
  zk_dialopen(L);
  zk_colorbrowseropen(L);
  zk_gcopen(L);
  zk_sboxopen(L);
  zk_spinopen(L);
  zk_spinboxopen(L);
  return 0;
}
