// The protected main: opens the libraries, the toolkit and the bindings, runs KUV_INIT, handles
// the command line and reports the front end's own messages through zop._ERRORMESSAGE.
#include "frontend.h"

#include <csignal>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kuvaux.h"
#include "kuvcontrols5.h"
#include "kuvlib.h"
#include "win/zopgl.h"
#include "zop.h"
#include "zk.h"
#include "zk_glcanvas.h"
#include "zopcontrols.h"
#include "zk_imagefile.h"

namespace {
// Control enters at fe_protectedmain, which stores the interpreter state and program name that the
// other functions share, opens the libraries, runs the start-up code and then the command line.
// Scripts and statements go through the zk_ runners, while a required library goes through
// fe_tracedcall, which adds a traceback handler and interrupt handling. A nonzero status ends the
// sequence and is handed back in the argument block. Messages need the toolkit's table, so
// fe_reportlast falls back to stderr when the handler cannot be called.
const char* progname = "kuv";
kuv_State* state = nullptr;

struct Opener {
  const char* name;
  kuv_NativeFunc open;
};
// The loop in fe_openall stops at the null function, so that entry must stay last.
constexpr Opener fe_openertable[] = {
    {"base", kuvopen_base},     {"table", kuvopen_table}, {"io", kuvopen_io},
    {"string", kuvopen_string}, {"math", kuvopen_math},   {"debug", kuvopen_debug},
    {"loadlib", kuvopen_loadlib}, {nullptr, nullptr},
};

constexpr const char* kEngineNotice = "Copyright (C) the Kuv authors";
constexpr const char* kToolkitNotice = "Copyright (C) the Zop authors";

void fe_openall(kuv_State* L) {
  for (const Opener* o = fe_openertable; o->open; o++) {
    o->open(L);
    // Drops whatever an opener left on the stack, so the next one starts with an empty stack.
    kuv_settopindex(L, 0);
  }
  ZopOpen();
  ZopGLCanvasOpen();
  ZopControlsOpen();
  zk_open(L);
  zk_keyopen(L);
  zk_controlsopen(L);
  kuv_settopindex(L, 0);
  zk_glcanvasopen(L);
  zk_imagefileopen(L);  // last of the openers
}

// Removes itself before raising the error; otherwise it would fire again on the next call, return
// or instruction count.
void fe_interrupthook(kuv_State* L, kuv_DebugInfo*) {
  kuv_installhook(L, nullptr, 0, 0);
  kuvL_raisef(L, "interrupted!");
}

// The signal handler only arms a hook, and the error is raised later from inside the running
// interpreter. Restoring the default action first lets a second interrupt end a process that does
// not reach the hook.
void fe_oninterrupt(int signal) {
  std::signal(signal, SIG_DFL);
  kuv_installhook(state, fe_interrupthook, KUV_ON_CALL | KUV_ON_RETURN | KUV_ON_COUNT, 1);
}

// The operand of -e or -l: the rest of the argument, else the next one (consumed).
const char* operand(char** argv, int* i) {
  if (argv[*i][2] != '\0') return argv[*i] + 2;
  if (argv[*i + 1] == nullptr) return nullptr;
  return argv[++*i];
}
}  // namespace

const char* fe_progname() { return progname; }
kuv_State* fe_state() { return state; }

// Calls the handler unprotected, so an error inside it reaches the enclosing protected call. A
// null name leaves out the prefix.
void fe_showmessage(const char* name, const char* message) {
  std::string text = name ? std::string(name) + ": " + message + "\n" : std::string(message) + "\n";
  kuv_pushcstring(state, "zop");
  kuv_gettable(state, KUV_GLOBALS_SLOT);
  kuv_pushcstring(state, "_ERRORMESSAGE");
  kuv_gettable(state, -2);
  kuv_removeslot(state, -2);
  kuv_pushcstring(state, text.c_str());
  kuv_callunprotected(state, 1, 0);
}

