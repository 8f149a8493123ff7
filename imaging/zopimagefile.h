// The toolkit's image-file load and save: an image element from a file, an image element to a
// file in a named format, and the error message of a failure.
#ifndef ZOPIMAGEFILE_H
#define ZOPIMAGEFILE_H

#include "zop.h"

Zhandle* ZopLoadImage(const char* name);
int ZopSaveImage(Zhandle* element, const char* name, const char* format);
void zopShowImageError(int code);

#endif
