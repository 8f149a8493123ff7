// Name registry: element names to elements, and each element's last name.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zophandle.h"
#include "zopregistry.h"

namespace {
// Keeps two tables in step: one finds an element by name, the other gives the last name an element
// received. An element may have several names, but only the latest is in the reverse table.
// ZopSetHandle changes both tables and zopNamesRelease clears an element out of both. zopNamesOpen
// has to run first, since the table calls ignore a null table.
Ztable* forward = nullptr;  // name -> element
Ztable* reverse = nullptr;  // element -> owned copy of its last name
}  // namespace

void zopNamesOpen() {
  if (!forward) forward = zopTableNew(ZTABLE_STRING_KEYS);
  if (!reverse) reverse = zopTableNew(ZTABLE_POINTER_KEYS);
}

void zopNamesClose() {
  zopTableDestroy(forward);
  zopTableDestroy(reverse);
  // Null pointers turn later calls into no-ops and let zopNamesOpen build fresh tables.
  forward = reverse = nullptr;
}

// Returns the element that held the name before, or null; a null element removes the name.
Zhandle* ZopSetHandle(const char* name, Zhandle* element) {
  if (!name) return nullptr;
  auto* old = static_cast<Zhandle*>(zopTableGet(forward, name));
  if (element) {
    // The element is stored as a bare pointer, never freed by the table, while the reverse table
    // keeps its own copy of the name.
    zopTableSet(forward, name, element, 0);
    zopTableSet(reverse, element, name, 1);
  } else {
    zopTableRemove(forward, name);
    // The element keeps a later name it was given: only this name is forgotten.
    const char* last = old ? static_cast<const char*>(zopTableGet(reverse, old)) : nullptr;
    if (last && std::strcmp(last, name) == 0) zopTableRemove(reverse, old);
  }
  return old;
}

Zhandle* ZopGetHandle(const char* name) {
  return static_cast<Zhandle*>(zopTableGet(forward, name));
}

// The text belongs to the table and is freed when the element gets a different name or is
// released.
char* ZopGetName(Zhandle* element) { return static_cast<char*>(zopTableGet(reverse, element)); }

void zopNamesRelease(Zhandle* element) {
  if (!element || !forward) return;
  // The names are copied first because removal shifts the entries under the table's cursor and
  // frees the key text being read.
  std::vector<char*> names;
  for (void* key = zopTableFirst(forward); key; key = zopTableNext(forward))
    if (zopTableGetCurrent(forward) == element) names.push_back(zopStrDup(static_cast<char*>(key)));
  for (char* name : names) {
    zopTableRemove(forward, name);
    std::free(name);
  }
  zopTableRemove(reverse, element);
}

namespace {
int collectNames(char** names, int max, bool dialogsOnly) {
  if (!names || max < 1 || !forward) return 0;
  int count = 0;
  for (void* key = zopTableFirst(forward); key && count < max; key = zopTableNext(forward)) {
    auto* element = static_cast<Zhandle*>(zopTableGetCurrent(forward));
    if (dialogsOnly && element->className != zopClassName.dialog) continue;
    // The caller gets pointers to the table's own keys: they must not be freed, and each lasts
    // only until its name is removed.
    names[count++] = static_cast<char*>(key);
  }
  // The closing null is written only if there is room, so a full array must be read by the
  // returned count.
  if (count < max) names[count] = nullptr;
  return count;
}
}  // namespace

int ZopGetAllNames(char** names, int max) { return collectNames(names, max, false); }
int ZopGetAllDialogs(char** names, int max) { return collectNames(names, max, true); }
