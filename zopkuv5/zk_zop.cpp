// The script table zop: its native functions, and zk_open, which fills it, runs the binding and
// constants scripts and opens the element bindings.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <win32/headless.h>

#include "kuvaux.h"
#include "zop.h"
#include "zk.h"
#include "zopdlg.h"
#include "zopattrib.h"

namespace {

// Leaves n on the stack as the one result and returns 1, the number of results a native function
// reports to the engine, so a binding can end with "return pushcount(...)". The two helpers below
// follow the same pattern.
int pushcount(kuv_State* L, int n) {
  kuv_pushnumber(L, n);
  return 1;
}

// A null element reaches the script as nil, so lookups that find nothing need no test of their
// own.
int pushhandle(kuv_State* L, Zhandle* element) {
  zk_pushzhandle(L, element);
  return 1;
}

int pushtext(kuv_State* L, const char* text) {
  zk_pushstringornil(L, text);
  return 1;
}

// Passes no length pointer, so the callers see a plain C string that ends at its first zero byte.
const char* checktext(kuv_State* L, int n) { return kuvL_check_string(L, n, nullptr); }

// Toolkit calls that run loops: a deferred error is raised once they return.
int looped(kuv_State* L, int result) {
  // The toolkit call was evaluated as this function's argument, so it has already finished here.
  // With an error pending, the result is never pushed and the script gets the error instead.
  zk_raisepending(L);
  return pushcount(L, result);
}

int zAppend(kuv_State* L) {
  Zhandle* container = zk_checkzhandle(L, 1);
  return pushhandle(L, ZopAppend(container, zk_checkzhandle(L, 2)));
}
int zDestroy(kuv_State* L) {
  ZopDestroy(zk_checkzhandle(L, 1));
  return 0;
}
int zDetach(kuv_State* L) {
  ZopDetach(zk_checkzhandle(L, 1));
  return 0;
}
int zFlush(kuv_State* L) {
  // Has no result to return, so it can't go through looped, but errors deferred while the flush
  // ran still have to be raised before the script continues.
  ZopFlush();
  zk_raisepending(L);
  return 0;
}
// The toolkit returns text and pointer attributes alike as char*, so the attribute's name decides
// how the value is pushed. Pushing a pointer attribute as a string would read whatever it points
// to as characters. An unset attribute gives nil.
int zGetAttribute(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  const char* name = checktext(L, 2);
  char* value = ZopGetAttribute(element, name);
  if (!value)
    kuv_pushnil(L);
  else if (zopAttribIsPointer(name))
    kuv_pushpointer(L, value);
  else
    kuv_pushcstring(L, value);
  return 1;
}
// Unlike GetAttribute, hands over the raw address whatever the attribute's name is, and copies no
// text. The script gets a pointer value even for a text attribute.
int zGetAttributeData(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  char* value = ZopGetAttribute(element, checktext(L, 2));
  if (value)
    kuv_pushpointer(L, value);
  else
    kuv_pushnil(L);
  return 1;
}
int zGetAttributes(kuv_State* L) { return pushtext(L, ZopGetAttributes(zk_checkzhandle(L, 1))); }

// More names than dialogs can exist are never asked for.
constexpr int kMaxDialogNames = 1 << 16;

// Takes the table to fill as argument 1 and the limit as argument 2, and returns how many names
// were stored. A limit of 0 or less returns 0 and leaves the table untouched; a limit of 100000 is
// cut to 65536 before the array is allocated.
int zGetAllDialogs(kuv_State* L) {
  int max = kuvL_check_int(L, 2);
  if (max < 1) return pushcount(L, 0);
  if (max > kMaxDialogNames) max = kMaxDialogNames;
  // The nothrow form turns a failed allocation into a nil result instead of a C++ exception
  // passing through the engine.
  std::unique_ptr<char*[]> names(new (std::nothrow) char*[max]);
  if (!names) {
    kuv_pushnil(L);
    return 1;
  }
  int count = ZopGetAllDialogs(names.get(), max);
  for (int i = 0; i < count; i++) {
    // The C array counts from 0 and the script table from 1: names[0] goes to key 1. Slot 1 is an
    // absolute index, so it still means the caller's table with key and value pushed above it.
    kuv_pushnumber(L, i + 1);
    kuv_pushcstring(L, names[i]);
    kuv_settable(L, 1);
  }
  return pushcount(L, count);
}
int zGetDialog(kuv_State* L) { return pushhandle(L, ZopGetDialog(zk_checkzhandle(L, 1))); }

// The path buffer is far larger than any path the file dialog gives; the caller's path is
// copied into it bounded, and the toolkit bounds the chosen path by it.
constexpr size_t kPathBuffer = 32768;

// Returns two results, the path and then the dialog's status. One buffer serves both ways: it goes
// in with the caller's path and is read back after the dialog.
int zGetFile(kuv_State* L) {
  size_t length = 0;
  const char* path = kuvL_check_string(L, 1, &length);
  std::unique_ptr<char[]> buffer(new char[kPathBuffer]);
  // The path is an argument of "%s", not the format itself, so percent signs in it are copied as
  // they are. At most 32767 characters fit before the terminating zero.
  std::snprintf(buffer.get(), kPathBuffer, "%s", path);
  int status = ZopGetFile(buffer.get(), kPathBuffer);
  zk_raisepending(L);
  kuv_pushcstring(L, buffer.get());
  kuv_pushnumber(L, status);
  return 2;
}
int zGetFocus(kuv_State* L) { return pushhandle(L, ZopGetFocus()); }
int zGetType(kuv_State* L) { return pushtext(L, ZopGetType(zk_checkzhandle(L, 1))); }
int zGetGlobal(kuv_State* L) {
  const char* name = checktext(L, 1);
  char* value = ZopGetGlobal(name);
  // Pointer globals are not texts.
  bool pointer = zopAttribIsPointer(name) || std::strcmp(name, "_ZOP_KUV_DEFAULT_STATE") == 0;
  // The default state is stored by zk_open as an engine pointer, which is why its name is tested
  // besides the toolkit's own pointer names. A null value falls through to pushtext and becomes
  // nil, whichever kind the name is.
  if (value && pointer) {
    kuv_pushpointer(L, value);
    return 1;
  }
  return pushtext(L, value);
}
int zGetHandle(kuv_State* L) { return pushhandle(L, ZopGetHandle(checktext(L, 1))); }
int zGetLanguage(kuv_State* L) { return pushtext(L, ZopGetLanguage()); }
int zGetName(kuv_State* L) { return pushtext(L, ZopGetName(zk_checkzhandle(L, 1))); }
int zHelp(kuv_State* L) {
  ZopHelp(checktext(L, 1));
  return 0;
}
int zHide(kuv_State* L) { return looped(L, ZopHide(zk_checkzhandle(L, 1))); }
int zLoad(kuv_State* L) { return pushtext(L, ZopLoad(checktext(L, 1))); }
int zLoopStep(kuv_State* L) { return looped(L, ZopLoopStep()); }
int zMainLoop(kuv_State* L) { return looped(L, ZopMainLoop()); }
int zMap(kuv_State* L) { return looped(L, ZopMap(zk_checkzhandle(L, 1))); }
int zMapFont(kuv_State* L) {
  const char* name = checktext(L, 1);
  return pushtext(L, ZopMapFont(name));
}
int zMessage(kuv_State* L) {
  const char* title = checktext(L, 1);
  const char* text = checktext(L, 2);
  ZopMessage(title, text);
  zk_raisepending(L);
  return 0;
}
int zNextField(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  return pushhandle(L, ZopNextField(element));
}
int zPopup(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  int x = kuvL_check_int(L, 2);
  int y = kuvL_check_int(L, 3);
  return looped(L, ZopPopup(element, x, y));
}
int zPreviousField(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  return pushhandle(L, ZopPreviousField(element));
}

// An element value stores the element's name (as the field form does): a pointer to the handle's
// own block would dangle once the handle is collected.
int zSetAttribute(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  const char* name = checktext(L, 2);
  // The type of the third argument picks the route: texts and element names go through
  // ZopStoreAttribute, raw blocks and pointers through ZopSetAttribute. A missing value and an
  // explicit nil both pass null.
  switch (kuv_typeat(L, 3)) {
    case KUV_TYPE_NONE:
    case KUV_TYPE_NIL:
      ZopStoreAttribute(element, name, nullptr);
      break;
    case KUV_TYPE_USERDATA:
      // Separates element handles from other userdata, whose block address is passed on directly
      // below.
      if (zk_tozhandle(L, 3)) {
        // The name comes from the script function zop.zhandle_setname, looked up at each call. The
        // call replaces function and argument with its one result, leaving the zop table and the
        // name on the stack.
        kuv_pushcstring(L, "zop");
        kuv_gettable(L, KUV_GLOBALS_SLOT);
        kuv_pushcstring(L, "zhandle_setname");
        kuv_gettable(L, -2);
        kuv_pushcopy(L, 3);
        kuv_callunprotected(L, 1, 1);
        ZopStoreAttribute(element, name, kuv_tostring(L, -1));
        // Drops the name and the zop table only after the store, because the text passed to it
        // belongs to the string on the stack.
        kuv_pop(L, 2);
        break;
      }
      ZopSetAttribute(element, name, kuv_userdatablock(L, 3));
      break;
    case KUV_TYPE_POINTER:
      ZopSetAttribute(element, name, kuv_userdatablock(L, 3));
      break;
    default:
      ZopStoreAttribute(element, name, checktext(L, 3));
      break;
  }
  return 0;
}
int zSetAttributes(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  return pushhandle(L, ZopSetAttributes(element, checktext(L, 2)));
}

// The mouse status text: a character at a position, checked against the text's length.
int statusflag(kuv_State* L, size_t position, char flag) {
  size_t length = 0;
  const char* status = kuvL_check_string(L, 1, &length);
  if (position < length && status[position] == flag) {
    kuv_pushnumber(L, 1);
  } else {
    kuv_pushnil(L);
  }
  return 1;
}
int zIsButton1(kuv_State* L) { return statusflag(L, 2, '1'); }
int zIsButton2(kuv_State* L) { return statusflag(L, 3, '2'); }
int zIsButton3(kuv_State* L) { return statusflag(L, 4, '3'); }
int zIsShift(kuv_State* L) { return statusflag(L, 0, 'S'); }
int zIsControl(kuv_State* L) { return statusflag(L, 1, 'C'); }
int zIsDouble(kuv_State* L) { return statusflag(L, 5, 'D'); }

int zGetParent(kuv_State* L) { return pushhandle(L, ZopGetParent(zk_checkzhandle(L, 1))); }
int zGetNextChild(kuv_State* L) {
  Zhandle* container = zk_checkzhandle(L, 1);
  return pushhandle(L, ZopGetNextChild(container, zk_optzhandle(L, 2)));
}
int zVersionNumber(kuv_State* L) { return pushcount(L, 203001); }
int zGetBrother(kuv_State* L) { return pushhandle(L, ZopGetBrother(zk_checkzhandle(L, 1))); }
int zSetFocus(kuv_State* L) {
  // The element that had the focus is kept in a local while pending errors are raised, and is
  // returned only if there are none.
  Zhandle* previous = ZopSetFocus(zk_checkzhandle(L, 1));
  zk_raisepending(L);
  return pushhandle(L, previous);
}
int zStoreGlobal(kuv_State* L) {
  const char* name = checktext(L, 1);
  ZopStoreGlobal(name, checktext(L, 2));
  return 0;
}
int zSetHandle(kuv_State* L) {
  const char* name = checktext(L, 1);
  return pushhandle(L, ZopSetHandle(name, zk_checkzhandle(L, 2)));
}

// The toolkit keeps the language pointer it is given: the copy lives until the next setting.
std::unique_ptr<char[]> languageCopy;

int zSetLanguage(kuv_State* L) {
  std::unique_ptr<char[]> copy(zk_strdup(checktext(L, 1)));
  // The order matters: the toolkit gets the new copy first, and only then does the assignment free
  // the old one. Freeing first would leave the toolkit holding a dead pointer in between.
  ZopSetLanguage(copy.get());
  languageCopy = std::move(copy);
  return 0;
}
int zShow(kuv_State* L) { return looped(L, ZopShow(zk_checkzhandle(L, 1))); }
int zShowXY(kuv_State* L) {
  Zhandle* element = zk_checkzhandle(L, 1);
  int x = kuvL_check_int(L, 2);
  int y = kuvL_check_int(L, 3);
  return looped(L, ZopShowXY(element, x, y));
}
int zUnMapFont(kuv_State* L) {
  const char* font = checktext(L, 1);
  return pushtext(L, ZopUnMapFont(font));
}
// Reads the last argument, which must be a table with the handle's name as its entry 1, as in
// zop.GetFromC{"name"}. A number there is accepted as a name too. A name the toolkit doesn't know
// gives nil; only a wrong argument shape raises the error.
int zGetFromC(kuv_State* L) {
  int last = kuv_topindex(L);
  if (last >= 1 && kuv_typeat(L, last) == KUV_TYPE_TABLE) {
    kuv_rawfetchint(L, last, 1);
    if (kuv_isstringornumber(L, -1)) return pushhandle(L, ZopGetHandle(kuv_tostring(L, -1)));
  }
  kuv_pushcstring(L, "ZopGetFromC: wrong arguments to function");
  kuv_raiseerror(L);
}
// Sets bit 256 with an OR, so applying it twice changes nothing: 65 becomes 321, and 321 stays
// 321.
int zXCode(kuv_State* L) { return pushcount(L, kuvL_check_int(L, 1) | 256); }

// The error dialog's text, also on standard error where a shell may read it.
int zEchoError(kuv_State* L) {
  // Values other than strings and numbers are ignored without an error, so reporting one error
  // can't raise another.
  int type = kuv_typeat(L, 1);
  if (type == KUV_TYPE_STRING || type == KUV_TYPE_NUMBER) {
    if (const char* text = kuv_tostring(L, 1)) PlatScreenNotice(text);
  }
  return 0;
}

// Maps script names to native functions; the null pair at the end marks where the list stops and
// must stay last. SetAttribute and StoreAttribute share one function, as do SetGlobal and
// StoreGlobal, so a change to either function affects both names.
const kuvL_FuncEntry kFunctions[] = {
    {"Append", zAppend},
    {"Destroy", zDestroy},
    {"Detach", zDetach},
    {"Flush", zFlush},
    {"GetAttribute", zGetAttribute},
    {"GetAttributeData", zGetAttributeData},
    {"GetAttributes", zGetAttributes},
    {"GetAllDialogs", zGetAllDialogs},
    {"GetDialog", zGetDialog},
    {"GetFile", zGetFile},
    {"GetFocus", zGetFocus},
    {"GetType", zGetType},
    {"GetGlobal", zGetGlobal},
    {"GetHandle", zGetHandle},
    {"GetLanguage", zGetLanguage},
    {"GetName", zGetName},
    {"Help", zHelp},
    {"Hide", zHide},
    {"Load", zLoad},
    {"LoopStep", zLoopStep},
    {"MainLoop", zMainLoop},
    {"Map", zMap},
    {"MapFont", zMapFont},
    {"Message", zMessage},
    {"NextField", zNextField},
    {"Popup", zPopup},
    {"PreviousField", zPreviousField},
    {"SetAttribute", zSetAttribute},
    {"SetAttributes", zSetAttributes},
    {"Scanf", zk_scanf},
    {"isbutton1", zIsButton1},
    {"isbutton2", zIsButton2},
    {"isbutton3", zIsButton3},
    {"isshift", zIsShift},
    {"iscontrol", zIsControl},
    {"isdouble", zIsDouble},
    {"GetParent", zGetParent},
    {"GetNextChild", zGetNextChild},
    {"VersionNumber", zVersionNumber},
    {"GetBrother", zGetBrother},
    {"SetFocus", zSetFocus},
    {"SetGlobal", zStoreGlobal},
    {"SetHandle", zSetHandle},
    {"SetIdle", zk_setidle},
    {"SetLanguage", zSetLanguage},
    {"Show", zShow},
    {"ShowXY", zShowXY},
    {"StoreAttribute", zSetAttribute},
    {"StoreGlobal", zStoreGlobal},
    {"UnMapFont", zUnMapFont},
    {"GetFromC", zGetFromC},
    {"xCODE", zXCode},
    {"zopGetTable", zk_zopGetTable},
    {"zopSetTable", zk_zopSetTable},
    {"zopkuvSetClass", zk_zopkuvSetClass},
    {"zopkuvNewClass", zk_zopkuvNewClass},
    {"zopkuvSetMethod", zk_zopkuvSetMethod},
    {"zopkuvClass", zk_zopkuvClass},
    {"zopkuvEchoError", zEchoError},
    {"zopkuvCompareZhandle", zk_zopkuvCompareZhandle},
    {nullptr, nullptr},
};

}  // namespace

