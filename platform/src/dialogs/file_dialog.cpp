// GetOpenFileName and GetSaveFileName: a modal file dialog window that plays the scripted
// answer in its nested loop. With a hook or a template it runs the explorer-style protocol: a
// child dialog of the file dialog gets WM_INITDIALOG (the request), CDN_INITDONE, CDN_SELCHANGE,
// CDN_FOLDERCHANGE, CDN_TYPECHANGE and CDN_FILEOK (refused by a nonzero DWLP_MSGRESULT), and
// asks the file dialog for the path with CDM_GETFILEPATH. Paths are POSIX paths. With no display
// and no answer it says so on standard error and cancels.
#include <win32/comdlg.h>
#include <win32/headless.h>

#include "dialogs/answers.h"
#include "dialogs/dialog_window.h"
#include "display/display.h"

#include <dirent.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace dialogs {
namespace {

// Runs one file dialog per call, from checking the request to writing the chosen path back. run
// logs the request, builds a Session on its stack and creates the windows, then either plays
// scripted steps or lets a person work the controls. Both ways end in play, which changes the
// session's folder and selection and tells the hook dialog. accept decides whether a selection may
// close the dialog, and only then does write_result touch the caller's file buffer. Window
// procedures reach the Session by pointer, so it must outlive both windows.
constexpr int kWidth = 563;   // the file dialog window without a hook dialog
constexpr int kHeight = 419;

// The state of one running dialog. The folder and the selected paths are kept absolute, so a later
// change of folder does not alter what is already selected.
struct Session {
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  std::string title;
  std::string folder;
  std::vector<std::string> selection;  // absolute paths
  std::string def_ext;
  HWND dialog = nullptr;
  HWND hook = nullptr;
  // The size of filter_list; valid filter numbers run from 1 to this.
  int filters = 0;
  std::vector<std::pair<std::string, std::string>> filter_list;  // (description, pattern)
  // Set only while run_on_screen is looping; when null, WM_COMMAND is left unhandled.
  std::vector<std::pair<int, int>>* commands = nullptr;  // on the screen: (id, code) to handle
};

// A list rather than a single pointer, because a hook or a Run step can open another file dialog
// while this one is still running.
std::vector<Session*>& sessions() {
  static std::vector<Session*> s;
  return s;
}
// Messages reach the hook dialog before create_dialog has returned its handle, so no session's
// `hook` matches yet; this pointer fills that gap.
Session* creating = nullptr;  // the session whose hook dialog is being created

Session* session_of_hook(HWND hwnd) {
  for (Session* s : sessions())
    if (s->hook == hwnd) return s;
  return creating;
}

// Returning TRUE makes the dialog window procedure answer the sender with the DWLP_MSGRESULT set
// here, so `value` arrives as the result of SendMessage.
INT_PTR reply(HWND hwnd, LONG_PTR value) {
  SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, value);
  return TRUE;
}

// Copies `text` to a caller's buffer of `size` characters (truncated when it does not fit);
// the result is the size needed with the terminator, or -1 without a buffer.
LONG_PTR copy_out(const std::string& text, WPARAM size, LPARAM buf) {
  auto* out = reinterpret_cast<char*>(buf);
  if (!out) return -1;
  if (size > 0) {
    // With "/a/b.txt" and a size of 5, four characters and the terminator are written, and the
    // result is 9.
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
  }
  return static_cast<LONG_PTR>(text.size() + 1);
}

// With several files selected this gives the first one, and with none the open folder.
std::string current_path(const Session& s) { return s.selection.empty() ? s.folder : s.selection.front(); }

// One name is returned bare and several are quoted, as in "a.txt" "b.txt"; an empty selection
// gives an empty string.
std::string spec(const Session& s) {
  if (s.selection.size() == 1) return name_of(s.selection.front());
  std::string out;
  for (const std::string& p : s.selection) out.append(out.empty() ? "\"" : " \"").append(name_of(p)).append("\"");
  return out;
}

