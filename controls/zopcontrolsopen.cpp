// Registers the extra controls with the toolkit, once per process: the input masks' callbacks
// first, then the control classes.
#include "zopcontrols.h"

#include "zopgauge.h"
#include "zopmaskfield.h"
#include "zopval.h"

namespace {
bool opened = false;
}

int ZopControlsOpen() {
  if (opened) return 0;
  opened = true;
  zopMaskOpen();
  zopValOpen();
  zopGaugeOpen();
  return 0;
}

int ZopControlsClose() {
  opened = false;
  return 0;
}