// Sets up the binding for one engine state. The order is fixed by what each step uses: the zop
// table and its functions come first, then the handle class and the default state, then the
// scripts, and the element bindings last.
int zk_open(kuv_State* L) {
  zk_holdreserve();
  zk_setmainstate(L);
  kuv_pushcstring(L, "zop");
  kuv_pushemptytable(L);
  kuv_settable(L, KUV_GLOBALS_SLOT);
  kuvL_openlibrary(L, "zop", kFunctions, 0);
  kuv_pop(L, 1);
  // Lookups of names missing from zop fall back to the script globals through __index, while
  // zop._G keeps the globals reachable by name.
  zk_dostring(L, "zop._G = _G      setmetatable(zop, {__index = zop._G})", "zopkuvsetmatatable");
  zk_changeenv(L);
  // Calls the native function directly from C with the class name as its one argument, so the
  // handle class is registered before any embedded script runs.
  kuv_pushnativefunc(L, zk_zopkuvNewClass);
  kuv_pushcstring(L, "zop handle");
  kuv_callunprotected(L, 1, 0);
  ZopSetGlobal("_ZOP_KUV_DEFAULT_STATE", L);
  zk_runembedded(L, "zopkuv");
  zk_runembedded(L, "constants");
  zk_restoreenv(L);
  zk_openelements(L);
  return 0;
}
