// Base library: the global functions of scripts (printing, conversion, errors, metatables,
// environments, raw access, iteration, loading, protected calls, require) and newproxy.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kdo.h"
#include "kgc.h"
#include "kstring.h"
#include "ktable.h"
#include "kuvaux.h"
#include "kuvlib.h"
#include "lib_base.h"
#include "lib_coroutine.h"

namespace {

int base_error(kuv_State *L) {
  int level = kuvL_opt_int(L, 2, 1);
  kuvL_check_present(L, 1);
  kuv_settopindex(L, 1);
  if (kuv_isstringornumber(L, 1) && level != 0) {
    kuvL_location(L, level);
    kuv_pushcopy(L, 1);
    kuv_joinvalues(L, 2);
  }
  kuv_raiseerror(L);
}

int base_getmetatable(kuv_State *L) {
  kuvL_check_present(L, 1);
  if (!kuv_pushmetatable(L, 1)) {
    kuv_pushnil(L);
    return 1;
  }
  kuv_pushcstring(L, "__metatable");
  kuv_rawfetch(L, -2);
  if (kuv_typeat(L, -1) == KUV_TYPE_NIL) kuv_pop(L, 1);
  return 1;
}

// Whether the metatable mt, not yet known to lack it, has a "__metatable" field (raw). A text
// that is not interned is no table's key, so the lookup starts in the string table; an absent
// field is remembered in the metatable's nometa bits until its next raw store.
[[gnu::noinline]] bool hasprotection(kuv_State *L, kuv_TableObj *mt) {
  static constexpr char name[] = "__metatable";
  static constexpr uint32_t hash = kuvstr_hash(name, sizeof name - 1);
  kuv_StringObj *key = kuvstr_find(L, name, sizeof name - 1, hash);
  if (key != nullptr && !kuv_isnil(kuvtab_getstr(mt, key))) return true;
  mt->nometa = static_cast<uint16_t>(mt->nometa | KUV_NOMETA_PROTECTED);
  return false;
}

// Whether the metatable of the table at 1 has a "__metatable" field (raw).
inline bool protectedmeta(kuv_State *L) {
  kuv_TableObj *mt = kuv_tabval(L->base)->metatable;
  if (mt == kuv_defaultmeta(L)) return false;
  kuvgc_check(L);  // where pushing the field name would check
  mt = kuv_tabval(L->base)->metatable;
  return !(mt->nometa & KUV_NOMETA_PROTECTED) && hasprotection(L, mt);
}

// The general call: argument errors, the collector check and the protection test.
[[gnu::noinline]] int setmetatablegeneral(kuv_State *L) {
  if (L->top - L->base >= 2 && kuv_istable(L->base) &&
      (kuv_isnil(L->base + 1) || kuv_istable(L->base + 1))) {  // the arguments are right
    if (protectedmeta(L)) kuvL_raisef(L, "cannot change a protected metatable");
    kuv_TaggedValue *args = L->base;  // after the collector check, which may move the stack
    kuv_tabval(args)->metatable = kuv_isnil(args + 1) ? kuv_defaultmeta(L) : kuv_tabval(args + 1);
    L->top = args + 1;
    return 1;
  }
  int t = kuv_typeat(L, 2);
  kuvL_check_valuetype(L, 1, KUV_TYPE_TABLE);
  if (t != KUV_TYPE_NIL && t != KUV_TYPE_TABLE) kuvL_badargument(L, 2, "nil or table expected");
  if (protectedmeta(L)) kuvL_raisef(L, "cannot change a protected metatable");
  kuv_settopindex(L, 2);
  kuv_assignmetatable(L, 1);
  return 1;
}

}  // namespace

// The common call without a call of its own; anything else takes the general one.
int kuvbase_setmetatable(kuv_State *L) {
  if (L->top - L->base >= 2 && kuvbase_setmetaquick(L, L->base)) {
    L->top = L->base + 1;
    return 1;
  }
  return setmetatablegeneral(L);
}

