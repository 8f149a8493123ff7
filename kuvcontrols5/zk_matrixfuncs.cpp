// The matrix's own trampolines: VALUE_CB answers a text, kept on the element until its next
// answer; FGCOLOR_CB and BGCOLOR_CB answer red, green, blue and a status, read from however many
// results the script gave.
#include "zk_matrixfuncs.h"

#include "kuvaux.h"
#include "zk.h"
#include "zopattrib.h"
#include "zophandle.h"
#include "zopmatrix.h"
#include "zoprecords.h"

namespace {

constexpr char kValueCopy[] = "_ZKC_MATRIX_VALUE";

// Pushes zop.callbackhandler, the callback's name, the element's script object, lin and col.
// False (nothing pushed) when the element has no script side.
bool pushCall(kuv_State* L, Zhandle* element, const char* name, int lin, int col) {
  if (!L || !kuv_growstack(L, 8)) return false;
  zk_pushobject(L, element);
  bool hasObject = kuv_typeat(L, -1) != KUV_TYPE_NIL;
  kuv_pop(L, 1);
  if (!hasObject) return false;
  kuv_pushcstring(L, "zop");
  kuv_gettable(L, KUV_GLOBALS_SLOT);
  kuv_pushcstring(L, "callbackhandler");
  kuv_gettable(L, -2);
  kuv_removeslot(L, -2);
  kuv_pushcstring(L, name);
  zk_pushobject(L, element);
  kuv_pushnumber(L, lin);
  kuv_pushnumber(L, col);
  return true;
}

kuv_State* stateOf(Zhandle* element) { return element ? zk_getstate(element) : nullptr; }

// The script's text for a cell; a copy lives on the element until the next answer, so the
// engine stack is left as it was.
const char* valueTrampoline(Zhandle* element, int lin, int col) {
  kuv_State* L = stateOf(element);
  if (!pushCall(L, element, "value_cb", lin, col)) return nullptr;
  zk_pcall(L, 4, 1);
  if (!zopHandleIsAlive(element)) {  // the callback destroyed the matrix
    kuv_pop(L, 1);
    return nullptr;
  }
  const char* text = kuv_isstringornumber(L, -1) ? kuv_tostring(L, -1) : nullptr;
  zopAttribStore(element, kValueCopy, text);
  kuv_pop(L, 1);
  return zopAttribGetLocal(element, kValueCopy);
}

// The last result is the status: nil or IGNORE keep the matrix's own colour. The three before
// it are red, green and blue; a component the script left out is 0.
int colorTrampoline(Zhandle* element, int lin, int col, int* red, int* green, int* blue,
                    const char* name) {
  kuv_State* L = stateOf(element);
  int base = L ? kuv_topindex(L) : 0;
  if (!pushCall(L, element, name, lin, col)) return ZOP_IGNORE;
  zk_pcall(L, 4, KUV_ALL_RESULTS);
  int results = kuv_topindex(L) - base;
  int answer = ZOP_IGNORE;
  if (results > 0 && kuv_typeat(L, -1) != KUV_TYPE_NIL &&
      kuvL_numtoint(kuv_tonumber(L, -1)) != ZOP_IGNORE) {
    int* out[3] = {red, green, blue};
    for (int k = 0; k < 3; ++k) {
      int at = k - 4;  // red is the fourth-last result
      int v = results >= -at ? kuvL_numtoint(kuv_tonumber(L, at)) : 0;
      if (out[k]) *out[k] = v;
    }
    answer = ZOP_DEFAULT;
  }
  kuv_settopindex(L, base);
  return answer;
}

int fgTrampoline(Zhandle* e, int lin, int col, int* r, int* g, int* b) {
  return colorTrampoline(e, lin, col, r, g, b, "fgcolor_cb");
}
int bgTrampoline(Zhandle* e, int lin, int col, int* r, int* g, int* b) {
  return colorTrampoline(e, lin, col, r, g, b, "bgcolor_cb");
}

}  // namespace

int zk_matrixnew(kuv_State* L) {
  zk_pushzhandle(L, zk_plugstate(L, ZopMatrix(nullptr)));
  return 1;
}

void zk_matrixtrampolines() {
  ZopSetFunction("matrix_value_cb", zopCallbackCast<Zcallback>(valueTrampoline));
  ZopSetFunction("matrix_fgcolor_cb", zopCallbackCast<Zcallback>(fgTrampoline));
  ZopSetFunction("matrix_bgcolor_cb", zopCallbackCast<Zcallback>(bgTrampoline));
}
