// The colorbar: a palette of up to 256 colour cells in parts, with a preview of the primary and
// secondary colours, chosen with the mouse.
#ifndef ZOPCOLORBAR_H
#define ZOPCOLORBAR_H

#include "zop.h"

// Registers the class "colorbar".
void zopColorbarOpen();
Zhandle* ZopColorbar();

#endif
