// Class keywords of the LED language: the built-in ones and the table of user classes.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "zopattrib.h"
#include "zophandle.h"
#include "zopled.h"
#include "zopledparse.h"
#include "zoptable.h"

namespace {

// Resolves the words of an LED file to classes: first against a fixed list of built-in keywords,
// then in a table of user classes stored under lower-case names. The table exists between
// zopLedOpen and zopLedClose, and closing also frees the argument texts held by the loader.
Ztable* keywords = nullptr;
constexpr size_t kMaxUserName = 83;

struct Keyword {
  const char* word;
  // Holds the address of the zopClassName field, since the field's value is not a constant
  // expression in this file.
  const char* const* className;
};

constexpr Keyword kBuiltins[] = {
    {"user", &zopClassName.user},         {"color", &zopClassName.color},
    {"image", &zopClassName.image},       {"button", &zopClassName.button},
    {"canvas", &zopClassName.canvas},     {"dialog", &zopClassName.dialog},
    {"fill", &zopClassName.fill},         {"frame", &zopClassName.frame},
    {"hbox", &zopClassName.hbox},         {"item", &zopClassName.item},
    {"hotkeys", &zopClassName.keyaction}, {"label", &zopClassName.label},
    {"list", &zopClassName.list},         {"menu", &zopClassName.menu},
    {"radio", &zopClassName.radio},       {"separator", &zopClassName.separator},
    {"submenu", &zopClassName.submenu},   {"text", &zopClassName.text},
    {"multiline", &zopClassName.multiline}, {"toggle", &zopClassName.toggle},
    {"vbox", &zopClassName.vbox},         {"zbox", &zopClassName.zbox},
};

// Fails for names over 83 characters, so such names are neither registered nor found.
bool lowerName(const char* name, std::string* out) {
  size_t n = std::strlen(name);
  if (n > kMaxUserName) return false;
  out->assign(name, n);
  // The cast matters because tolower is undefined for negative char values.
  for (char& c : *out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return true;
}

}  // namespace

void zopLedOpen() {
  if (!keywords) keywords = zopTableNew(ZTABLE_STRING_KEYS);
}

void zopLedClose() {
  zopTableDestroy(keywords);
  keywords = nullptr;
  zopLedReleaseTexts();
}

// A user class registered under a built-in keyword is not reached by lookups, as the built-ins are
// tried first.
void zopLedRegisterClass(const char* name, Zclass* cls) {
  std::string lower;
  if (name && cls && lowerName(name, &lower)) zopTableSet(keywords, lower.c_str(), cls, 0);
}

void zopLedUnregisterClass(Zclass* cls) {
  if (!keywords || !cls) return;
  // The names are copied first and removed after the walk, so the table does not change under its
  // own iteration. One class may have several names.
  std::vector<std::string> names;
  for (void* key = zopTableFirst(keywords); key; key = zopTableNext(keywords))
    if (zopTableGetCurrent(keywords) == cls) names.emplace_back(static_cast<char*>(key));
  for (const std::string& name : names) zopTableRemove(keywords, name.c_str());
}

const char* zopLedKeyword(const char* word) { return zopLedClassOf(word, nullptr); }

const char* zopLedClassOf(const char* word, Zclass** cls) {
  // Cleared first, so a built-in or unknown word leaves no earlier class behind. The word hotkeys
  // gives keyaction and a NULL class; a user class registered as Gauge is found as GAUGE and gives
  // control.
  if (cls) *cls = nullptr;
  if (!word) return zopClassName.unknown;
  for (const Keyword& k : kBuiltins)
    if (zopStrCaseCompare(word, k.word) == 0) return *k.className;
  std::string lower;
  if (!lowerName(word, &lower)) return zopClassName.unknown;
  auto* found = static_cast<Zclass*>(zopTableGet(keywords, lower.c_str()));
  if (!found) return zopClassName.unknown;
  if (cls) *cls = found;
  return zopClassName.control;
}
