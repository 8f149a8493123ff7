// The val control: a slider with a raised handle on a sunken track, horizontal or vertical, moved
// with the mouse, the keys and the wheel between a minimum and a maximum.
#ifndef ZOPVAL_H
#define ZOPVAL_H

#include "zop.h"

// Registers the class "val".
void zopValOpen();
// type: "VERTICAL", or anything else (or none) for a horizontal val.
Zhandle* ZopVal(const char* type);

#endif
