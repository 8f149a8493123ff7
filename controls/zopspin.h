// The spin and the spinbox: two small arrow buttons that report signed steps through "SPIN_CB",
// alone or to the right of another element.
#ifndef ZOPSPIN_H
#define ZOPSPIN_H

#include "zop.h"

// Registers the arrow callbacks and the two arrow images.
void zopSpinOpen();
// Destroys the arrow images.
void zopSpinClose();
// A vertical box of an up and a down arrow button.
Zhandle* ZopSpin();
// A horizontal box of child and a spin; the box is the control that "SPIN_CB" receives.
Zhandle* ZopSpinbox(Zhandle* child);

#endif
