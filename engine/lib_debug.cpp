// The debug library: call information, locals and upvalues of active functions, a script
// hook, the interactive prompt and the stack traceback (also the global _TRACEBACK).
#include <cstdio>
#include <cstring>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"

namespace {

// Its address is the registry key of the script hook.
const char hookkey = 'h';

// First levels always listed and last levels listed after the cut of a deep traceback.
constexpr int LEVELS_FIRST = 11;
constexpr int LEVELS_LAST = 10;

// Expects the target table on the stack top: once key and value are pushed, the table sits at -3.
// The store takes both off again, so calls can follow one another.
void settabss(kuv_State *L, const char *key, const char *v) {
  kuv_pushcstring(L, key);
  kuv_pushcstring(L, v);
  kuv_settable(L, -3);
}

void settabsi(kuv_State *L, const char *key, int v) {
  kuv_pushcstring(L, key);
  kuv_pushnumber(L, v);
  kuv_settable(L, -3);
}

int levelarg(kuv_State *L, int n) { return kuvL_check_int(L, n); }

// Level or function, the details land in ar first and are then copied into a new table, one group
// of fields per option letter. Only fields whose letters were in the query are read, since ar
// starts out unset.
int db_getinfo(kuv_State *L) {
  kuv_DebugInfo ar;
  const char *options = kuvL_opt_text(L, 2, "flnSu", nullptr);
  const char *query = options;
  if (kuv_isnumeric(L, 1)) {
    if (!kuv_stacklevel(L, kuvL_numtoint(kuv_tonumber(L, 1)), &ar)) {
      kuv_pushnil(L);
      return 1;
    }
  } else if (kuv_typeat(L, 1) == KUV_TYPE_FUNCTION) {
    // The leading '>' makes kuv_getinfo take its function from the stack top, so the function must
    // be pushed after this string. The loop below walks options, which lacks the mark.
    query = kuv_pushformatted(L, ">%s", options);
    kuv_pushcopy(L, 1);
  } else {
    kuvL_badargument(L, 1, "function or level expected");
  }
  // Must run before the table is created, so that a function pushed for 'f' lies directly beneath
  // the table.
  if (!kuv_getinfo(L, query, &ar)) kuvL_badargument(L, 2, "invalid option");
  kuv_pushemptytable(L);
  for (const char *o = options; *o; o++) {
    switch (*o) {
      case 'S':
        settabss(L, "source", ar.source);
        settabss(L, "short_src", ar.short_src);
        settabsi(L, "linedefined", ar.linedefined);
        settabss(L, "what", ar.what);
        break;
      case 'f':
        kuv_pushcstring(L, "func");
        kuv_pushcopy(L, -3);  // the function kuv_getinfo pushed below the table
        kuv_settable(L, -3);
        break;
      case 'l':
        settabsi(L, "currentline", ar.currentline);
        break;
      case 'n':
        settabss(L, "name", ar.name);
        settabss(L, "namewhat", ar.namewhat);
        break;
      case 'u':
        settabsi(L, "nups", ar.nups);
        break;
      default:
        break;
    }
  }
  return 1;
}

int db_getlocal(kuv_State *L) {
  kuv_DebugInfo ar;
  if (!kuv_stacklevel(L, levelarg(L, 1), &ar)) kuvL_badargument(L, 1, "level out of range");
  const char *name = kuv_pushlocalvar(L, &ar, kuvL_check_int(L, 2));
  if (name == nullptr) {
    kuv_pushnil(L);
    return 1;
  }
  // The value is already on the stack; copying it above the name gives the result order name,
  // value.
  kuv_pushcstring(L, name);
  kuv_pushcopy(L, -2);
  return 2;
}

int db_setlocal(kuv_State *L) {
  kuv_DebugInfo ar;
  if (!kuv_stacklevel(L, levelarg(L, 1), &ar)) kuvL_badargument(L, 1, "level out of range");
  kuvL_check_present(L, 3);
  int n = kuvL_check_int(L, 2);
  kuv_pushcstring(L, kuv_assignlocalvar(L, &ar, n));
  return 1;
}

int db_getupvalue(kuv_State *L) {
  int n = kuvL_check_int(L, 2);
  kuvL_check_valuetype(L, 1, KUV_TYPE_FUNCTION);
  if (kuv_isnativefunc(L, 1)) return 0;
  const char *name = kuv_pushupval(L, 1, n);
  if (name == nullptr) return 0;
  kuv_pushcstring(L, name);
  // Moves the name beneath the value, so the script receives name, then value.
  kuv_insertslot(L, -2);
  return 2;
}

int db_setupvalue(kuv_State *L) {
  kuvL_check_present(L, 3);
  int n = kuvL_check_int(L, 2);
  kuvL_check_valuetype(L, 1, KUV_TYPE_FUNCTION);
  if (kuv_isnativefunc(L, 1)) return 0;
  const char *name = kuv_assignupval(L, 1, n);
  if (name == nullptr) return 0;
  kuv_pushcstring(L, name);
  return 1;
}

void pushhookkey(kuv_State *L) { kuv_pushpointer(L, const_cast<char *>(&hookkey)); }

// Runs for each hook event and passes it on to the script function kept in the registry, as an
// event name and a line, or nil when the line is negative. The order of names must match the event
// codes 0 to 4.
void hookf(kuv_State *L, kuv_DebugInfo *ar) {
  static const char *const names[] = {"call", "return", "line", "count", "tail return"};
  pushhookkey(L);
  kuv_rawfetch(L, KUV_REGISTRY_SLOT);
  if (kuv_typeat(L, -1) != KUV_TYPE_FUNCTION || ar->event < 0 || ar->event > 4) {
    kuv_pop(L, 1);
    return;
  }
  kuv_pushcstring(L, names[ar->event]);
  if (ar->currentline >= 0) kuv_pushnumber(L, ar->currentline);
  else kuv_pushnil(L);
  kuv_callunprotected(L, 2, 0);
}

int makemask(const char *smask, int count) {
  int mask = 0;
  if (std::strchr(smask, 'c')) mask |= KUV_ON_CALL;
  if (std::strchr(smask, 'r')) mask |= KUV_ON_RETURN;
  if (std::strchr(smask, 'l')) mask |= KUV_ON_LINE;
  // Counting is switched on by a positive count, not by a letter: "cl" with 100 gives call, line
  // and count events.
  if (count > 0) mask |= KUV_ON_COUNT;
  return mask;
}

int db_sethook(kuv_State *L) {
  if (kuv_typeat(L, 1) <= KUV_TYPE_NIL) {
    // Makes slot 1 exist even when no argument was given, so the store below writes nil over the
    // old hook function.
    kuv_settopindex(L, 1);
    kuv_installhook(L, nullptr, 0, 0);
  } else {
    const char *smask = kuvL_check_string(L, 2, nullptr);
    int count = kuvL_opt_int(L, 3, 0);
    kuvL_check_valuetype(L, 1, KUV_TYPE_FUNCTION);
    kuv_installhook(L, hookf, makemask(smask, count), count);
  }
  pushhookkey(L);
  kuv_pushcopy(L, 1);
  kuv_rawstore(L, KUV_REGISTRY_SLOT);
  return 0;
}

int db_gethook(kuv_State *L) {
  kuv_HookFunc hook = kuv_currenthook(L);
  int mask = kuv_currenthookmask(L);
  // A hook other than hookf was not set through db_sethook, so there is no script function to
  // return for it and a fixed text stands in.
  if (hook != nullptr && hook != hookf) {
    kuv_pushcstring(L, "external hook");
  } else {
    pushhookkey(L);
    kuv_rawfetch(L, KUV_REGISTRY_SLOT);
  }
  // Holds at most three letters and no terminator, which is why it is pushed with its length.
  char smask[4];
  int i = 0;
  if (mask & KUV_ON_CALL) smask[i++] = 'c';
  if (mask & KUV_ON_RETURN) smask[i++] = 'r';
  if (mask & KUV_ON_LINE) smask[i++] = 'l';
  kuv_pushbytes(L, smask, static_cast<size_t>(i));
  kuv_pushnumber(L, kuv_currenthookcount(L));
  return 3;
}

// Pushes the next line of the standard input, newline included; false at the end of input.
bool readstdinline(kuv_State *L) {
  kuvL_StrBuf b;
  kuvL_bufstart(L, &b);
  bool any = false;
  int c = 0;
  while (c != '\n') {
    // Each round fills at most KUVL_BUFFERSIZE bytes, so a longer line takes several rounds; b.pos
    // has to be advanced past the bytes written before the next reservation.
    char *p = kuvL_bufreserve(&b);
    size_t n = 0;
    while (n < KUVL_BUFFERSIZE && (c = std::getchar()) != EOF) {
      p[n++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    b.pos = p + n;
    if (n > 0) any = true;
    if (c == EOF) break;
  }
  // A string is pushed even when nothing was read. A last line without a newline still counts as a
  // line.
  kuvL_bufpush(&b);
  return any;
}

int db_debug(kuv_State *L) {
  for (;;) {
    std::fputs("kuv_debug> ", stderr);
    std::fflush(stderr);
    if (!readstdinline(L)) return 0;
    size_t len = kuv_stringlength(L, -1);
    const char *line = kuv_tostring(L, -1);
    // The four-byte form matches when input ends right after the word, with no newline.
    if ((len == 5 && std::memcmp(line, "cont\n", 5) == 0) || (len == 4 && std::memcmp(line, "cont", 4) == 0))
      return 0;
    kuvL_runstring(L, line);
    // Drops the line and whatever running it left behind, so the stack does not grow from prompt
    // to prompt.
    kuv_settopindex(L, 0);
  }
}

// Appends one traceback line for the level in ar to the text on the stack top.
void addlevel(kuv_State *L, kuv_DebugInfo *ar) {
  kuv_getinfo(L, "Snl", ar);
  kuv_pushformatted(L, "\n\t%s:", ar->short_src);
  // Counts the location pieces: 1 for the source, 2 with a line number. The final join adds the
  // text so far and the description, so it takes 3 or 4 values.
  int n = 1;
  if (ar->currentline > 0) {
    kuv_pushformatted(L, "%d:", ar->currentline);
    n++;
  }
  const char *namewhat = ar->namewhat ? ar->namewhat : "";
  if (*namewhat == 'g' || *namewhat == 'l' || *namewhat == 'f' || *namewhat == 'm')
    kuv_pushformatted(L, " in function `%s'", ar->name ? ar->name : "?");
  else if (*ar->what == 'm')
    kuv_pushcstring(L, " in main chunk");
  else if (*ar->what == 'C' || *ar->what == 't')
    kuv_pushcstring(L, " ?");
  else
    kuv_pushformatted(L, " in function <%s:%d>", ar->short_src, ar->linedefined);
  kuv_joinvalues(L, n + 2);
}

int db_traceback(kuv_State *L) {
  int top = kuv_topindex(L);
  // A first argument that is neither string nor number cannot be joined with text, so no traceback
  // is built.
  if (top >= 1 && !kuv_isstringornumber(L, 1)) return 1;
  kuv_pushcstring(L, top >= 1 ? "\nstack traceback:" : "stack traceback:");
  kuv_DebugInfo ar;
  // Level 0 is this function itself, so the listing starts with its caller.
  int level = 1;
  for (; level <= LEVELS_FIRST && kuv_stacklevel(L, level, &ar); level++) addlevel(L, &ar);
  if (level == LEVELS_FIRST + 1 && kuv_stacklevel(L, level, &ar)) {
    int last = level;
    // Probes level 23. If the deepest level is 22 or less, everything is listed. With 30 levels,
    // last becomes 30 and level 21, so 12 to 20 are skipped and 21 to 30 listed.
    if (kuv_stacklevel(L, LEVELS_FIRST + 1 + LEVELS_LAST + 1, &ar)) {
      while (kuv_stacklevel(L, last + 1, &ar)) last++;
      kuv_pushcstring(L, "\n\t...");
      // Folds the dots into the text, because addlevel expects the whole traceback so far as one
      // value on the top.
      kuv_joinvalues(L, 2);
      level = last - LEVELS_LAST + 1;
    }
    for (; kuv_stacklevel(L, level, &ar); level++) addlevel(L, &ar);
  }
  // The message, if given, still lies below the traceback text, so joining the whole stack puts it
  // in front.
  kuv_joinvalues(L, kuv_topindex(L));
  return 1;
}

constexpr kuvL_FuncEntry dblib[] = {
    {"getlocal", db_getlocal},     {"getinfo", db_getinfo},     {"gethook", db_gethook},
    {"getupvalue", db_getupvalue}, {"sethook", db_sethook},     {"setlocal", db_setlocal},
    {"setupvalue", db_setupvalue}, {"debug", db_debug},         {"traceback", db_traceback},
    {nullptr, nullptr},
};

}  // namespace

int kuvopen_debug(kuv_State *L) {
  kuvL_openlibrary(L, "debug", dblib, 0);
  // The same function serves as debug.traceback and as this global.
  kuv_pushcstring(L, "_TRACEBACK");
  kuv_pushnativefunc(L, db_traceback);
  kuv_settable(L, KUV_GLOBALS_SLOT);
  return 0;
}
