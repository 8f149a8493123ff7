// Registers the extra controls with the toolkit, once per process: the input masks' callbacks
// first, then the control classes.
#include "zopcontrols.h"

#include "zopcolorbar.h"
#include "zopcolorbrowser.h"
#include "zopcolordlg.h"
#include "zopdial.h"
#include "zopgauge.h"
#include "zopmaskfield.h"
#include "zopmatrix.h"
#include "zopsbox.h"
#include "zopspin.h"
#include "zoptabs.h"
#include "zoptree.h"
#include "zopval.h"

namespace {
bool opened = false;
}

int ZopControlsOpen() {
  if (opened) return 0;
  opened = true;
  zopMaskOpen();
  zopValOpen();
  zopDialOpen();
  zopGaugeOpen();
  zopTabsOpen();
  zopColorBrowserOpen();
  zopGetColorOpen();
  zopMatrixOpen();
  zopTreeOpen();
  zopColorbarOpen();
  zopSboxOpen();
  zopSpinOpen();
  return 0;
}

int ZopControlsClose() {
  zopMatrixClose();
  zopTreeClose();
  zopSpinClose();
  opened = false;
  return 0;
}
