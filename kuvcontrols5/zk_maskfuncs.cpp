// The global input-mask functions: a script front end to the masks of text, list and matrix fields.
// Arguments are checked from the last to the first, so a short call names its last missing one.
#include "kuvaux.h"
#include "kuvcontrols5.h"
#include "zk.h"
#include "zopmaskfield.h"

namespace {

int checkInt(kuv_State* L, int n) { return kuvL_check_int(L, n); }
// Narrows to the float the mask limits take. A limit with more than 24 significant bits is
// rounded: 16777217 becomes 16777216.
float checkFloat(kuv_State* L, int n) { return static_cast<float>(kuvL_check_number(L, n)); }
const char* checkText(kuv_State* L, int n) { return kuvL_check_string(L, n, nullptr); }

int maskSet(kuv_State* L) {
  // The checks are separate declarations, so they run in the written order. As arguments of one
  // call their order would be unspecified, and the error for a short call could name another
  // argument.
  int casei = checkInt(L, 4), autofill = checkInt(L, 3);
  const char* mask = checkText(L, 2);
  ZopMaskSet(zk_checkzhandle(L, 1), mask, autofill, casei);
  return 0;
}
int maskMatSet(kuv_State* L) {
  // The cell comes last in the script call, as lin (5) then col (6), so arguments 1 to 4 keep the
  // places they have in maskSet.
  int col = checkInt(L, 6), lin = checkInt(L, 5), casei = checkInt(L, 4), autofill = checkInt(L, 3);
  const char* mask = checkText(L, 2);
  ZopMaskMatSet(zk_checkzhandle(L, 1), mask, autofill, casei, lin, col);
  return 0;
}
int maskSetInt(kuv_State* L) {
  // With no mask text, autofill moves up to argument 2, ahead of min and max; in maskSet it is
  // argument 3.
  int max = checkInt(L, 4), min = checkInt(L, 3), autofill = checkInt(L, 2);
  ZopMaskSetInt(zk_checkzhandle(L, 1), autofill, min, max);
  return 0;
}
int maskSetFloat(kuv_State* L) {
  float max = checkFloat(L, 4), min = checkFloat(L, 3);
  int autofill = checkInt(L, 2);
  ZopMaskSetFloat(zk_checkzhandle(L, 1), autofill, min, max);
  return 0;
}
int maskMatSetInt(kuv_State* L) {
  int col = checkInt(L, 6), lin = checkInt(L, 5), max = checkInt(L, 4), min = checkInt(L, 3);
  int autofill = checkInt(L, 2);
  ZopMaskMatSetInt(zk_checkzhandle(L, 1), autofill, min, max, lin, col);
  return 0;
}
int maskMatSetFloat(kuv_State* L) {
  int col = checkInt(L, 6), lin = checkInt(L, 5);
  float max = checkFloat(L, 4), min = checkFloat(L, 3);
  int autofill = checkInt(L, 2);
  ZopMaskMatSetFloat(zk_checkzhandle(L, 1), autofill, min, max, lin, col);
  return 0;
}
int maskCheck(kuv_State* L) {
  // The toolkit's answer goes to the script as a plain number, not interpreted here.
  kuv_pushnumber(L, ZopMaskCheck(zk_checkzhandle(L, 1)));
  return 1;
}
int maskMatCheck(kuv_State* L) {
  int col = checkInt(L, 3), lin = checkInt(L, 2);
  kuv_pushnumber(L, ZopMaskMatCheck(zk_checkzhandle(L, 1), lin, col));
  return 1;
}

struct Entry {
  const char* name;
  kuv_NativeFunc function;
};
// Each name is the global a script calls; an entry added here is registered by the loop in
// zk_maskopen.
constexpr Entry kFunctions[] = {
    {"maskSet", maskSet},           {"maskMatSet", maskMatSet},
    {"maskSetInt", maskSetInt},     {"maskSetFloat", maskSetFloat},
    {"maskMatSetInt", maskMatSetInt}, {"maskMatSetFloat", maskMatSetFloat},
    {"maskCheck", maskCheck},       {"maskMatCheck", maskMatCheck},
};

}  // namespace

// Writes to whatever table is the globals at the time of the call: unlike openControl, it does not
// switch to zop first.
void zk_maskopen(kuv_State* L) {
  for (const Entry& e : kFunctions) {
    kuv_pushcstring(L, e.name);
    kuv_pushnativefunc(L, e.function);
    kuv_settable(L, KUV_GLOBALS_SLOT);
  }
}
