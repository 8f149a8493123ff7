// The extra controls' script bindings: their openers, run once at start-up after the binding
// core and the key names.
#ifndef KUVCONTROLS5_H
#define KUVCONTROLS5_H

#include "kuv.h"

// Opens the controls' bindings in their order. Returns 0.
int zk_controlsopen(kuv_State* L);

// The global input-mask functions maskSet, maskCheck and the rest.
void zk_maskopen(kuv_State* L);
// The tree's node links to script tables: ZOPTREEREFTABLE and the six user-id functions, set in
// the current globals table.
void zk_treefuncsopen(kuv_State* L);
// One control's binding each: its native constructor, table constructor and trampolines.
void zk_valopen(kuv_State* L);
void zk_gaugeopen(kuv_State* L);
void zk_tabsopen(kuv_State* L);
void zk_treeopen(kuv_State* L);
void zk_matrixopen(kuv_State* L);
void zk_dialopen(kuv_State* L);
void zk_colorbrowseropen(kuv_State* L);
// zop.GetColor, the colour dialog.
void zk_gcopen(kuv_State* L);
void zk_sboxopen(kuv_State* L);
void zk_spinopen(kuv_State* L);
void zk_spinboxopen(kuv_State* L);

#endif
