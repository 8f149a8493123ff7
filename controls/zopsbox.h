// The sbox: a container of one child with a 5-pixel bar on one side whose drag resizes the
// container and lays its dialog out again.
#ifndef ZOPSBOX_H
#define ZOPSBOX_H

#include "zop.h"

// Registers the class "sbox" and the bar's callbacks.
void zopSboxOpen();
Zhandle* ZopSbox(Zhandle* child);

#endif
