// Public interface of the Zop toolkit: elements, attributes, registries, constructors, the LED
// loader and the predefined dialogs of the core, the driver's open, loop, show and focus calls,
// with the shared types and codes.
#ifndef ZOP_H
#define ZOP_H

#include <cstddef>

// The toolkit version: its text (the VERSION global, ZopVersion), its number (major * 100000 +
// minor * 1000 + patch) and its date.
#define ZOP_VERSION "2.3.1"
#define ZOP_VERSION_NUMBER 203001
#define ZOP_VERSION_DATE "2005/04/18"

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

// Opening and closing the toolkit, loops, showing and focus (defined by the driver).
int ZopOpen();
void ZopClose();
int ZopMainLoop();
int ZopLoopStep();
int ZopFlush();
int ZopShow(Zhandle* element);
int ZopShowXY(Zhandle* element, int x, int y);
int ZopHide(Zhandle* element);
int ZopMap(Zhandle* element);
int ZopPopup(Zhandle* element, int x, int y);
Zhandle* ZopSetFocus(Zhandle* element);
Zhandle* ZopGetFocus();
Zhandle* ZopNextField(Zhandle* element);
Zhandle* ZopPreviousField(Zhandle* element);
int ZopHelp(const char* url);
// The native font text of a predefined font name, and the other way round; NULL when unknown.
const char* ZopMapFont(const char* name);
const char* ZopUnMapFont(const char* font);

// SHOW_CB states.
enum { ZOP_SHOW = 0, ZOP_RESTORE = 1, ZOP_MINIMIZE = 2 };

// Predefined dialogs. ZopMessage and ZopFileDlg are the driver's; the others are built of
// elements by the core.
void ZopMessage(const char* title, const char* text);
void ZopMessagef(const char* title, const char* format, ...) __attribute__((format(printf, 2, 3)));
Zhandle* ZopFileDlg();
// type 1: single choice, returns the chosen item from 0 or -1 for Cancel; type 2: multiple
// choice through marks, returns 1 for OK, -1 for Cancel, 0 when closed otherwise. count is
// clamped to itemCount; marks beyond markCount are read as 0 and not written.
int ZopListDialog(int type, const char* title, int count, const char* const* items, int itemCount,
                  int defaultItem, int columns, int lines, int* marks, int markCount);
// The number of the button pressed (1 to 3), 0 when closed otherwise or without button 1.
int ZopAlarm(const char* title, const char* message, const char* button1, const char* button2,
             const char* button3);
// path holds the directory and file pattern on entry and the chosen file afterwards; returns
// 0 existing file, 1 new file, -1 cancelled (or a choice that does not fit in size bytes),
// -2 no dialog, -3 no buffer.
int ZopGetFile(char* path, size_t size);
// Edits the text of buffer (at most size - 1 characters); returns 1 for OK, -1 for Cancel, 0
// when closed otherwise.
int ZopGetText(const char* title, char* buffer, size_t size);

// The toolkit version.
const char* ZopVersion();
const char* ZopVersionDate();
int ZopVersionNumber();

// LED descriptions: NULL on success, else the message (valid until the next load).
char* ZopLoad(const char* filename);

#endif
