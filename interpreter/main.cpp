// The entry of zopkuv5: creates the engine state, runs the protected main, serves the dialogs
// left shown, then closes the engine and the toolkit.
#include <cstdio>
#include <cstdlib>

#include "frontend.h"
#include "kuv.h"
#include "win/zopwin.h"
#include "zk.h"

int main(int argc, char** argv) {
  kuv_State* L = kuv_openstate();
  if (!L) {
    std::fprintf(stderr, "%s: cannot create state: not enough memory\n",
                 argv[0] ? argv[0] : "zopkuv5");
    return 1;
  }
  fe_MainArgs args{argc, argv, 0};
  int status = kuv_callnativeprotected(L, fe_protectedmain, &args);
  fe_reportstatus(status);
  ZopMainLoop();
  // An error of the idle function in this last loop has no script left to reach: the process
  // ends as an uncaught engine error does, without closing.
  if (zk_haspendingerror(L, 1)) std::exit(1);
  kuv_closestate(L);
  ZopClose();
  std::fflush(stdout);
  return status == 0 && args.status == 0 ? 0 : 1;
}
