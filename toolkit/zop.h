// Public interface of the Zop toolkit core: elements, attributes, registries, classes,
// constructors and the LED loader, with the shared types and codes.
#ifndef ZOP_H
#define ZOP_H

#include <cstddef>

struct Zhandle;
struct Zclass;

// A toolkit callback: the element, then the callback's own arguments; returns a callback code.
// Callbacks with arguments are registered cast to this type and called through their own type.
typedef int (*Zcallback)(Zhandle* element);

// Callback codes.
enum {
  ZOP_IGNORE = -1,
  ZOP_DEFAULT = -2,
  ZOP_CLOSE = -3,
  ZOP_CONTINUE = -4,
};

// Position codes.
enum {
  ZOP_CENTER = -1,
  ZOP_LEFT = -2,
  ZOP_TOP = -2,
  ZOP_RIGHT = -3,
  ZOP_BOTTOM = -3,
  ZOP_ANYWHERE = -4,
  ZOP_MOUSEPOS = -5,
};

// Elements and trees.
int ZopDestroy(Zhandle* element);
void ZopDetach(Zhandle* element);
Zhandle* ZopAppend(Zhandle* container, Zhandle* child);
Zhandle* ZopGetNextChild(Zhandle* container, Zhandle* child);
Zhandle* ZopGetBrother(Zhandle* element);
Zhandle* ZopGetParent(Zhandle* element);
Zhandle* ZopGetFirstChild(Zhandle* element);
Zhandle* ZopGetDialog(Zhandle* element);
const char* ZopGetType(Zhandle* element);

// Element attributes. Values are texts, except the pointer attributes.
void ZopSetAttribute(Zhandle* element, const char* name, const void* value);
void ZopStoreAttribute(Zhandle* element, const char* name, const char* value);
char* ZopGetAttribute(Zhandle* element, const char* name);
Zhandle* ZopSetAttributes(Zhandle* element, const char* list);
char* ZopGetAttributes(Zhandle* element);
void ZopSetfAttribute(Zhandle* element, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int ZopGetInt(Zhandle* element, const char* name);
float ZopGetFloat(Zhandle* element, const char* name);

// Global attributes and the language.
void ZopSetGlobal(const char* name, const void* value);
void ZopStoreGlobal(const char* name, const char* value);
char* ZopGetGlobal(const char* name);
void ZopSetLanguage(const char* language);
const char* ZopGetLanguage();

// Function and name registries.
Zcallback ZopSetFunction(const char* name, Zcallback function);
Zcallback ZopGetFunction(const char* name);
Zhandle* ZopSetHandle(const char* name, Zhandle* element);
Zhandle* ZopGetHandle(const char* name);
char* ZopGetName(Zhandle* element);
int ZopGetAllNames(char** names, int max);
int ZopGetAllDialogs(char** names, int max);

// Constructors.
Zhandle* ZopColor(unsigned red, unsigned green, unsigned blue);
// pixels holds width * height bytes, row after row from the top.
Zhandle* ZopImage(unsigned width, unsigned height, const unsigned char* pixels);
// The same with the size of the caller's data checked: NULL when it is short or too large.
Zhandle* ZopImage(unsigned width, unsigned height, const unsigned char* pixels, size_t size);
Zhandle* ZopButton(const char* title, const char* action);
Zhandle* ZopCanvas(const char* action);
Zhandle* ZopDialog(Zhandle* child);
Zhandle* ZopFill();
Zhandle* ZopFrame(Zhandle* child);
Zhandle* ZopHbox(Zhandle* child, ...);
Zhandle* ZopItem(const char* title, const char* action);
Zhandle* ZopSubmenu(const char* title, Zhandle* menu);
struct Ztable;
Zhandle* ZopKeyaction(Ztable* keys);
Zhandle* ZopLabel(const char* title);
Zhandle* ZopList(const char* action);
Zhandle* ZopMenu(Zhandle* item, ...);
Zhandle* ZopRadio(Zhandle* child);
Zhandle* ZopText(const char* action);
Zhandle* ZopMultiline(const char* action);
Zhandle* ZopToggle(const char* title, const char* action);
Zhandle* ZopSeparator();
Zhandle* ZopVbox(Zhandle* child, ...);
Zhandle* ZopZbox(Zhandle* child, ...);
Zhandle* ZopUser();
Zhandle* ZopTimer();
Zhandle* ZopCreate(const char* classname);
Zhandle* ZopCreateWithChildArray(const char* classname, void** children);
Zhandle* ZopCreateWithChildren(const char* classname, ...);

// LED descriptions: NULL on success, else the message (valid until the next load).
char* ZopLoad(const char* filename);

#endif
