// The function registry, the name registry and the dialog list.
#ifndef ZOPREGISTRY_H
#define ZOPREGISTRY_H

#include "zop.h"

void zopFuncOpen();
void zopFuncClose();
const char* zopGetLastFunctionName();

void zopNamesOpen();
void zopNamesClose();
// Removes every name that stands for the element, and its reverse entry.
void zopNamesRelease(Zhandle* element);

void zopDialogListAdd(Zhandle* dialog);
void zopDialogListRemove(Zhandle* dialog);
Zhandle* zopDialogListPop();
Zhandle* zopDialogListFirst();
Zhandle* zopDialogListNext();

#endif
