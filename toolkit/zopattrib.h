// Element attributes: table access, inheritance, typed readers; global attributes.
#ifndef ZOPATTRIB_H
#define ZOPATTRIB_H

#include "zop.h"
#include "zoptable.h"

void zopAttribSet(Zhandle* element, const char* name, const void* value);
void zopAttribStore(Zhandle* element, const char* name, const char* value);
char* zopAttribGetInherited(Zhandle* element, const char* name);
char* zopAttribGetLocal(Zhandle* element, const char* name);
int zopAttribIsInheritable(const char* name);
int zopAttribIsPointer(const char* name);
// Makes name a pointer attribute (an element class's private record, say), once per process.
void zopAttribAddPointer(const char* name);

int zopAttribGetBoolean(Zhandle* element, const char* name);
int zopAttribGetSizeHeight(Zhandle* element, const char* name);
int zopAttribTableGetWidth(Ztable* table);
int zopAttribTableGetHeight(Ztable* table);
int zopParseColor(const char* text, unsigned char* red, unsigned char* green, unsigned char* blue);
int zopAttribGetRGB(Zhandle* element, const char* name, unsigned char* red, unsigned char* green,
                    unsigned char* blue);
int zopStrCaseCompare(const char* a, const char* b);
// Tri-state of a text: 1 for YES or ON, 0 for NO or OFF (ignoring case), -1 otherwise and for NULL.
int zopBooleanText(const char* text);
// The leading decimal number of a text as "%d" reads it; false when there is none.
bool zopReadInt(const char* text, int* value);

void zopGlobalsOpen();
void zopGlobalsClose();

#endif