namespace {
// Lets fe_reportlast run fe_showmessage under protection; slot 1 carries a pointer to the caller's
// string, which must outlive the call.
int fe_showprotected(kuv_State* L) {
  fe_showmessage(progname, static_cast<const std::string*>(kuv_userdatablock(L, 1))->c_str());
  return 0;
}

// The error value on top of the stack as text, popped. Nothing is allocated by the engine: a
// number is formatted here rather than converted in place.
std::string fe_poperror(kuv_State* L) {
  int type = kuv_typeat(L, -1);
  // Kept for error values that are neither a string nor a number, such as a table or nil.
  std::string text = "(error with no message)";
  if (type == KUV_TYPE_STRING) {
    text = kuv_tostring(L, -1);
  } else if (type == KUV_TYPE_NUMBER) {
    char number[32];
    std::snprintf(number, sizeof number, "%.14g", static_cast<double>(kuv_tonumber(L, -1)));
    text = number;
  }
  kuv_pop(L, 1);
  return text;
}
}  // namespace

// Reports an error left on top of the stack and returns the status unchanged. For a memory error
// the reserve is released first, because building and showing the message needs memory too.
int fe_reportlast(kuv_State* L, int status) {
  if (status == 0) return 0;
  if (status == KUV_STATUS_MEMORY) zk_releasereserve();
  state = L;
  std::string text;
  try {
    text = fe_poperror(L);
  } catch (const std::bad_alloc&) {
    // The exception came before fe_poperror's own pop, so the error value is removed here to keep
    // the stack balanced.
    kuv_pop(L, 1);
  }
  int top = kuv_topindex(L);
  bool shown = false;
  if (!text.empty()) {
    try {
      shown = kuv_callnativeprotected(L, fe_showprotected, &text) == 0;
    } catch (const std::bad_alloc&) {
    }
  }
  // A failed call may leave its own error value behind; this restores the level from before it.
  kuv_settopindex(L, top);
  if (!shown) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", progname, text.empty() ? "not enough memory" : text.c_str());
    std::fflush(stderr);
  }
  return status;
}

// Pops an error value only for a nonzero status, so a successful call must not leave one to be
// cleared here.
int fe_reportstatus(int status) {
  if (status != 0) {
    std::string text = fe_poperror(state);
    fe_showmessage(progname, text.c_str());
  }
  return status;
}

void fe_showusage() {
  std::fflush(stdout);
  std::fprintf(stderr,
               "usage: %s [options] [script [args]].\n"
               "Available options are:\n"
               "  -        execute stdin as a file\n"
               "  -e stat  execute string `stat'\n"
               "  -i       enter interactive mode after executing `script'\n"
               "  -l name  load and run library `name'\n"
               "  -v       show version information\n"
               "  --       stop handling options\n",
               progname);
  std::fflush(stderr);
}

void fe_showversion() {
  std::printf("%s %s\n", KUV_VERSION, kEngineNotice);
  std::printf("ZOP %s   %s\n", ZOP_VERSION, kToolkitNotice);
  std::fflush(stdout);
}

// The console is a precompiled script embedded in the program; its status is ignored (its own
// errors are reported as it runs).
void fe_runconsole() { zk_runembedded(state, "console"); }

// A leading @ names a file to run; other text is run as code. An unset variable counts as success.
int fe_runinit() {
  const char* init = std::getenv("KUV_INIT");
  if (!init) return 0;
  if (init[0] == '@') return zk_dofile(state, init + 1);
  return zk_dostring(state, init, "=KUV_INIT");
}

// Leaves on the stack a table with the script at index 0, its arguments from 1 up and what came
// before it below 0. For "kuv -i a x y", s is 2: kuv is at -2, a at 0, y at 2, and n is 5 - 2 - 1
// = 2.
void fe_buildargtable(char** argv, int s) {
  kuv_pushemptytable(state);
  int i = 0;
  for (; argv[i]; i++) {
    kuv_pushcstring(state, argv[i]);
    kuv_rawstoreint(state, -2, i - s);
  }
  kuv_pushcstring(state, "n");
  kuv_pushnumber(state, i - s - 1);
  kuv_rawstore(state, -3);
}

