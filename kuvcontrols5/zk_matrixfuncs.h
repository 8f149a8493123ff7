// The matrix's own binding pieces: its native constructor, and the trampolines whose results
// are not a plain callback code (the value callback's text, the colour callbacks' three numbers).
#ifndef ZK_MATRIXFUNCS_H
#define ZK_MATRIXFUNCS_H

#include "kuv.h"

// zop.Matrix(): a new matrix without an action name.
int zk_matrixnew(kuv_State* L);
// Registers matrix_value_cb and the colour trampolines matrix_fgcolor_cb and matrix_bgcolor_cb,
// replacing the generic ones.
void zk_matrixtrampolines();

#endif
