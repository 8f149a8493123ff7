// The entry of zopkuv5: creates the engine state, runs the protected main, serves the dialogs
// left shown, then closes the engine and the toolkit.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "frontend.h"
#include "kuv.h"
#include "zop.h"
#include "zk.h"

namespace {
int run(int argc, char** argv) {
  kuv_State* L = kuv_openstate();
  if (!L) {
    std::fprintf(stderr, "%s: cannot create state: not enough memory\n",
                 argv[0] ? argv[0] : "zopkuv5");
    return 1;
  }
  fe_MainArgs args{argc, argv, 0};
  int status = kuv_callnativeprotected(L, fe_protectedmain, &args);
  fe_reportlast(L, status);
  ZopMainLoop();
  // An error of the idle function in this last loop has no script left to reach: the process
  // ends as an uncaught engine error does, without closing.
  if (zk_haspendingerror(L, 1)) std::exit(1);
  kuv_closestate(L);
  ZopClose();
  std::fflush(stdout);
  return status == 0 && args.status == 0 ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  // What runs outside the engine's protected calls (the last loop, closing) may still find
  // memory exhausted: it ends the program with the message, never with an uncaught exception.
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: not enough memory\n", fe_progname());
    return 1;
  }
}