namespace {

// Pushes the function named by argument 1: a function, or a call level (default 1).
void pushfunction(kuv_State *L) {
  if (kuv_typeat(L, 1) == KUV_TYPE_FUNCTION) {
    kuv_pushcopy(L, 1);
    return;
  }
  int level = kuvL_opt_int(L, 1, 1);
  if (level < 0) kuvL_badargument(L, 1, "level must be non-negative");
  kuv_DebugInfo ar{};
  if (!kuv_stacklevel(L, level, &ar)) kuvL_badargument(L, 1, "invalid level");
  kuv_getinfo(L, "f", &ar);
  if (kuv_typeat(L, -1) == KUV_TYPE_NIL)
    kuvL_raisef(L, "no function environment for tail call at level %d", level);
}

// Pushes the environment of the function on the stack top and its raw field __fenv.
void pushenvironment(kuv_State *L) {
  kuv_pushfuncenv(L, -1);
  kuv_pushcstring(L, "__fenv");
  kuv_rawfetch(L, -2);
}

int base_getfenv(kuv_State *L) {
  pushfunction(L);
  pushenvironment(L);
  if (kuv_typeat(L, -1) == KUV_TYPE_NIL) kuv_pop(L, 1);
  return 1;
}

int base_setfenv(kuv_State *L) {
  kuvL_check_valuetype(L, 2, KUV_TYPE_TABLE);
  pushfunction(L);
  int fn = kuv_topindex(L);
  pushenvironment(L);
  if (kuv_typeat(L, -1) != KUV_TYPE_NIL)
    kuvL_raisef(L, "`setfenv' cannot change a protected environment");
  kuv_pop(L, 2);
  kuv_pushcopy(L, 2);
  if (kuv_isnumeric(L, 1) && kuv_tonumber(L, 1) == 0) {
    kuv_replaceslot(L, KUV_GLOBALS_SLOT);
  } else if (!kuv_assignfuncenv(L, fn)) {
    kuvL_raisef(L, "`setfenv' cannot change environment of given function");
  }
  return 0;
}

int base_next(kuv_State *L) {
  kuvL_check_valuetype(L, 1, KUV_TYPE_TABLE);
  kuv_settopindex(L, 2);
  if (kuv_nextpair(L, 1)) return 2;
  kuv_pushnil(L);
  return 1;
}

int base_ipairs(kuv_State *L) {
  kuvL_check_valuetype(L, 1, KUV_TYPE_TABLE);
  if (kuv_typeat(L, 2) == KUV_TYPE_NONE) {
    kuv_pushcstring(L, "ipairs");
    kuv_rawfetch(L, KUV_GLOBALS_SLOT);
    kuv_pushcopy(L, 1);
    kuv_pushnumber(L, 0);
    return 3;
  }
  kuv_Num i = kuvL_check_number(L, 2) + 1;
  kuv_pushnumber(L, i);
  kuv_pushnumber(L, i);
  kuv_rawfetch(L, 1);
  return kuv_typeat(L, -1) == KUV_TYPE_NIL ? 0 : 2;
}

int base_pairs(kuv_State *L) {
  kuvL_check_valuetype(L, 1, KUV_TYPE_TABLE);
  kuv_pushcstring(L, "next");
  kuv_rawfetch(L, KUV_GLOBALS_SLOT);
  kuv_pushcopy(L, 1);
  kuv_pushnil(L);
  return 3;
}

int base_print(kuv_State *L) {
  int n = kuv_topindex(L);
  kuv_pushglobal(L, "tostring");
  for (int i = 1; i <= n; i++) {
    kuv_pushcopy(L, -1);
    kuv_pushcopy(L, i);
    kuv_callunprotected(L, 1, 1);
    const char *s = kuv_tostring(L, -1);
    if (!s) kuvL_raisef(L, "`tostring' must return a string to `print'");
    if (i > 1) std::fputc('\t', stdout);
    std::fwrite(s, 1, kuv_stringlength(L, -1), stdout);  // every byte, zeros included
    kuv_pop(L, 1);
  }
  std::fputc('\n', stdout);
  return 0;
}

int digitvalue(int c) {
  if (std::isdigit(c)) return c - '0';
  if (std::isalpha(c)) return std::tolower(c) - 'a' + 10;
  return 99;
}

// Reads s as an integer in the given base: leading blanks, an optional sign (and "0x" for base
// 16), one or more digits, then only blanks. The value is kept as a number, so that negative
// and huge values come out as they are written rather than wrapped around.
bool readinbase(const char *s, size_t len, int base, kuv_Num *out) {
  const char *end = s + len;
  while (s < end && std::isspace(static_cast<unsigned char>(*s))) s++;
  bool negative = false;
  if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
  if (base == 16 && end - s >= 3 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
      digitvalue(static_cast<unsigned char>(s[2])) < 16)
    s += 2;
  kuv_Num v = 0;
  const char *digits = s;
  for (; s < end; s++) {
    int d = digitvalue(static_cast<unsigned char>(*s));
    if (d >= base) break;
    v = v * base + d;
  }
  if (s == digits) return false;
  while (s < end && std::isspace(static_cast<unsigned char>(*s))) s++;
  if (s != end) return false;
  *out = negative ? -v : v;
  return true;
}

int base_tonumber(kuv_State *L) {
  int base = kuvL_opt_int(L, 2, 10);
  if (base == 10) {
    kuvL_check_present(L, 1);
    if (kuv_isnumeric(L, 1)) {
      kuv_pushnumber(L, kuv_tonumber(L, 1));
      return 1;
    }
  } else {
    size_t len;
    const char *s = kuvL_check_string(L, 1, &len);
    if (base < 2 || base > 36) kuvL_badargument(L, 2, "base out of range");
    kuv_Num v;
    if (readinbase(s, len, base, &v)) {
      kuv_pushnumber(L, v);
      return 1;
    }
  }
  kuv_pushnil(L);
  return 1;
}

int base_tostring(kuv_State *L) {
  kuvL_check_present(L, 1);
  if (kuvL_callmetamethod(L, 1, "__tostring")) return 1;
  const char *kind;
  switch (kuv_typeat(L, 1)) {
    case KUV_TYPE_NUMBER:
      kuv_pushcopy(L, 1);
      kuv_tostring(L, -1);
      return 1;
    case KUV_TYPE_STRING:
      kuv_pushcopy(L, 1);
      return 1;
    case KUV_TYPE_NIL:
      kuv_pushbytes(L, "nil", 3);
      return 1;
    case KUV_TYPE_BOOLEAN:
      kuv_pushcstring(L, kuv_truthof(L, 1) ? "true" : "false");
      return 1;
    case KUV_TYPE_TABLE: kind = "table"; break;
    case KUV_TYPE_FUNCTION: kind = "function"; break;
    case KUV_TYPE_THREAD: kind = "thread"; break;
    default: kind = "userdata"; break;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s: %p", kind, kuv_pointerof(L, 1));
  kuv_pushcstring(L, text);
  return 1;
}

int base_type(kuv_State *L) {
  kuvL_check_present(L, 1);
  kuv_pushcstring(L, kuv_nameoftype(L, kuv_typeat(L, 1)));
  return 1;
}

int base_assert(kuv_State *L) {
  kuvL_check_present(L, 1);
  if (!kuv_truthof(L, 1))
    kuvL_raisef(L, "%s", kuvL_opt_text(L, 2, "assertion failed!", nullptr));
  kuv_settopindex(L, 1);
  return 1;
}

int base_unpack(kuv_State *L) {
  kuvL_check_valuetype(L, 1, KUV_TYPE_TABLE);
  int n = kuvL_getn(L, 1);
  kuvL_check_stackroom(L, n, "table too big to unpack");
  for (int i = 1; i <= n; i++) kuv_rawfetchint(L, 1, i);
  return n;
}

int base_rawequal(kuv_State *L) {
  kuvL_check_present(L, 1);
  kuvL_check_present(L, 2);
  kuv_pushbool(L, kuv_rawsame(L, 1, 2));
  return 1;
}

int base_rawget(kuv_State *L) {
  kuvL_check_valuetype(L, 1, KUV_TYPE_TABLE);
  kuvL_check_present(L, 2);
  kuv_settopindex(L, 2);
  kuv_rawfetch(L, 1);
  return 1;
}

int base_rawset(kuv_State *L) {
  kuvL_check_valuetype(L, 1, KUV_TYPE_TABLE);
  kuvL_check_present(L, 2);
  kuvL_check_present(L, 3);
  kuv_settopindex(L, 3);
  kuv_rawstore(L, 1);
  return 1;
}

int base_pcall(kuv_State *L) {
  kuvL_check_present(L, 1);
  int status = kuv_callprotected(L, kuv_topindex(L) - 1, KUV_ALL_RESULTS, 0);
  kuv_growstack(L, 1);
  kuv_pushbool(L, status == 0);
  kuv_insertslot(L, 1);
  return kuv_topindex(L);
}

int base_xpcall(kuv_State *L) {
  kuvL_check_present(L, 2);
  kuv_settopindex(L, 2);
  kuv_insertslot(L, 1);  // the handler goes below the function
  int status = kuv_callprotected(L, 0, KUV_ALL_RESULTS, 1);
  kuv_pushbool(L, status == 0);
  kuv_replaceslot(L, 1);
  return kuv_topindex(L);
}

int base_collectgarbage(kuv_State *L) {
  kuv_setgclimit(L, kuvL_opt_int(L, 1, 0));
  return 0;
}

int base_gcinfo(kuv_State *L) {
  kuv_pushnumber(L, kuv_gcinuse(L));
  kuv_pushnumber(L, kuv_gclimit(L));
  return 2;
}

// The results of a load: the function, or nil and the message.
int loadresults(kuv_State *L, int status) {
  if (status == 0) return 1;
  kuv_pushnil(L);
  kuv_insertslot(L, -2);
  return 2;
}

int base_loadfile(kuv_State *L) {
  const char *name = kuvL_opt_text(L, 1, nullptr, nullptr);
  return loadresults(L, kuvL_loadscriptfile(L, name));
}

int base_dofile(kuv_State *L) {
  const char *name = kuvL_opt_text(L, 1, nullptr, nullptr);
  int n = kuv_topindex(L);
  int status = kuvL_loadscriptfile(L, name);
  if (status == KUV_STATUS_MEMORY) kuvdo_throw(L, status);
  if (status != 0) kuv_raiseerror(L);
  kuv_callunprotected(L, 0, KUV_ALL_RESULTS);
  return kuv_topindex(L) - n;
}

int base_loadstring(kuv_State *L) {
  size_t len;
  const char *s = kuvL_check_string(L, 1, &len);
  const char *name = kuvL_opt_text(L, 2, s, nullptr);
  return loadresults(L, kuvL_loadchunkbuffer(L, s, len, name));
}

// Pushes the search path of require.
void pushpath(kuv_State *L) {
  kuv_pushglobal(L, "KUV_PATH");
  if (kuv_isstringornumber(L, -1)) {
    kuv_tostring(L, -1);
    return;
  }
  kuv_pop(L, 1);
  const char *env = std::getenv("KUV_PATH");
  kuv_pushcstring(L, env ? env : "?;?.kuv");
}

// Pushes the file name of one path component [p, e) with every '?' replaced by name.
void pushfilename(kuv_State *L, const char *p, const char *e, int nameindex) {
  int pieces = 0;
  for (const char *q = p; q < e; q++) {
    if (*q != '?') continue;
    kuvL_check_stackroom(L, 3, "too many marks in a path component");
    kuv_pushbytes(L, p, static_cast<size_t>(q - p));
    kuv_pushcopy(L, nameindex);
    pieces += 2;
    p = q + 1;
  }
  kuv_pushbytes(L, p, static_cast<size_t>(e - p));
  kuv_joinvalues(L, pieces + 1);
}

int base_require(kuv_State *L) {
  kuvL_check_string(L, 1, nullptr);
  kuv_settopindex(L, 1);
  kuv_pushglobal(L, "_LOADED");  // 2
  if (kuv_typeat(L, 2) != KUV_TYPE_TABLE) kuvL_raisef(L, "`_LOADED' is not a table");
  pushpath(L);  // 3
  kuv_pushcopy(L, 1);
  kuv_rawfetch(L, 2);
  if (kuv_truthof(L, -1)) return 1;
  kuv_pop(L, 1);
  const char *path = kuv_tostring(L, 3);
  int status = KUV_STATUS_FILE;
  for (const char *p = path; *p && status == KUV_STATUS_FILE;) {
    if (*p == ';') p++;
    const char *e = std::strchr(p, ';');
    if (!e) e = p + std::strlen(p);
    pushfilename(L, p, e, 1);
    p = e;
    status = kuvL_loadscriptfile(L, kuv_tostring(L, -1));
    kuv_removeslot(L, -2);  // the file name
    if (status == KUV_STATUS_FILE) kuv_pop(L, 1);
  }
  if (status == KUV_STATUS_FILE)
    kuvL_raisef(L, "could not load package `%s' from path `%s'", kuv_tostring(L, 1), path);
  if (status == KUV_STATUS_MEMORY) kuvdo_throw(L, status);
  if (status != 0)
    kuvL_raisef(L, "error loading package `%s' (%s)", kuv_tostring(L, 1), kuv_tostring(L, -1));
  // 4: the chunk
  kuv_pushglobal(L, "_REQUIREDNAME");  // 5: the name being loaded before
  kuv_pushcstring(L, "_REQUIREDNAME");
  kuv_pushcopy(L, 1);
  kuv_settable(L, KUV_GLOBALS_SLOT);
  kuv_pushcopy(L, 4);
  kuv_callunprotected(L, 0, 1);  // 6: the result
  kuv_pushcstring(L, "_REQUIREDNAME");
  kuv_pushcopy(L, 5);
  kuv_settable(L, KUV_GLOBALS_SLOT);
  if (kuv_typeat(L, 6) == KUV_TYPE_NIL) {
    kuv_pushbool(L, 1);
    kuv_replaceslot(L, 6);
  }
  kuv_pushcopy(L, 1);
  kuv_pushcopy(L, 6);
  kuv_rawstore(L, 2);
  return 1;
}

int base_newproxy(kuv_State *L) {
  kuv_settopindex(L, 1);
  kuv_pushnewuserdata(L, 0);  // 2
  if (!kuv_truthof(L, 1)) return 1;
  if (kuv_typeat(L, 1) == KUV_TYPE_BOOLEAN) {
    kuv_pushemptytable(L);
    kuv_pushcopy(L, -1);
    kuv_pushbool(L, 1);
    kuv_rawstore(L, kuv_upvalueslot(1));  // recorded as made by newproxy
  } else {
    bool recorded = false;
    if (kuv_pushmetatable(L, 1)) {
      kuv_pushcopy(L, -1);
      kuv_rawfetch(L, kuv_upvalueslot(1));
      recorded = kuv_truthof(L, -1);
      kuv_pop(L, 1);
    }
    if (!recorded) kuvL_badargument(L, 1, "boolean or proxy expected");
  }
  kuv_assignmetatable(L, 2);
  return 1;
}

constexpr kuvL_FuncEntry base_functions[] = {
    {"error", base_error},
    {"getmetatable", base_getmetatable},
    {"setmetatable", kuvbase_setmetatable},
    {"getfenv", base_getfenv},
    {"setfenv", base_setfenv},
    {"next", base_next},
    {"ipairs", base_ipairs},
    {"pairs", base_pairs},
    {"print", base_print},
    {"tonumber", base_tonumber},
    {"tostring", base_tostring},
    {"type", base_type},
    {"assert", base_assert},
    {"unpack", base_unpack},
    {"rawequal", base_rawequal},
    {"rawget", base_rawget},
    {"rawset", base_rawset},
    {"pcall", base_pcall},
    {"xpcall", base_xpcall},
    {"collectgarbage", base_collectgarbage},
    {"gcinfo", base_gcinfo},
    {"loadfile", base_loadfile},
    {"dofile", base_dofile},
    {"loadstring", base_loadstring},
    {"require", base_require},
    {nullptr, nullptr},
};

// Stores the top value as the raw global name.
void setrawglobal(kuv_State *L, const char *name) {
  kuv_pushcstring(L, name);
  kuv_insertslot(L, -2);
  kuv_rawstore(L, KUV_GLOBALS_SLOT);
}

}  // namespace

int kuvopen_base(kuv_State *L) {
  kuv_pushcopy(L, KUV_GLOBALS_SLOT);
  kuvL_openlibrary(L, nullptr, base_functions, 0);
  kuv_pushcstring(L, KUV_VERSION);
  setrawglobal(L, "_VERSION");
  // newproxy's book of metatables: weak keys, its own metatable.
  kuv_pushemptytable(L);
  kuv_pushcstring(L, "__mode");
  kuv_pushbytes(L, "k", 1);
  kuv_rawstore(L, -3);
  kuv_pushcopy(L, -1);
  kuv_assignmetatable(L, kuv_topindex(L) - 1);
  kuv_pushnativeclosure(L, base_newproxy, 1);
  setrawglobal(L, "newproxy");
  kuv_pushcopy(L, KUV_GLOBALS_SLOT);
  setrawglobal(L, "_G");
  kuvlib_opencoroutine(L);
  kuv_pushemptytable(L);
  kuv_assignglobal(L, "_LOADED");
  return 0;
}
