// The LED dialog-description loader and its table of user-class keywords.
#ifndef ZOPLED_H
#define ZOPLED_H

#include "zop.h"

void zopLedOpen();
void zopLedClose();
void zopLedRegisterClass(const char* name, Zclass* cls);
// Forgets a class that is being destroyed.
void zopLedUnregisterClass(Zclass* cls);
// The interned class name of a built-in keyword, "control" for a user-class keyword, else
// "unknown".
const char* zopLedKeyword(const char* word);

#endif
