// The colour browser: a 181 x 181 canvas with a ring of hues and, inside it, the
// lightness-saturation triangle of the chosen hue; the colour is read and set as "RGB" and
// reported through "CHANGE_CB" and "DRAG_CB" (element, red, green, blue as bytes).
#ifndef ZOPCOLORBROWSER_H
#define ZOPCOLORBROWSER_H

#include "zop.h"

// Registers the class "colorbrowser", its callbacks and the shared pictures; selects the
// 125-colour palette with the face, light and dark colours as its extra colours.
void zopColorBrowserOpen();
Zhandle* ZopColorBrowser();

// The type of "CHANGE_CB" and "DRAG_CB".
typedef int (*ZopColorBrowserCb)(Zhandle* element, unsigned char red, unsigned char green,
                                 unsigned char blue);

#endif
