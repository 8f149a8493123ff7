// Box and menu constructors without default alignment, and from arrays of children.
#ifndef ZOPCONSTRUCT_H
#define ZOPCONSTRUCT_H

#include "zop.h"

Zhandle* zopHboxFromList(Zhandle* element);
Zhandle* zopVboxFromList(Zhandle* element);
Zhandle* zopZboxFromList(Zhandle* element);
Zhandle* zopMenuFromList(Zhandle* element);
Zhandle* zopHboxFromArray(Zhandle** children);
Zhandle* zopVboxFromArray(Zhandle** children);
Zhandle* zopZboxFromArray(Zhandle** children);
Zhandle* zopMenuFromArray(Zhandle** children);

#endif