// The file dialog window's own dialog procedure: the CDM_ messages, and the hook dialog
// following the dialog's width.
INT_PTR CALLBACK file_dialog_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<Session*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!s) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case CDM_GETFILEPATH: return reply(hwnd, copy_out(current_path(*s), wp, lp));
    case CDM_GETFOLDERPATH: return reply(hwnd, copy_out(s->folder, wp, lp));
    case CDM_GETSPEC: return reply(hwnd, copy_out(spec(*s), wp, lp));
    case CDM_SETDEFEXT:
      // Replaces the extension that accept appends, so a hook can change it while the dialog is
      // open; null turns appending off.
      s->def_ext = lp ? reinterpret_cast<const char*>(lp) : "";
      return reply(hwnd, TRUE);
    case CDM_HIDECONTROL:
    case CDM_SETCONTROLTEXT: return reply(hwnd, TRUE);
    case WM_COMMAND:
      if (!s->commands) return FALSE;
      // Only queued here; run_on_screen handles it after the message has been dispatched, so a
      // command can close the dialog or open a message box outside this procedure.
      s->commands->emplace_back(LOWORD(wp), HIWORD(wp));
      return TRUE;
    case WM_SIZE:
      if (s->hook && IsWindow(s->hook)) {
        RECT hr;
        GetWindowRect(s->hook, &hr);
        // The hook dialog takes the new client width but keeps its own height and position.
        SetWindowPos(s->hook, nullptr, 0, 0, LOWORD(lp), hr.bottom - hr.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return FALSE;
    default: return FALSE;
  }
}

// The hook dialog's dialog procedure: the caller's hook, or default processing without one.
INT_PTR CALLBACK hook_dialog_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Session* s = session_of_hook(hwnd);
  // With a template but no hook, only WM_INITDIALOG is claimed; everything else falls through to
  // default processing.
  if (!s || !(s->ofn->Flags & OFN_ENABLEHOOK) || !s->ofn->lpfnHook) return msg == WM_INITDIALOG;
  return static_cast<INT_PTR>(s->ofn->lpfnHook(hwnd, msg, wp, lp));
}

