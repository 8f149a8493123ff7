// The gauge: a read-only progress bar drawn as a sunken frame with a solid bar and a centred text,
// or as a row of up to twenty blocks.
#ifndef ZOPGAUGE_H
#define ZOPGAUGE_H

#include "zop.h"

// Registers the class "gauge".
void zopGaugeOpen();
Zhandle* ZopGauge();

#endif
