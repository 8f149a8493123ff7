// Auxiliary library: error positions, raising formatted errors, argument checks.
#include <cmath>
#include <climits>
#include <cstring>

#include "kuvaux.h"
#include "libargs.h"

// Argument checks return the converted value or end in kuvL_raisef, which does not return.
// kuvL_location pushes one string whether or not a line is known, so kuvL_raisef can join exactly
// two values, position and message, before raising. Type mismatches go through kuvL_badargument,
// which adds the argument number and function name.
void kuvL_location(kuv_State *L, int level) {
  kuv_DebugInfo ar{};
  if (kuv_stacklevel(L, level, &ar)) {
    kuv_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0) {
      kuv_pushformatted(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  kuv_pushbytes(L, "", 0);
}

void kuvL_raisef(kuv_State *L, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  kuvL_location(L, 1);
  kuv_pushformattedv(L, fmt, ap);
  va_end(ap);
  kuv_joinvalues(L, 2);
  kuv_raiseerror(L);
}

void kuvL_badargument(kuv_State *L, int n, const char *extramsg) {
  kuv_DebugInfo ar{};
  // Preset so that the comparison below has a string even when no call information is found.
  ar.namewhat = "";
  if (kuv_stacklevel(L, 0, &ar)) kuv_getinfo(L, "n", &ar);
  if (ar.namewhat && std::strcmp(ar.namewhat, "method") == 0) {
    // In a method call self is argument 1, so numbers shift down: argument 3 is reported as #2,
    // and argument 1 as a bad self.
    n--;
    if (n == 0) kuvL_raisef(L, "calling `%s' on bad self (%s)", ar.name ? ar.name : "?", extramsg);
  }
  kuvL_raisef(L, "bad argument #%d to `%s' (%s)", n, ar.name ? ar.name : "?", extramsg);
}

[[noreturn]] static void typemismatch(kuv_State *L, int n, const char *expected) {
  const char *msg = kuv_pushformatted(L, "%s expected, got %s", expected,
                                      kuv_nameoftype(L, kuv_typeat(L, n)));
  kuvL_badargument(L, n, msg);
}

void kuvL_check_valuetype(kuv_State *L, int n, int tag) {
  if (kuv_typeat(L, n) != tag) typemismatch(L, n, kuv_nameoftype(L, tag));
}

void kuvL_check_present(kuv_State *L, int n) {
  if (kuv_typeat(L, n) == KUV_TYPE_NONE) kuvL_badargument(L, n, "value expected");
}

const char *kuvL_check_string(kuv_State *L, int n, size_t *len) {
  const char *s = kuv_tobytes(L, n, len);
  if (!s) typemismatch(L, n, kuv_nameoftype(L, KUV_TYPE_STRING));
  return s;
}

const char *kuvL_opt_text(kuv_State *L, int n, const char *def, size_t *len) {
  // This comparison covers both a missing argument and nil. The default is returned as the
  // caller's own pointer and may be null, with length 0.
  if (kuv_typeat(L, n) <= KUV_TYPE_NIL) {
    if (len) *len = def ? std::strlen(def) : 0;
    return def;
  }
  return kuvL_check_string(L, n, len);
}

kuv_Num kuvL_check_number(kuv_State *L, int n) {
  kuv_Num d;
  if (!kuv_readnumber(L, n, &d)) typemismatch(L, n, kuv_nameoftype(L, KUV_TYPE_NUMBER));
  return d;
}

kuv_Num kuvL_opt_number(kuv_State *L, int n, kuv_Num def) {
  if (kuv_typeat(L, n) <= KUV_TYPE_NIL) return def;
  return kuvL_check_number(L, n);
}

void kuvL_check_stackroom(kuv_State *L, int n, const char *msg) {
  if (!kuv_growstack(L, n)) kuvL_raisef(L, "stack overflow (%s)", msg);
}

// The list must end with a null pointer. Returns the first match, or -1.
int kuvL_stringindex(const char *name, const char *const list[]) {
  for (int i = 0; list[i]; i++)
    if (std::strcmp(list[i], name) == 0) return i;
  return -1;
}
