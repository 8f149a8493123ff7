// kuvrun: runs one Kuv script file with the standard libraries open.
// Usage: kuvrun script [args]. Exit status 0 on success, 1 on an error (written to stderr).
#include <cstdio>

#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"

namespace {

struct RunArgs {
  int argc;
  char **argv;
  int status;
};

// The standard libraries, in the front end's order.
constexpr kuv_NativeFunc openers[] = {
    kuvopen_base, kuvopen_table, kuvopen_io, kuvopen_string,
    kuvopen_math, kuvopen_debug, kuvopen_loadlib,
};

// Writes the error value on the stack top to the standard error stream and pops it.
void reporterror(kuv_State *L) {
  std::fflush(stdout);
  const char *msg = kuv_tostring(L, -1);
  if (msg)
    std::fwrite(msg, 1, kuv_stringlength(L, -1), stderr);
  else
    std::fputs("(error with no message)", stderr);
  std::fputc('\n', stderr);
  kuv_pop(L, 1);
}

// Pushes the table arg: arg[i - s] = argv[i], arg.n = the count of arguments after the script.
void pushargtable(kuv_State *L, int argc, char **argv, int s) {
  kuv_pushemptytable(L);
  for (int i = 0; argv[i]; i++) {
    kuv_pushcstring(L, argv[i]);
    kuv_rawstoreint(L, -2, i - s);
  }
  kuv_pushbytes(L, "n", 1);
  kuv_pushnumber(L, argc - s - 1);
  kuv_rawstore(L, -3);
}

int runmain(kuv_State *L) {
  auto *args = static_cast<RunArgs *>(kuv_userdatablock(L, 1));
  for (kuv_NativeFunc open : openers) {
    open(L);
    kuv_settopindex(L, 0);
  }
  pushargtable(L, args->argc, args->argv, 1);
  kuv_assignglobal(L, "arg");
  int status = kuvL_loadscriptfile(L, args->argv[1]);
  if (status == 0) {
    int handler = 0;
    kuv_pushcstring(L, "_TRACEBACK");
    kuv_rawfetch(L, KUV_GLOBALS_SLOT);
    if (kuv_typeat(L, -1) == KUV_TYPE_FUNCTION) {
      kuv_insertslot(L, -2);
      handler = kuv_topindex(L) - 1;
    } else {
      kuv_pop(L, 1);
    }
    status = kuv_callprotected(L, 0, 0, handler);
  }
  if (status != 0) reporterror(L);
  args->status = status;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s script [args]\n", argv[0] ? argv[0] : "kuvrun");
    return 1;
  }
  kuv_State *L = kuv_openstate();
  if (!L) {
    std::fprintf(stderr, "%s: cannot create state: not enough memory\n", argv[0]);
    return 1;
  }
  RunArgs args{argc, argv, 0};
  int status = kuv_callnativeprotected(L, runmain, &args);
  if (status != 0) reporterror(L);
  kuv_closestate(L);
  std::fflush(stdout);
  return status == 0 && args.status == 0 ? 0 : 1;
}
