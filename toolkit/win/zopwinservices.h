// The driver services that element classes outside the driver use: callbacks of an element,
// layout of a user element's children, and text metrics. Free of native headers.
#ifndef ZOPWINSERVICES_H
#define ZOPWINSERVICES_H

#include "zop.h"
#include "zopdriver.h"

// The function of an element's callback attribute (inherited values count), or NULL.
Zcallback zopwinCallbackOf(Zhandle* element, const char* attribute);
// A registered callback called through its own type (or any function pointer cast to another).
template <typename F, typename G = Zcallback>
F zopwinCallbackAs(G cb) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(cb));
}
typedef int (*ZopwinIntCallback)(Zhandle*, int);

// Layout (with the per-element calls of zopdriver.h): Compute gives a tree its natural sizes;
// ApplyLayout computes the whole layout of an element's dialog and moves the native objects.
extern int zopLayoutShrink;
int zopLayoutCompute(Zhandle* element);
void zopwinApplyLayout(Zhandle* element);

// Text metrics of the element's font.
void zopwinGetCharSize(Zhandle* element, int* width, int* height);
void zopwinGetTextWidth(Zhandle* element, const char* text, int* width);

// Whether an attribute value is exactly the text (case counts; NULL matches nothing).
bool zopwinExactly(const char* value, const char* text);

// The standard colour that an image shows for an index 0 to 15 without a readable colour;
// answers 0 (and sets nothing) for other indices.
int zopwinImageStandardColour(int index, unsigned char* red, unsigned char* green, unsigned char* blue);

#endif
