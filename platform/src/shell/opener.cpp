// Opening a document or an address with the desktop's opener, xdg-open: started in a session of
// its own with posix_spawnp, the target one entry of its argument vector (no shell sees it), and
// its exit status, when it comes within a moment, turned into ShellExecute's result.
#include "shell/opener.h"

#include <win32/shell.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <vector>

extern char** environ;

namespace shell {
namespace {
// Openers still running when their result was given; reaped on later calls.
std::vector<pid_t>& running() {
  static std::vector<pid_t> pids;
  return pids;
}

void reap_finished() {
  auto& pids = running();
  for (size_t i = 0; i < pids.size();) {
    int status;
    if (waitpid(pids[i], &status, WNOHANG) != 0) {
      pids[i] = pids.back();
      pids.pop_back();
    } else {
      ++i;
    }
  }
}

// xdg-open's exit statuses: 0 done, 1 bad arguments, 2 no such file, 3 no tool to open it,
// 4 the action failed.
INT_PTR result_of(int status) {
  if (!WIFEXITED(status)) return SE_ERR_NOASSOC;
  switch (WEXITSTATUS(status)) {
    case 0: return kOpened;
    case 2: return SE_ERR_FNF;
    default: return SE_ERR_NOASSOC;
  }
}
}  // namespace

bool is_address(const std::string& target) {
  // A scheme: a letter, then letters, digits, '+', '-' or '.', then ':' (one letter before the
  // colon would be a drive).
  size_t colon = target.find(':');
  if (colon == std::string::npos || colon < 2 || !std::isalpha(static_cast<unsigned char>(target[0])))
    return false;
  for (size_t i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(target[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

INT_PTR open_with_desktop(const std::string& target, bool file) {
  reap_finished();
  // A relative name that starts with '-' would read as an option.
  std::string arg = file && !target.empty() && target[0] == '-' ? "./" + target : target;
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = posix_spawnp(&pid, program, &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return SE_ERR_NOASSOC;  // no opener on this system

  // Most openers hand the document over and end at once; one still running after the wait is
  // showing it.
  for (int waited = 0; waited < kOpenerWaitMs; waited += 10) {
    int status;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return result_of(status);
    if (done < 0) return kOpened;
    timespec step{0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
  }
  running().push_back(pid);
  return kOpened;
}

}  // namespace shell
