// The data-entry dialog behind the script binding's scanf; the other ready-made dialogs
// and the version functions are public, in zop.h.
#ifndef ZOPDLG_H
#define ZOPDLG_H

#include <cstddef>

#include "zop.h"

// Every values[i] becomes a new copy (malloc) of its field's text; returns 1 for OK, -1 for
// Cancel, 0 when closed otherwise, -2 when out of memory.
int zopDataEntry(int count, const int* maxLengths, const int* widths, const char* title,
                 const char* const* labels, char** values);

#endif
