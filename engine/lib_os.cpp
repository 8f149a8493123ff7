// The os table: processor clock, dates and times, environment, files by name, commands,
// locale and exit, over the runtime library.
#include "lib_os.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "kuvaux.h"

namespace {

// Gives true, or nil with "<filename>: <error text>" and the error number. The error arrives as a
// parameter, so calls made here cannot disturb it.
int pushresult(kuv_State *L, bool ok, const char *filename, int err) {
  if (ok) {
    kuv_pushbool(L, 1);
    return 1;
  }
  kuv_pushnil(L);
  kuv_pushformatted(L, "%s: %s", filename, std::strerror(err));
  kuv_pushnumber(L, err);
  return 3;
}

// A number truncated to a time value; false when it lies outside the range of time_t.
bool totime(kuv_Num x, std::time_t *t) {
  x = std::trunc(x);
  // Written as a negated range test so that NaN fails too. The bounds lie inside the range of a
  // 64-bit time_t, and converting a value outside it would be undefined.
  if (!(x >= -9.0e18 && x <= 9.0e18)) return false;
  *t = static_cast<std::time_t>(x);
  return true;
}

// Lets os_time shift month and year in long long and come back to int without overflow: a month of
// INT_MIN stays INT_MIN after 1 is taken off.
int clampint(long long v) {
  return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

int os_clock(kuv_State *L) {
  kuv_pushnumber(L, static_cast<kuv_Num>(std::clock()) / CLOCKS_PER_SEC);
  return 1;
}

// Expects the table on top of the stack. Key and value push it down to -3, and the store removes
// both, so calls can follow one another.
void setfield(kuv_State *L, const char *key, int value) {
  kuv_pushcstring(L, key);
  kuv_pushnumber(L, value);
  kuv_settable(L, -3);
}

void setboolfield(kuv_State *L, const char *key, int value) {
  kuv_pushcstring(L, key);
  kuv_pushbool(L, value);
  kuv_settable(L, -3);
}

// Conversions every C library knows (with the E and O modifiers where they apply).
bool validconversion(char mod, char c) {
  // strchr also finds the terminating zero of its string, so without the zero test a format that
  // ends in '%' would be accepted.
  if (mod == 'E') return c != '\0' && std::strchr("cCxXyY", c) != nullptr;
  if (mod == 'O') return c != '\0' && std::strchr("deHImMSuUVwWy", c) != nullptr;
  return c != '\0' && std::strchr("aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%", c) != nullptr;
}

int os_date(kuv_State *L) {
  size_t fl;
  const char *s = kuvL_opt_text(L, 1, "%c", &fl);
  const char *end = s + fl;
  std::time_t t;
  // A missing or nil time and the number -1 all mean the current time.
  if (kuv_typeat(L, 2) <= KUV_TYPE_NIL || kuvL_check_number(L, 2) == -1) {
    t = std::time(nullptr);
  } else if (!totime(kuvL_check_number(L, 2), &t)) {
    kuv_pushnil(L);
    return 1;
  }
  std::tm tmr;
  std::tm *stm;
  // A leading '!' selects UTC and is skipped, so "!*t" gives the table in UTC as well.
  if (s < end && *s == '!') {
    stm = gmtime_r(&t, &tmr);
    s++;
  } else {
    stm = localtime_r(&t, &tmr);
  }
  // The conversion gives null when the year does not fit in an int; the caller then gets nil.
  if (stm == nullptr) {
    kuv_pushnil(L);
    return 1;
  }
  if (end - s == 2 && s[0] == '*' && s[1] == 't') {
    kuv_pushemptytable(L);
    setfield(L, "sec", stm->tm_sec);
    setfield(L, "min", stm->tm_min);
    setfield(L, "hour", stm->tm_hour);
    setfield(L, "day", stm->tm_mday);
    // struct tm counts months from 0, years from 1900, and weekdays and days of the year from 0.
    // The table holds calendar numbers, with Sunday as wday 1.
    setfield(L, "month", stm->tm_mon + 1);
    setfield(L, "year", stm->tm_year + 1900);
    setfield(L, "wday", stm->tm_wday + 1);
    setfield(L, "yday", stm->tm_yday + 1);
    // A negative tm_isdst means unknown and is stored as false.
    setboolfield(L, "isdst", stm->tm_isdst > 0);
    return 1;
  }
  // Each conversion is expanded on its own, so an empty expansion is told apart from one
  // that is too long.
  char out[256];
  size_t len = 0;
  while (s < end) {
    char piece[256];
    size_t n;
    if (*s != '%') {
      piece[0] = *s++;
      n = 1;
    } else {
      char conv[4] = {'%', 0, 0, 0};
      char mod = 0;
      s++;
      if (s < end && (*s == 'E' || *s == 'O')) mod = *s++;
      char c = s < end ? *s++ : '\0';
      if (!validconversion(mod, c)) {
        // Rebuilds the conversion for the message: "%Eq" gives the text "Eq", while a '%' at the
        // end of the format gives an empty text.
        char text[3] = {mod ? mod : c, mod ? c : '\0', '\0'};
        kuvL_badargument(L, 1, kuv_pushformatted(L, "invalid conversion `%%%s'", text));
      }
      if (mod) {
        conv[1] = mod;
        conv[2] = c;
      } else {
        conv[1] = c;
      }
      n = std::strftime(piece, sizeof piece, conv, stm);
    }
    // At most 255 bytes are gathered, literal text and expansions together; one more raises the
    // error before anything is copied past the end.
    if (len + n > sizeof out - 1) kuvL_raisef(L, "`date' format too long");
    std::memcpy(out + len, piece, n);
    len += n;
  }
  // Pushed by length, so zero bytes in the format survive.
  kuv_pushbytes(L, out, len);
  return 1;
}

int os_difftime(kuv_State *L) {
  std::time_t t2, t1;
  // Both times are cut to whole seconds, so 10.9 and 3.2 differ by 7. When either lies outside the
  // range of totime, the truncated numbers are subtracted directly.
  bool ok2 = totime(kuvL_check_number(L, 1), &t2);
  bool ok1 = totime(kuvL_opt_number(L, 2, 0), &t1);
  if (ok1 && ok2) kuv_pushnumber(L, std::difftime(t2, t1));
  else kuv_pushnumber(L, std::trunc(kuvL_check_number(L, 1)) - std::trunc(kuvL_opt_number(L, 2, 0)));
  return 1;
}

// The command's exit code (a signal that ended it gives 128 plus its number).
int os_execute(kuv_State *L) {
  // A result of -1 means that the command's process could not be created or waited for, and it is
  // passed on unchanged. Otherwise exit code 3 gives 3, and signal 9 gives 137.
  int status = std::system(kuvL_check_string(L, 1, nullptr));
  if (status != -1 && WIFEXITED(status)) status = WEXITSTATUS(status);
  else if (status != -1 && WIFSIGNALED(status)) status = 128 + WTERMSIG(status);
  kuv_pushnumber(L, status);
  return 1;
}

// std::exit does not return. It runs the exit handlers and flushes open C streams, but destructors
// of automatic objects are not run.
int os_exit(kuv_State *L) { std::exit(kuvL_opt_int(L, 1, 0)); }

int os_getenv(kuv_State *L) {
  kuv_pushcstring(L, std::getenv(kuvL_check_string(L, 1, nullptr)));
  return 1;
}

int os_remove(kuv_State *L) {
  const char *filename = kuvL_check_string(L, 1, nullptr);
  // The call is finished in its own statement before errno is read as an argument below.
  bool ok = std::remove(filename) == 0;
  return pushresult(L, ok, filename, errno);
}

int os_rename(kuv_State *L) {
  const char *fromname = kuvL_check_string(L, 1, nullptr);
  const char *toname = kuvL_check_string(L, 2, nullptr);
  bool ok = std::rename(fromname, toname) == 0;
  // A failure is reported under the old name, even when the new name is the cause.
  return pushresult(L, ok, fromname, errno);
}

int os_setlocale(kuv_State *L) {
  // cats and catnames are matched by index, so a new category must go at the same place in both.
  static const int cats[] = {LC_ALL, LC_COLLATE, LC_CTYPE, LC_MONETARY, LC_NUMERIC, LC_TIME};
  static const char *const catnames[] = {"all",     "collate", "ctype", "monetary",
                                         "numeric", "time",    nullptr};
  // A null locale asks for the current setting without changing it. Otherwise the change applies
  // to the whole process.
  const char *l = nullptr;
  if (kuv_typeat(L, 1) > KUV_TYPE_NIL) {
    l = kuv_tostring(L, 1);
    if (l == nullptr) kuvL_badargument(L, 1, "string expected");
  }
  int op = kuvL_stringindex(kuvL_opt_text(L, 2, "all", nullptr), catnames);
  if (op == -1) kuvL_badargument(L, 2, "invalid option");
  kuv_pushcstring(L, std::setlocale(cats[op], l));
  return 1;
}

// Field key of the table at 1 as an integer; d < 0 means the field is required.
int getfield(kuv_State *L, const char *key, int d) {
  kuv_pushcstring(L, key);
  kuv_gettable(L, 1);
  int res;
  if (kuv_isnumeric(L, -1)) {
    res = kuvL_numtoint(kuv_tonumber(L, -1));
  } else {
    if (d < 0) kuvL_raisef(L, "field `%s' missing in date table", key);
    res = d;
  }
  // Removing the value keeps the stack level, with the table still at 1 for the next field.
  kuv_pop(L, 1);
  return res;
}

int os_time(kuv_State *L) {
  std::time_t t;
  if (kuv_typeat(L, 1) <= KUV_TYPE_NIL) {
    t = std::time(nullptr);
  } else {
    kuvL_check_valuetype(L, 1, KUV_TYPE_TABLE);
    // Drops extra arguments, so that only the table remains.
    kuv_settopindex(L, 1);
    std::tm ts{};
    ts.tm_sec = getfield(L, "sec", 0);
    ts.tm_min = getfield(L, "min", 0);
    ts.tm_hour = getfield(L, "hour", 12);
    ts.tm_mday = getfield(L, "day", -1);
    ts.tm_mon = clampint(static_cast<long long>(getfield(L, "month", -1)) - 1);
    ts.tm_year = clampint(static_cast<long long>(getfield(L, "year", -1)) - 1900);
    kuv_pushcstring(L, "isdst");
    kuv_gettable(L, 1);
    // A missing isdst counts as false, so the fields are taken as standard time; mktime is not
    // left to decide.
    ts.tm_isdst = kuv_truthof(L, -1);
    kuv_pop(L, 1);
    // Reads the fields as local time and brings values out of range into it: January 32 becomes
    // February 1.
    t = std::mktime(&ts);
  }
  // mktime reports failure as -1, so the second just before the epoch also gives nil.
  if (t == static_cast<std::time_t>(-1)) kuv_pushnil(L);
  else kuv_pushnumber(L, static_cast<kuv_Num>(t));
  return 1;
}

// The name of a new empty file, created here so that no other process can take the name.
int os_tmpname(kuv_State *L) {
  const char *dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  char name[4096];
  int n = std::snprintf(name, sizeof name, "%s/kuv_XXXXXX", dir);
  // snprintf returns the length it needed, so a directory too long for the buffer fails here
  // instead of using a cut name. mkstemp replaces the X's in place and creates the file.
  int fd = (n > 0 && static_cast<size_t>(n) < sizeof name) ? mkstemp(name) : -1;
  if (fd == -1) kuvL_raisef(L, "unable to generate a unique filename in `tmpname'");
  // Only the descriptor is closed; the file stays, and removing it is up to the caller.
  close(fd);
  kuv_pushcstring(L, name);
  return 1;
}

constexpr kuvL_FuncEntry oslib[] = {
    {"clock", os_clock},   {"date", os_date},     {"difftime", os_difftime},
    {"execute", os_execute}, {"exit", os_exit},   {"getenv", os_getenv},
    {"remove", os_remove}, {"rename", os_rename}, {"setlocale", os_setlocale},
    {"time", os_time},     {"tmpname", os_tmpname}, {nullptr, nullptr},
};

}  // namespace

// The os table is left on the stack; kuvopen_io pops it after this call.
void kuv_registeroslib(kuv_State *L) { kuvL_openlibrary(L, "os", oslib, 0); }
