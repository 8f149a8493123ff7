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
// The leading decimal number of a text as "%d" reads it, saturated to the int range; false when
// there is none.
bool zopReadInt(const char* text, int* value);
// The leading decimal number of a text as atoi reads it, saturated; 0 when there is none.
int zopIntOf(const char* text);
// The number at the start of a text as "%d" (base 10) or "%i" (base 0: "0x" hexadecimal, "0"
// octal) reads it, saturated to the int range. Returns the text after it, null when there is none.
const char* zopReadIntAt(const char* text, int base, int* value);
// Numbers with one character between each two, as sscanf reads "%d" with those characters
// between ("x" for "%dx%d", ",:," for "%d,%d:%d,%d"): values needs one more entry than there are
// separators. Returns how many were read; it stops at the first one missing.
int zopReadInts(const char* text, const char* separators, int* values);
// One unsigned decimal number as "%u" reads it (leading blanks, an optional sign, digits), kept
// modulo 2^32. Returns the text after it, null when there is none.
const char* zopReadUnsignedAt(const char* text, unsigned* value);

void zopGlobalsOpen();
void zopGlobalsClose();

#endif
