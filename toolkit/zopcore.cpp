// Opening and closing the core's tables and registries.
#include "zopcore.h"

#include "zopattrib.h"
#include "zopclass.h"
#include "zopled.h"
#include "zopregistry.h"
#include "zoptable.h"

// Opens the table module before the registries and closes it after them, so it is available
// whenever a registry opens or closes.
void zopCoreOpen() {
  zopTableOpen();
  zopNamesOpen();
  zopFuncOpen();
  zopLedOpen();
  zopClassesOpen();
  zopGlobalsOpen();
}

void zopCoreClose() {
  zopGlobalsClose();
  zopNamesClose();
  zopLedClose();
  zopClassesClose();
  zopFuncClose();
  zopTableClose();
}
