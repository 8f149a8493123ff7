// Registers the extra controls with the toolkit, once per process: the input masks' callbacks
// first, then the control classes.
#include "zopcontrols.h"

#include "zopgauge.h"
#include "zopmaskfield.h"

int ZopControlsOpen() {
  static bool opened = false;
  if (opened) return 0;
  opened = true;
  zopMaskOpen();
  zopGaugeOpen();
  return 0;
}
