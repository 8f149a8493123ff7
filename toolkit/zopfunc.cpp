// Function registry: callback names to native functions, with the "zop-default" fallback.
#include <cstring>

#include "zopregistry.h"
#include "zoptable.h"
#include "zopdriver.h"

namespace {
// Maps callback names to functions in a table that exists between zopFuncOpen and zopFuncClose. A
// name without a function of its own gets the one registered as "zop-default", and the name last
// asked for is remembered.
Ztable* functions = nullptr;
const char* lastName = nullptr;
constexpr char kIdle[] = "zop-idle";
constexpr char kDefault[] = "zop-default";

Zcallback lookup(const char* name) {
  return reinterpret_cast<Zcallback>(zopTableGet(functions, name));
}
}  // namespace

void zopFuncOpen() {
  if (!functions) functions = zopTableNew(ZTABLE_STRING_KEYS);
}

void zopFuncClose() {
  zopTableDestroy(functions);
  functions = nullptr;
  lastName = nullptr;
}

Zcallback ZopSetFunction(const char* name, Zcallback function) {
  if (!name) return nullptr;
  Zcallback old = lookup(name);
  if (function)
    zopTableSet(functions, name, reinterpret_cast<const void*>(function), 0);
  else
    zopTableRemove(functions, name);
  // Runs on removal too, so the driver then receives NULL.
  if (std::strcmp(name, kIdle) == 0) zopwinSetIdleHook(function);
  return old;
}

Zcallback ZopGetFunction(const char* name) {
  // Keeps the caller's pointer, not a copy, and records it even when the lookup finds nothing.
  lastName = name;
  if (!name) return nullptr;
  if (Zcallback f = lookup(name)) return f;
  // A missing idle function must not fall back to the default.
  if (std::strcmp(name, kIdle) == 0) return nullptr;
  return lookup(kDefault);
}

const char* zopGetLastFunctionName() { return lastName; }
