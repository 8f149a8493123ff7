// The script binding of the toolkit's image files: zop.LoadImage and zop.SaveImage.
#ifndef ZK_IMAGEFILE_H
#define ZK_IMAGEFILE_H

#include "kuv.h"

// Adds LoadImage and SaveImage to the zop table (after zk_open).
int zk_imagefileopen(kuv_State* L);

#endif
