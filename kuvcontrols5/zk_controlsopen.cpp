// Opens the controls' script bindings in their order; each control's binding joins as it is built.
#include "kuvcontrols5.h"

int zk_controlsopen(kuv_State* L) {
  zk_maskopen(L);
  return 0;
}
