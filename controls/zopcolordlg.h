// The colour dialog: a modal dialog with a colour browser, the colour in six masked fields (RGB
// and HLS), a sample and OK and Cancel, in Portuguese or English by the toolkit's language.
#ifndef ZOPCOLORDLG_H
#define ZOPCOLORDLG_H

#include "zop.h"

// Registers the dialog's callbacks and reads the palette and shades the colour browser's
// registration selected; runs after it.
void zopGetColorOpen();
// Shows the dialog at x, y (pixels or position codes) with the colour red, green, blue. Returns 1
// with the chosen colour in the three bytes when the user confirmed with OK; else 0, the bytes
// untouched.
int ZopGetColor(int x, int y, unsigned char* red, unsigned char* green, unsigned char* blue);
// The text of a key ("red", "ok", "colorsel", ...) in the toolkit's language (English for
// "ENGLISH", else Portuguese in Windows-1252); NULL for an unknown key.
const char* zopGetColorText(const char* key);

#endif
