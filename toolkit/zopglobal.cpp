// Global attributes and the current language.
#include "zopattrib.h"
#include "zoptable.h"
#include "zopdriver.h"

namespace {
// Keeps global attributes in a table, passes each change on to the driver, and lets the driver's
// own value win on reading. The current language is held apart from the table, as a plain pointer.
Ztable* globals = nullptr;
const char* language = nullptr;
constexpr char kNoLanguage[16] = {};
}  // namespace

void zopGlobalsOpen() {
  if (!globals) globals = zopTableNew(ZTABLE_STRING_KEYS);
}

void zopGlobalsClose() {
  zopTableDestroy(globals);
  globals = nullptr;
}

namespace {
void putGlobal(const char* name, const void* value, int copy) {
  if (!name) return;
  if (value)
    zopTableSet(globals, name, value, copy);
  else
    zopTableRemove(globals, name);
  // The driver hears of a removal as a NULL value, after the table has changed.
  zopwinSetGlobal(name, static_cast<const char*>(value));
}
}  // namespace

void ZopSetGlobal(const char* name, const void* value) { putGlobal(name, value, 0); }
void ZopStoreGlobal(const char* name, const char* value) { putGlobal(name, value, 1); }

char* ZopGetGlobal(const char* name) {
  if (!name) return nullptr;
  if (char* value = zopwinGetGlobal(name)) return value;
  return static_cast<char*>(zopTableGet(globals, name));
}

void ZopSetLanguage(const char* name) {
  // The text is not copied, so it must stay valid while it is the current language.
  language = name;
  zopwinSetLanguageHook();
}

const char* ZopGetLanguage() { return language ? language : kNoLanguage; }
