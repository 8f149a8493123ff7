// Input masks on text, multiline and list fields and on matrix cells: a mask hooks the field's
// edit callback, refuses keys whose text cannot become a match, adds forced characters, and keeps
// integer and real-number limits.
#ifndef ZOPMASKFIELD_H
#define ZOPMASKFIELD_H

#include "zop.h"

// Registers the mask's edit callbacks "zopmaskACTION" and "zopmaskMATACTION".
void zopMaskOpen();

// 1, or 0 when the pattern does not compile or the element cannot carry a mask (nothing changes).
int ZopMaskSet(Zhandle* element, const char* pattern, int autofill, int caseInsensitive);
int ZopMaskMatSet(Zhandle* matrix, const char* pattern, int autofill, int caseInsensitive,
                  int line, int column);
int ZopMaskSetInt(Zhandle* element, int autofill, int min, int max);
int ZopMaskMatSetInt(Zhandle* matrix, int autofill, int min, int max, int line, int column);
int ZopMaskSetFloat(Zhandle* element, int autofill, float min, float max);
int ZopMaskMatSetFloat(Zhandle* matrix, int autofill, float min, float max, int line, int column);

// 1 when the text satisfies the mask or there is no mask; 0 otherwise.
int ZopMaskCheck(Zhandle* element);
int ZopMaskMatCheck(Zhandle* matrix, int line, int column);

// The check, with the text (or the number it reads as) through the out pointer.
int ZopMaskGet(Zhandle* element, char** value);
int ZopMaskMatGet(Zhandle* matrix, char** value, int line, int column);
int ZopMaskGetInt(Zhandle* element, int* value);
int ZopMaskGetFloat(Zhandle* element, float* value);
int ZopMaskGetDouble(Zhandle* element, double* value);
int ZopMaskMatGetInt(Zhandle* matrix, int* value, int line, int column);
int ZopMaskMatGetFloat(Zhandle* matrix, float* value, int line, int column);
int ZopMaskMatGetDouble(Zhandle* matrix, double* value, int line, int column);

#endif
