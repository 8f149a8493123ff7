// The matrix: a spreadsheet-like grid of text cells with line and column titles, drawn on a
// canvas, edited in place, scrolled, marked and resized by the user.
#ifndef ZOPMATRIX_H
#define ZOPMATRIX_H

#include "zop.h"

// Registers the class "matrix" and its cursor image; zopMatrixClose destroys the image.
void zopMatrixOpen();
void zopMatrixClose();

// A new matrix; action names the application's ACTION callback (may be NULL).
Zhandle* ZopMatrix(const char* action);

// Attributes that carry a line and a column in their name: "<name><lin>:<col>". A name that
// does not fit is refused (nothing set, NULL or 0 answered).
void ZopMatSetAttribute(Zhandle* element, const char* name, int lin, int col, const char* value);
void ZopMatStoreAttribute(Zhandle* element, const char* name, int lin, int col, const char* value);
char* ZopMatGetAttribute(Zhandle* element, const char* name, int lin, int col);
int ZopMatGetInt(Zhandle* element, const char* name, int lin, int col);
float ZopMatGetFloat(Zhandle* element, const char* name, int lin, int col);
void ZopMatSetfAttribute(Zhandle* element, const char* name, int lin, int col, const char* format,
                         ...);

#endif
