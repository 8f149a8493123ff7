// SHELL32: dropped files (HDROP objects, DragQueryFile/DragQueryPoint/DragFinish and the
// WM_DROPFILES a drop posts) and ShellExecute, which checks the file, records the call and opens
// it with the desktop's opener (under test it starts nothing).
#include <win32/shell.h>

#include <win32/kernel.h>
#include <win32/testing.h>
#include <win32/user.h>

#include "handles.h"
#include "kernel/clock.h"
#include "shell/drop.h"
#include "shell/opener.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace shell {
namespace {
// What an HDROP stands for: the dropped paths and the drop point, in client coordinates of the
// window that receives the message.
struct Drop {
  std::vector<std::string> files;
  POINT client{};
};
// `drops` owns each Drop under its handle value, while the handle table is given only the raw
// pointer, so an entry and its handle must be released together. `assoc` holds extensions with
// their dot and is consulted only when nothing is really started.
struct State {
  std::map<uint32_t, std::unique_ptr<Drop>> drops;
  std::vector<PlatShellExecuteCall> log;
  std::vector<std::string> assoc{".txt", ".htm", ".html", ".pdf", ".chm", ".hlp"};
};
State& st() {
  static State s;
  return s;
}
Drop* drop_of(HDROP h) { return plat::handle_get<Drop>(h, plat::HandleKind::Drop); }
}  // namespace
}  // namespace shell

// Index 0xFFFFFFFF asks for the number of files, and a null buffer for the length of one name
// without its terminator. Otherwise the name is cut to fit: "a.txt" with size 4 stores "a.t" and
// returns 3.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buf, UINT size) {
  shell::Drop* d = shell::drop_of(drop);
  if (!d) return 0;
  if (index == 0xFFFFFFFF) return static_cast<UINT>(d->files.size());
  if (index >= d->files.size()) return 0;
  const std::string& f = d->files[index];
  if (!buf) return static_cast<UINT>(f.size());
  // Must come before the subtraction below, where size - 1 would wrap round to a huge unsigned
  // count.
  if (size == 0) return 0;
  size_t n = std::min(f.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, f.data(), n);
  buf[n] = 0;
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, LPPOINT pt) {
  shell::Drop* d = shell::drop_of(drop);
  if (!d || !pt) return FALSE;
  *pt = d->client;
  return TRUE;
}

void DragFinish(HDROP drop) {
  if (!shell::drop_of(drop)) return;
  uint32_t v = plat::handle_value(drop);
  // The handle goes first, so the table never refers to a Drop that has already been destroyed.
  plat::handle_free(v, plat::HandleKind::Drop);
  shell::st().drops.erase(v);
}

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) return;
  DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  ex = accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~static_cast<DWORD>(WS_EX_ACCEPTFILES));
  SetWindowLongA(hwnd, GWL_EXSTYLE, static_cast<LONG>(ex));
}

// The tests run from address to missing file, verb and then file type, and the first that applies
// settles the result. Failures are logged too, with the result the caller gets.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR op, LPCSTR file, LPCSTR params, LPCSTR dir, INT show) {
  INT_PTR result = shell::kOpened;
  std::string f = file ? file : "";
  std::string verb = op ? op : "";
  // Under test nothing is started: a file type outside the association list has no program.
  bool start = !kernel::clock_is_virtual();
  struct stat sb{};
  if (shell::is_address(f)) {
    if (start) result = shell::open_with_desktop(f, false);
  } else if (f.empty() || stat(f.c_str(), &sb) != 0) {
    // Tells a missing folder from a missing file: for "docs/a.txt" the folder is "docs", and its
    // absence gives SE_ERR_PNF. "a.txt" and "/a.txt" both leave it empty, which counts as present.
    std::string folder = f.substr(0, f.find_last_of('/') == std::string::npos ? 0 : f.find_last_of('/'));
    struct stat db{};
    bool folder_ok = folder.empty() || (stat(folder.c_str(), &db) == 0 && S_ISDIR(db.st_mode));
    result = folder_ok ? SE_ERR_FNF : SE_ERR_PNF;
  } else if (!verb.empty() && strcasecmp(verb.c_str(), "open") != 0) {
    result = SE_ERR_NOASSOC;  // the opener knows only "open"
  } else if (start) {
    result = shell::open_with_desktop(f, true);
  } else if (!S_ISDIR(sb.st_mode)) {
    size_t dot = f.find_last_of('.');
    size_t slash = f.find_last_of('/');
    // A dot before the last slash belongs to a folder: in "v1.2/readme" the dot is at 2 and the
    // slash at 4, so the extension is empty.
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : f.substr(dot);
    bool known = false;
    for (const std::string& a : shell::st().assoc)
      if (strcasecmp(a.c_str(), ext.c_str()) == 0) known = true;
    if (!known) result = SE_ERR_NOASSOC;
  }
  shell::st().log.push_back(PlatShellExecuteCall{hwnd, verb, f, params ? params : "", dir ? dir : "", show, result});
  return reinterpret_cast<HINSTANCE>(result);
}

namespace shell {
bool drop_at(POINT screen, const std::vector<std::string>& files) {
  HWND h = WindowFromPoint(screen);
  // Only child windows pass the search on to their parent. For other windows GetParent could
  // return an owner, which must not receive the drop, so the search ends there.
  while (h && h != GetDesktopWindow() && !(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_ACCEPTFILES))
    h = (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr;
  if (!h || h == GetDesktopWindow() || files.empty()) return false;
  auto d = std::make_unique<Drop>();
  d->files = files;
  d->client = screen;
  ScreenToClient(h, &d->client);
  // Moving the unique_ptr into the map leaves the Drop at the same address, so the pointer
  // registered here stays good. The entry lives until DragFinish or a reset.
  uint32_t v = plat::handle_alloc(plat::HandleKind::Drop, d.get());
  st().drops[v] = std::move(d);
  PostMessageA(h, WM_DROPFILES, reinterpret_cast<WPARAM>(plat::handle_cast<HDROP>(v)), 0);
  return true;
}
}  // namespace shell

bool plat_test_drop_files(int x, int y, const std::vector<std::string>& files) {
  return shell::drop_at(POINT{x, y}, files);
}

const std::vector<PlatShellExecuteCall>& plat_test_shell_log() { return shell::st().log; }
void plat_test_set_shell_associations(const std::vector<std::string>& extensions) {
  shell::st().assoc = extensions;
}

namespace shell {
void reset() {
  // Frees the handles while their objects still exist; the fresh State then empties the log and
  // restores the default associations.
  for (auto& [h, d] : st().drops) plat::handle_free(h, plat::HandleKind::Drop);
  st() = State{};
}
}  // namespace shell