// Expects the function and its arguments on top of the stack. The traceback handler is inserted
// under the function, at the index passed to the protected call, and is removed afterwards.
// Interrupts are caught only while the call runs.
int fe_tracedcall(int nargs, int discard) {
  int base = kuv_topindex(state) - nargs;
  kuv_pushcstring(state, "_TRACEBACK");
  kuv_rawfetch(state, KUV_GLOBALS_SLOT);
  kuv_insertslot(state, base);
  std::signal(SIGINT, fe_oninterrupt);
  int status = kuv_callprotected(state, nargs, discard ? 0 : KUV_ALL_RESULTS, base);
  std::signal(SIGINT, SIG_DFL);
  kuv_removeslot(state, base);
  return status;
}

// Uses the global require when it is a function; otherwise the name is run as a file.
int fe_requirelibrary(const char* name) {
  kuv_pushcstring(state, "require");
  kuv_rawfetch(state, KUV_GLOBALS_SLOT);
  if (kuv_typeat(state, -1) == KUV_TYPE_FUNCTION) {
    kuv_pushcstring(state, name);
    return fe_reportstatus(fe_tracedcall(1, 1));
  }
  kuv_pop(state, 1);
  return zk_dofile(state, name);
}

// Options take effect in the order given, and a failing -e or -l stops the rest. The first
// argument that is not an option is the script, and what follows it is left for the script.
int fe_parseoptions(char** argv, int* interactive) {
  if (argv[1] == nullptr) {
    fe_showversion();
    fe_runconsole();
    return 0;
  }
  int i = 1;
  for (; argv[i] && argv[i][0] == '-'; i++) {
    const char* a = argv[i];
    switch (a[1]) {
      case '\0':
        // The status is not examined, so later options still run after stdin.
        zk_dofile(state, nullptr);
        break;
      case '-':
        if (a[2] != '\0') {
          fe_showusage();
          return 1;
        }
        // The jump skips the loop's own increment, so i is moved past the -- here.
        i++;
        goto script;
      case 'c':
        fe_showmessage(progname, "option `-c' is deprecated");
        break;
      case 's':
        fe_showmessage(progname, "option `-s' is deprecated");
        break;
      case 'e': {
        const char* stat = operand(argv, &i);
        if (!stat) {
          fe_showusage();
          return 1;
        }
        if (zk_dostring(state, stat, "=<command line>") != 0) return 1;
        break;
      }
      case 'l': {
        const char* name = operand(argv, &i);
        if (!name) {
          fe_showusage();
          return 1;
        }
        if (fe_requirelibrary(name) != 0) return 1;
        break;
      }
      case 'i':
        *interactive = 1;
        // Only the flag is set; fe_protectedmain starts the console after the script, and only if
        // the status is 0.
        break;
      case 'v':
        fe_showversion();
        break;
      default:
        fe_showusage();
        return 1;
    }
  }
script:
  if (argv[i] == nullptr) return 0;
  fe_buildargtable(argv, i);
  kuv_pushcstring(state, "arg");
  // Moves the key below the table, since the store takes the key first and the value on top.
  kuv_insertslot(state, -2);
  kuv_settable(state, KUV_GLOBALS_SLOT);
  return zk_dofile(state, argv[i]);
}

// Slot 1 holds the argument block. The state must be set before the later steps, which use it
// instead of a parameter. The program name points into argv and is not copied.
int fe_protectedmain(kuv_State* L) {
  auto* args = static_cast<fe_MainArgs*>(kuv_userdatablock(L, 1));
  int interactive = 0;
  if (args->argv[0] && args->argv[0][0]) progname = args->argv[0];
  state = L;
  fe_openall(L);
  int status = fe_runinit();
  if (status == 0) {
    status = fe_parseoptions(args->argv, &interactive);
    if (status == 0 && interactive) fe_runconsole();
  }
  // The outcome travels through the block, because the return value is 0 whatever happened.
  args->status = status;
  return 0;
}
