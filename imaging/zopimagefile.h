// The toolkit's image-file load and save behind zop.LoadImage and zop.SaveImage.
#ifndef ZOPIMAGEFILE_H
#define ZOPIMAGEFILE_H

#include "kuv.h"
#include "zop.h"

int zk_imagefileopen(kuv_State* L);
Zhandle* ZopLoadImage(const char* name);
int ZopSaveImage(Zhandle* element, const char* name, const char* format);
void zopShowImageError(int code);

#endif
