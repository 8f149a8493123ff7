// The dial control: an endless rotary input drawn as a shaded cylinder (vertical or horizontal)
// or a knob seen from the front (circular), turned with the mouse, the wheel and the arrow keys.
#ifndef ZOPDIAL_H
#define ZOPDIAL_H

#include "zop.h"

// Registers the class "dial".
void zopDialOpen();
// type: "VERTICAL", "CIRCULAR", or anything else (or none) for a horizontal dial.
Zhandle* ZopDial(const char* type);

#endif