// Sends synchronously and returns the hook's answer. The structure is on the stack, so the hook
// may use it only during the call. Without a hook dialog the result is 0, which accept reads as
// consent.
LRESULT notify(Session& s, UINT code) {
  if (!s.hook || !IsWindow(s.hook)) return 0;
  OFNOTIFYA n{};
  n.hdr.hwndFrom = s.dialog;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = s.ofn;
  return SendMessageA(s.hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

void complain(Session& s, const std::string& text) {
  MessageBoxA(s.dialog, text.c_str(), s.title.c_str(), MB_OK | MB_ICONWARNING);
}

// Any dot in the name counts, so ".profile" has an extension here, while a dot in a folder name
// does not.
bool has_extension(const std::string& path) { return name_of(path).find('.') != std::string::npos; }

// The OK button: true when the selection is taken and the dialog closes.
bool accept(Session& s) {
  // From here the order matters: folders are opened first, then the names are completed, then
  // checked on disk, and the hook is asked last. Each refusal returns false and leaves the dialog
  // open.
  if (s.selection.empty()) return false;
  DWORD flags = s.ofn->Flags;
  if (s.selection.size() == 1 && is_directory(s.selection.front())) {
    s.folder = s.selection.front();  // OK on a folder opens it
    s.selection.clear();
    notify(s, CDN_FOLDERCHANGE);
    return false;
  }
  // Several names must be files of one folder, because write_result writes that folder once and
  // then the bare names.
  if (s.selection.size() > 1) {
    std::string folder = folder_of(s.selection.front());
    for (const std::string& p : s.selection)
      if (!(flags & OFN_ALLOWMULTISELECT) || folder_of(p) != folder || is_directory(p)) {
        complain(s, spec(s) + "\nThe file name is not valid.");
        return false;
      }
  }
  // When opening, a name that exists as typed is left alone. With "txt" as the default, a missing
  // "notes" becomes "notes.txt". The selection itself is changed, so a second OK finds the dot and
  // does not append again.
  for (std::string& p : s.selection)
    if (!s.def_ext.empty() && !has_extension(p) && (s.save || !exists(p))) p += "." + s.def_ext;
  // Runs after the extension is added, so the prompts and existence tests concern the final path.
  for (const std::string& p : s.selection) {
    std::string name = name_of(p);
    if ((flags & OFN_PATHMUSTEXIST) && !is_directory(folder_of(p))) {
      complain(s, name + "\nPath does not exist.\nCheck the path and try again.");
      return false;
    }
    if (!exists(p)) {
      if (flags & OFN_FILEMUSTEXIST) {
        complain(s, name + "\nFile not found.\nCheck the file name and try again.");
        return false;
      }
      if ((flags & OFN_CREATEPROMPT) &&
          MessageBoxA(s.dialog, (name + "\nThis file does not exist.\nDo you want to create it?").c_str(),
                      s.title.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    } else if (s.save && (flags & OFN_OVERWRITEPROMPT) &&
               MessageBoxA(s.dialog, (name + " already exists.\nDo you want to replace it?").c_str(),
                           s.title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
      return false;
    }
  }
  // The hook has the last word, and sees the completed path if it asks for it with
  // CDM_GETFILEPATH.
  return notify(s, CDN_FILEOK) == 0;
}

// One scripted step; true when it closed the dialog (`*ok` says whether with a choice).
bool play(Session& s, const PlatDialogStep& step, bool* ok) {
  switch (step.kind) {
    case PlatDialogStep::Select: {
      s.selection.clear();
      // Every path is resolved against the folder as it was before this step, which may change
      // just below.
      for (const std::string& p : step.paths) s.selection.push_back(absolute_path(s.folder, p));
      if (!s.selection.empty()) {
        std::string folder = folder_of(s.selection.front());
        // The folder follows the first path only if it exists. From /home/u, selecting "sub/a.txt"
        // opens /home/u/sub, and the hook hears of the folder before the selection.
        if (folder != s.folder && is_directory(folder)) {
          s.folder = folder;
          notify(s, CDN_FOLDERCHANGE);
        }
      }
      notify(s, CDN_SELCHANGE);
      return false;
    }
    case PlatDialogStep::Filter:
      // Numbers outside the list are ignored. The index is written straight into the caller's
      // request, so it stays changed even if the dialog is then cancelled.
      if (step.filter >= 1 && step.filter <= s.filters) {
        s.ofn->nFilterIndex = static_cast<DWORD>(step.filter);
        notify(s, CDN_TYPECHANGE);
      }
      return false;
    case PlatDialogStep::Resize:
      if (s.ofn->Flags & OFN_ENABLESIZING)
        SetWindowPos(s.dialog, nullptr, 0, 0, step.width, step.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return false;
    case PlatDialogStep::Run:
      // The callback gets the window and may destroy it, which is why the loop in run tests the
      // window before the next step.
      if (step.run) step.run(s.dialog);
      return false;
    case PlatDialogStep::Cancel: *ok = false; return true;
    // A refused Accept does not end the script: the steps after it go on in the same dialog.
    case PlatDialogStep::Accept: *ok = accept(s); return *ok;
  }
  return false;
}

// ---- on the screen ------------------------------------------------------------------------------
// With a display and no scripted answer, the dialog shows its folder, a list of its subfolders
// and of the files the current filter admits, the file name, the filters, OK and Cancel; what
// the person does goes through the same steps a script plays.
constexpr int kIdFolder = 1001, kIdList = 1002, kIdName = 1004, kIdFilter = 1005;

// Tests a name against the current filter's patterns, which are separated by semicolons. With
// "*.txt;*.md", "NOTES.MD" fails the first and matches the second, since case is ignored. An index
// of 0 or beyond the list admits everything.
bool admitted(const Session& s, const std::string& name) {
  DWORD i = s.ofn->nFilterIndex;
  if (i < 1 || i > s.filter_list.size()) return true;
  const std::string& patterns = s.filter_list[i - 1].second;
  for (size_t a = 0; a <= patterns.size();) {
    size_t b = patterns.find(';', a);
    if (b == std::string::npos) b = patterns.size();
    std::string pat = patterns.substr(a, b - a);
    // "*.*" is taken as every file; fnmatch alone would demand a dot and drop a name such as
    // "Makefile".
    if (pat == "*.*" || fnmatch(pat.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    a = b + 1;
  }
  return false;
}

void fill_list(Session& s) {
  SetDlgItemTextA(s.dialog, kIdFolder, s.folder.c_str());
  HWND list = GetDlgItem(s.dialog, kIdList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> folders, files;
  if (DIR* d = opendir(s.folder.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // Skips hidden entries, and with them the "." and ".." that readdir reports.
      if (name.empty() || name[0] == '.') continue;
      // Brackets mark a folder in the list; screen_command uses them to tell folders from files
      // and strips them again.
      if (is_directory(absolute_path(s.folder, name)))
        folders.push_back("[" + name + "]");
      else if (admitted(s, name))
        files.push_back(name);
    }
    closedir(d);
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  // Added after sorting so that it stays first; the root has no parent to go to.
  if (s.folder != "/") folders.insert(folders.begin(), "[..]");
  for (const auto* group : {&folders, &files})
    for (const std::string& n : *group) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

void make_controls(Session& s) {
  RECT c;
  GetClientRect(s.dialog, &c);
  // The hook dialog covers the bottom strip of the client area, so its height is taken off. In a
  // client area 400 high with a 60 high hook, the controls are laid out within 340.
  int w = c.right, h = c.bottom - (s.hook ? [&] {
    RECT hr;
    GetWindowRect(s.hook, &hr);
    return static_cast<int>(hr.bottom - hr.top);
  }() : 0);
  auto add = [&](const char* cls, const char* text, DWORD style, int id, int x, int y, int cx, int cy, DWORD ex = 0) {
    HWND hwnd = CreateWindowExA(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, s.dialog,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    return hwnd;
  };
  add("Static", "", SS_LEFT, kIdFolder, 10, 10, w - 20, 16);
  add("ListBox", "", WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, kIdList, 10, 30, w - 20, h - 110, WS_EX_CLIENTEDGE);
  add("Static", "File &name:", SS_LEFT, -1, 10, h - 70, 70, 16);
  HWND name = add("Edit", "", WS_TABSTOP | ES_AUTOHSCROLL, kIdName, 90, h - 73, w - 200, 22, WS_EX_CLIENTEDGE);
  add("Button", s.save ? "&Save" : "&Open", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, w - 100, h - 74, 90, 24);
  if (!s.filter_list.empty()) {
    add("Static", "Files of &type:", SS_LEFT, -1, 10, h - 40, 80, 16);
    HWND f = add("ComboBox", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, kIdFilter, 90, h - 43, w - 200, 200);
    for (const auto& [desc, pat] : s.filter_list) SendMessageA(f, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(desc.c_str()));
    // The request counts filters from 1 and the combo box from 0.
    SendMessageA(f, CB_SETCURSEL, s.ofn->nFilterIndex ? s.ofn->nFilterIndex - 1 : 0, 0);
  }
  add("Button", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, w - 100, h - 44, 90, 24);
  if (!s.selection.empty()) SetWindowTextA(name, name_of(s.selection.front()).c_str());
  // Kept as a window property by the dialog window procedure, so that Enter in the name field
  // presses OK.
  SendMessageA(s.dialog, DM_SETDEFID, IDOK, 0);
  fill_list(s);
  SetFocus(name);
}

std::string item_text(HWND list, int i) {
  int n = static_cast<int>(SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0));
  // An invalid index, such as the -1 of a list with no selection, gives a negative length and so
  // an empty text.
  if (n <= 0) return {};
  // One extra character holds the terminator that LB_GETTEXT writes; it is cut off again below.
  std::string t(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(n));
  return t;
}

// Plays what a command asks; true when the dialog closed.
bool screen_command(Session& s, int id, int code, bool* ok) {
  HWND list = GetDlgItem(s.dialog, kIdList);
  if (id == IDCANCEL) return play(s, plat_step_cancel(), ok);
  if (id == kIdFilter && code == CBN_SELCHANGE) {
    int i = static_cast<int>(SendMessageA(GetDlgItem(s.dialog, kIdFilter), CB_GETCURSEL, 0, 0));
    // With nothing selected the index is -1, so filter 0 is passed and play ignores it.
    play(s, plat_step_filter(i + 1), ok);
    fill_list(s);
    return false;
  }
  if (id == kIdList && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
    std::string t = item_text(list, static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)));
    if (t.empty()) return false;
    bool folder = t.front() == '[' && t.back() == ']';
    if (!folder) {
      SetDlgItemTextA(s.dialog, kIdName, t.c_str());
      play(s, plat_step_select({t}), ok);
      // A single click stops after selecting; a double click also presses OK, and the dialog
      // closes only if accept agrees.
      return code == LBN_DBLCLK && play(s, plat_step_accept(), ok);
    }
    if (code != LBN_DBLCLK) return false;
    // "[sub]" becomes "sub" under the current folder, and "[..]" becomes "..", which absolute_path
    // resolves to the parent.
    std::string target = absolute_path(s.folder, t.substr(1, t.size() - 2));
    if (!is_directory(target)) return false;
    s.folder = target;
    // The selection belonged to the folder just left.
    s.selection.clear();
    notify(s, CDN_FOLDERCHANGE);
    fill_list(s);
    return false;
  }
  if (id == IDOK) {
    char buf[MAX_PATH * 4];
    GetDlgItemTextA(s.dialog, kIdName, buf, sizeof buf);
    if (!*buf) return false;
    std::string before = s.folder;
    play(s, plat_step_select({buf}), ok);
    if (play(s, plat_step_accept(), ok)) return true;
    // Either step may have moved the folder, so the list is refilled only when it really changed.
    if (s.folder != before) {  // OK on a folder opened it
      SetDlgItemTextA(s.dialog, kIdName, "");
      fill_list(s);
    }
  }
  return false;
}

// Waits for messages until a command closes the dialog, the window goes or WM_QUIT arrives. `*ok`
// is set by the steps the commands play.
void run_on_screen(Session& s, bool* ok) {
  std::vector<std::pair<int, int>> commands;
  make_controls(s);
  // Set after the controls are made, so notifications sent while they are being filled are not
  // taken for the person's commands.
  s.commands = &commands;
  bool closed = false;
  while (!closed && IsWindow(s.dialog)) {
    MSG msg;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the caller's loop
      *ok = false;
      break;
    }
    if (!IsDialogMessageA(s.dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    while (!closed && !commands.empty() && IsWindow(s.dialog)) {
      // Copied and removed first: a prompt opened by the command runs its own message loop, which
      // can add to this vector.
      auto [id, code] = commands.front();
      commands.erase(commands.begin());
      closed = screen_command(s, id, code, ok);
    }
  }
  // The queue is a local, and the window still receives messages while it is being destroyed, so
  // the pointer must not outlive this function.
  s.commands = nullptr;
}

// Reads pairs of strings up to an empty description. "Text\0*.txt\0All\0*.*\0\0" gives two pairs;
// null or an empty string gives none.
std::vector<std::pair<std::string, std::string>> decode_filters(LPCSTR f) {
  std::vector<std::pair<std::string, std::string>> out;
  while (f && *f) {
    std::string desc = f;
    f += desc.size() + 1;
    std::string pattern = f;
    f += pattern.size() + 1;
    out.emplace_back(desc, pattern);
    // An empty pattern means the list's final terminator has just been consumed, so reading
    // another description would run past the end.
    if (pattern.empty()) break;
  }
  return out;
}

// Returns 0 for a usable request. `*tmpl` is set only when OFN_ENABLETEMPLATE asks for a named
// template, and stays null otherwise.
DWORD check_request(const OPENFILENAMEA* ofn, const PlatDialogTemplate** tmpl) {
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400))
    return CDERR_STRUCTSIZE;
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return CDERR_INITIALIZATION;
  if (ofn->hwndOwner && !IsWindow(ofn->hwndOwner)) return CDERR_DIALOGFAILURE;
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) return CDERR_NOHOOK;
  if (ofn->Flags & OFN_ENABLETEMPLATEHANDLE) return CDERR_LOADRESFAILURE;
  if (ofn->Flags & OFN_ENABLETEMPLATE) {
    if (!ofn->lpTemplateName) return CDERR_NOTEMPLATE;
    if (!ofn->hInstance) return CDERR_NOHINSTANCE;
    *tmpl = find_template(ofn->hInstance, ofn->lpTemplateName);
    if (!*tmpl) return CDERR_FINDRESFAILURE;
  }
  return 0;
}

// Writes the chosen names into the request; FNERR_BUFFERTOOSMALL (0 when it fits).
DWORD write_result(Session& s, std::string* logged) {
  OPENFILENAMEA* ofn = s.ofn;
  std::string out;
  WORD offset = 0, extension = 0;
  if (s.selection.size() == 1) {
    const std::string& full = s.selection.front();
    out = full;
    // For "/a/b.txt" the name starts at 3 and the extension at 5. "/a/b" gives 4, its terminator,
    // and "/a/b." gives 0.
    offset = static_cast<WORD>(std::min<size_t>(full.find_last_of('/') + 1, 0xFFFF));
    size_t dot = full.find_last_of('.');
    size_t ext = full.size();            // no extension: the terminator
    // A dot before the name belongs to a folder, as in "/a.d/b", and does not count.
    if (dot != std::string::npos && dot >= offset) ext = dot + 1 == full.size() ? 0 : dot + 1;
    extension = static_cast<WORD>(std::min<size_t>(ext, 0xFFFF));
    *logged = full;
  } else {
    std::string folder = folder_of(s.selection.front());
    // Explorer style separates with nulls: folder "/a" with x and y becomes "/a\0x\0y\0", and the
    // terminator written later makes the closing double null. The older style gives "/a x y".
    char sep = (ofn->Flags & OFN_EXPLORER) ? '\0' : ' ';
    out = folder;
    *logged = folder;
    for (const std::string& p : s.selection) {
      out += sep + name_of(p);
      logged->append("|").append(name_of(p));
    }
    if (sep == '\0') out += '\0';
    // Points at the first name, just past the folder and its separator: 3 for "/a".
    offset = static_cast<WORD>(std::min<size_t>(folder.size() + 1, 0xFFFF));
  }
  // Nothing is cut to fit. The first two bytes receive the needed size, capped at 65535, and the
  // call then fails without changing the offsets or the working directory.
  if (out.size() + 1 > ofn->nMaxFile) {
    if (ofn->nMaxFile >= 2) {
      WORD need = static_cast<WORD>(std::min<size_t>(out.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, sizeof need);
    }
    logged->clear();
    return FNERR_BUFFERTOOSMALL;
  }
  // Copied by length, because the text may contain nulls between names.
  std::memcpy(ofn->lpstrFile, out.data(), out.size());
  ofn->lpstrFile[out.size()] = 0;
  ofn->nFileOffset = offset;
  ofn->nFileExtension = extension;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    // Several files have no single title, so the title buffer then gets an empty string.
    std::string title = s.selection.size() == 1 ? name_of(s.selection.front()) : "";
    size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.data(), n);
    ofn->lpstrFileTitle[n] = 0;
  }
  // The dialog offers no read-only box, so the flag is reported as unchecked.
  ofn->Flags &= ~static_cast<DWORD>(OFN_READONLY);
  // Leaves the process in the chosen folder, which is also where a later dialog without an initial
  // folder starts. A failed change is ignored.
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
    int rc = chdir(folder_of(s.selection.front()).c_str());
    (void)rc;
  }
  return 0;
}

BOOL run(OPENFILENAMEA* ofn, bool save) {
  Answers& a = answers();
  // Reset on every call, so a plain cancel can be told from a failure by its error of 0.
  a.comdlg_error = 0;
  const PlatDialogTemplate* tmpl = nullptr;
  // A rejected request is not logged and uses up no scripted answer.
  if (DWORD err = check_request(ofn, &tmpl)) {
    a.comdlg_error = err;
    return FALSE;
  }
  PlatFileDialogCall call;
  call.save = save;
  call.owner = ofn->hwndOwner;
  call.filters = decode_filters(ofn->lpstrFilter);
  call.filter_index = ofn->nFilterIndex;
  call.flags = ofn->Flags;
  // The length is bounded because the caller's buffer need not be terminated.
  call.file.assign(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  call.initial_dir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
  call.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
  call.def_ext = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
  call.template_name = ofn->lpTemplateName && !IS_INTRESOURCE(ofn->lpTemplateName) ? ofn->lpTemplateName : "";
  call.hook = (ofn->Flags & OFN_ENABLEHOOK) != 0;
  std::optional<std::vector<PlatDialogStep>> steps = next_answer(a.file);
  call.answered = steps.has_value();
  // An index, not a reference: a dialog opened from inside this one can grow the log and move its
  // entries.
  size_t log_index = a.file_log.size();
  a.file_log.push_back(call);

  Session s;
  s.ofn = ofn;
  s.save = save;
  s.title = call.title.empty() ? (save ? "Save As" : "Open") : call.title;
  s.def_ext = call.def_ext;
  s.filters = static_cast<int>(call.filters.size());
  s.filter_list = call.filters;
  // Done after the log entry was filled, so the log keeps the 0 the caller passed.
  if (ofn->nFilterIndex == 0 && s.filters > 0) ofn->nFilterIndex = 1;
  std::string start = call.initial_dir.empty() ? current_directory() : absolute_path(current_directory(), call.initial_dir);
  s.folder = start;
  if (!call.file.empty()) {
    std::string p = absolute_path(start, call.file);
    if (is_directory(p)) {
      s.folder = p;  // a folder as the initial name opens it
    } else {
      // An initial name with a folder part opens that folder if it exists; otherwise the dialog
      // starts in the initial folder but still keeps the path as its selection.
      if (call.file.find('/') != std::string::npos && is_directory(folder_of(p))) s.folder = folder_of(p);
      s.selection.push_back(p);
    }
  }
  sessions().push_back(&s);

  bool ok = false;
  {
    ModalOwner modal(ofn->hwndOwner);
    bool hooked = (ofn->Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE)) != 0;
    int hook_h = tmpl ? tmpl->height : 0;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN |
                  ((ofn->Flags & OFN_ENABLESIZING) ? WS_THICKFRAME : 0);
    // The window grows by the template's height, which leaves the file dialog's own area at its
    // usual size.
    s.dialog = create_dialog(modal.root(), style, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT,
                             centred(kWidth, kHeight + hook_h), s.title.c_str(), file_dialog_proc,
                             reinterpret_cast<LONG_PTR>(&s));
    if (s.dialog && hooked) {
      RECT cr;
      GetClientRect(s.dialog, &cr);
      // Along the bottom edge: with a client area 400 high and a template 60 high, it spans 340 to
      // 400. It is at least as wide as the client area.
      RECT hr{0, cr.bottom - hook_h, std::max(cr.right, tmpl ? tmpl->width : 0), cr.bottom};
      creating = &s;
      s.hook = create_dialog(s.dialog, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, hr, "",
                             hook_dialog_proc, 0);
      creating = nullptr;
      if (s.hook && tmpl)
        for (const PlatDialogControl& c : tmpl->controls)
          CreateWindowExA(0, c.class_name.c_str(), c.text.c_str(), WS_CHILD | c.style, c.rc.left, c.rc.top,
                          c.rc.right - c.rc.left, c.rc.bottom - c.rc.top, s.hook,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(c.id)), nullptr, nullptr);
      if (s.hook) SendMessageA(s.hook, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
    }
    if (!steps && PlatNoDisplay()) PlatNotice("no display for file dialog \"" + s.title + "\": cancelled");
    // The hook may already have destroyed the dialog while handling WM_INITDIALOG.
    if (s.dialog && IsWindow(s.dialog)) {
      ShowWindow(s.dialog, SW_SHOWNORMAL);
      notify(s, CDN_INITDONE);
      bool alive = pump_pending();
      if (steps) {
        // A script that runs out without an accepted choice leaves `ok` false and so counts as a
        // cancel.
        for (const PlatDialogStep& step : *steps) {
          if (!alive || !IsWindow(s.dialog)) break;
          bool closed = play(s, step, &ok);
          alive = pump_pending();
          if (closed) break;
        }
      } else if (alive && display::on_screen()) {
        run_on_screen(s, &ok);
      }
    }
    // The owner is enabled before the dialog is destroyed; otherwise activation would pass to some
    // other window, as a disabled one cannot take it.
    modal.restore();
    if (s.dialog && IsWindow(s.dialog)) DestroyWindow(s.dialog);
  }
  // Removed only after the windows are destroyed, since the hook still receives messages during
  // that and needs its session.
  sessions().erase(std::find(sessions().begin(), sessions().end(), &s));

  std::string chosen;
  if (ok) a.comdlg_error = write_result(s, &chosen);
  // An accepted choice that did not fit the buffer is still reported as failure.
  BOOL result = ok && a.comdlg_error == 0;
  PlatFileDialogCall& logged = a.file_log[log_index];
  logged.result = result;
  logged.error = a.comdlg_error;
  logged.chosen = chosen;
  return result;
}

}  // namespace
}  // namespace dialogs

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return dialogs::run(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return dialogs::run(ofn, true); }
// Reports the latest call, open or save, since both share the one stored error.
DWORD CommDlgExtendedError(void) { return dialogs::answers().comdlg_error; }
