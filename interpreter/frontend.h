// The interpreter front end: start-up, command line, KUV_INIT and the front end's own messages.
#ifndef FRONTEND_H
#define FRONTEND_H

#include "kuv.h"

struct fe_MainArgs {
  int argc;
  char** argv;
  int status;
};

int fe_protectedmain(kuv_State* L);
void fe_showmessage(const char* progname, const char* message);
int fe_reportstatus(int status);
// The report of the protected main's failure, made after it: the message goes through
// zop._ERRORMESSAGE in a protected call of its own, and to standard error when that fails too
// (memory running out again while the error display is built).
int fe_reportlast(kuv_State* L, int status);
void fe_showusage();
void fe_showversion();
void fe_runconsole();
int fe_runinit();
void fe_buildargtable(char** argv, int s);
int fe_tracedcall(int nargs, int discard);
int fe_requirelibrary(const char* name);
int fe_parseoptions(char** argv, int* interactive);
const char* fe_progname();
// The front end's state (after fe_protectedmain stored it).
kuv_State* fe_state();

#endif
