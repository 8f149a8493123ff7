// The file dialog class "filedlg": its POPUP method runs the system's open, save or folder dialog
// from the element's attributes and leaves the outcome in VALUE, STATUS, FILEEXIST and
// FILTERUSED; FILE_CB follows the dialog through a hook (selection, acceptance, preview area).
#include <win32/comdlg.h>
#include <win32/kernel.h>
#include <win32/shell.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zopclass.h"
#include "win/zopwinattr.h"

namespace {

// The name buffer offered to the dialog; openOrSave allocates two chars more, which remain zero as
// string ends behind a full buffer.
constexpr int kFileChars = 2000;
constexpr int kPathChars = MAX_PATH;
// Control id of the preview area. Without such a control in the dialog GetDlgItem returns null,
// and the preview steps are skipped.
constexpr int kPreviewId = 3000;

typedef int (*FileCallback)(Zhandle* element, const char* file, const char* status);

bool isFolder(const char* path) {
  // The comparison with INVALID_FILE_ATTRIBUTES must stay: that value has every bit set, so a
  // missing path would otherwise pass the directory test.
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// FILE_CB holds a function name, resolved anew on each call. Without an element, a name or a
// registered function the result is ZOP_DEFAULT, so an absent callback can't veto the acceptance
// in fullHook.
int fileCallback(Zhandle* e, const char* file, const char* status) {
  const char* name = e ? ZopGetAttribute(e, "FILE_CB") : nullptr;
  Zcallback cb = name ? ZopGetFunction(name) : nullptr;
  return cb ? zopwinCallbackAs<FileCallback>(cb)(e, file, status) : ZOP_DEFAULT;
}

// Moves a dialog window, keeping its size, to the requested position "_SH_X", "_SH_Y".
void placeWindow(HWND window, Zhandle* e) {
  RECT r;
  if (!window || !GetWindowRect(window, &r)) return;
  const char* sx = ZopGetAttribute(e, "_SH_X");
  const char* sy = ZopGetAttribute(e, "_SH_Y");
  // A missing coordinate means centred. Both go by address with the window's size, so
  // zopwinPlaceDialog can replace them with the final position.
  int x = sx ? zopIntOf(sx) : ZOP_CENTER, y = sy ? zopIntOf(sy) : ZOP_CENTER;
  zopwinPlaceDialog(&x, &y, r.right - r.left, r.bottom - r.top);
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The dialog's current path when it fits and names a file; else NULL.
const char* currentFile(HWND hook, char* buffer) {
  // The message goes to the parent because an Explorer-style hook receives a child window of the
  // real dialog. The answer is the size needed including the string end, negative on failure:
  // "C:\a.txt" gives 9. More than kPathChars means the path was cut off, so it is refused. The
  // result points into the caller's buffer.
  LRESULT needed = SendMessageA(GetParent(hook), CDM_GETFILEPATH, kPathChars,
                                reinterpret_cast<LPARAM>(buffer));
  if (needed <= 0 || needed > kPathChars || !*buffer || isFolder(buffer)) return nullptr;
  return buffer;
}

Zhandle* hookElement(HWND hook) {
  return reinterpret_cast<Zhandle*>(GetWindowLongPtrA(hook, GWLP_USERDATA));
}

void repaintPreview(HWND hook) {
  if (HWND preview = GetDlgItem(hook, kPreviewId)) InvalidateRect(preview, nullptr, TRUE);
}

// Used when there is no FILE_CB but a position was requested; at WM_INITDIALOG lCustData carries
// the element that openOrSave put there.
UINT_PTR CALLBACK placingHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* request = reinterpret_cast<OPENFILENAMEA*>(lParam);
    placeWindow(GetParent(hook), reinterpret_cast<Zhandle*>(request->lCustData));
  }
  return 0;
}

// Passes a change of the dialog's width on to the preview area and leaves its height alone. With
// no stored width there is nothing to compare, so the current one is only recorded.
void previewResized(HWND hook, Zhandle* e) {
  HWND preview = GetDlgItem(hook, kPreviewId);
  RECT dialog;
  if (!preview || !GetWindowRect(GetParent(hook), &dialog)) return;
  int width = dialog.right - dialog.left;
  const char* old = ZopGetAttribute(e, "_OLD_WIDTH");
  if (!old) {
    ZopSetfAttribute(e, "_OLD_WIDTH", "%d", width);
    return;
  }
  RECT area;
  GetWindowRect(preview, &area);
  // GetWindowRect answers in screen coordinates, while MoveWindow expects a child's position
  // relative to its parent's client area.
  POINT topLeft{area.left, area.top};
  ScreenToClient(hook, &topLeft);
  // The area takes the whole difference: 200 wide in a dialog that went from 600 to 700 becomes
  // 300. Shrinking stops at 0.
  int areaWidth = area.right - area.left + width - zopIntOf(old);
  if (areaWidth < 0) areaWidth = 0;
  MoveWindow(preview, topLeft.x, topLeft.y, areaWidth, area.bottom - area.top, TRUE);
  ZopSetfAttribute(e, "PREVIEWWIDTH", "%d", areaWidth);
  ZopSetfAttribute(e, "_OLD_WIDTH", "%d", width);
  InvalidateRect(preview, nullptr, TRUE);
}

UINT_PTR CALLBACK fullHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  char path[kPathChars + 1] = "";
  if (message == WM_INITDIALOG) {
    auto* request = reinterpret_cast<OPENFILENAMEA*>(lParam);
    auto* e = reinterpret_cast<Zhandle*>(request->lCustData);
    // Only WM_INITDIALOG brings the request, so the element is kept in the window's user data for
    // later messages. Messages arriving earlier find null there and are ignored.
    SetWindowLongPtrA(hook, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(e));
    placeWindow(GetParent(hook), e);
    if (HWND preview = GetDlgItem(hook, kPreviewId)) {
      RECT area;
      GetClientRect(preview, &area);
      // The size is stored before CDN_INITDONE arrives, so the callback can already read it at
      // "INIT".
      ZopSetfAttribute(e, "PREVIEWWIDTH", "%d", static_cast<int>(area.right));
      ZopSetfAttribute(e, "PREVIEWHEIGHT", "%d", static_cast<int>(area.bottom));
    }
    return 0;
  }
  Zhandle* e = hookElement(hook);
  if (!e) return 0;
  switch (message) {
    case WM_SIZE:
      previewResized(hook, e);
      return 0;
    case WM_DRAWITEM: {
      auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (!draw || draw->CtlID != kPreviewId) return 0;
      // The device context belongs to this one drawing message, so PREVIEWDC is set just around
      // the callback and cleared afterwards. The file passed is null when no usable file is
      // selected.
      ZopSetAttribute(e, "PREVIEWDC", draw->hDC);
      fileCallback(e, currentFile(hook, path), "PAINT");
      ZopSetAttribute(e, "PREVIEWDC", nullptr);
      return 1;
    }
    case WM_NOTIFY: {
      auto* note = reinterpret_cast<OFNOTIFYA*>(lParam);
      if (!note) return 0;
      if (note->hdr.code == CDN_INITDONE) {
        fileCallback(e, nullptr, "INIT");
        repaintPreview(hook);
      } else if (note->hdr.code == CDN_SELCHANGE) {
        // Folders and unusable paths aren't reported, but the preview is repainted regardless, so
        // a picture of the previous file doesn't linger.
        if (const char* file = currentFile(hook, path)) fileCallback(e, file, "SELECT");
        repaintPreview(hook);
      } else if (note->hdr.code == CDN_FILEOK) {
        const char* file = currentFile(hook, path);
        if (file && fileCallback(e, file, "OK") == ZOP_IGNORE) {
          // Keeping the dialog open takes both steps: a nonzero DWLP_MSGRESULT and a nonzero
          // return from the hook. When currentFile gives null the callback isn't asked and the
          // acceptance stands.
          SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
          return 1;
        }
      }
      return 0;
    }
    case WM_DESTROY:
      fileCallback(e, nullptr, "FINISH");
      return 0;
    default:
      return 0;
  }
}

int CALLBACK browseCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  // Position and initial folder can be set only once the dialog exists, which this message
  // announces. TRUE in BFFM_SETSELECTION says that the folder is given as a path, not as an item
  // list.
  if (message != BFFM_INITIALIZED) return 0;
  auto* e = reinterpret_cast<Zhandle*>(data);
  placeWindow(window, e);
  if (const char* directory = ZopGetAttribute(e, "DIRECTORY"))
    SendMessageA(window, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(directory));
  return 0;
}

void browseFolder(Zhandle* e) {
  std::string title = ZopGetAttribute(e, "TITLE") ? ZopGetAttribute(e, "TITLE") : "";
  char display[kPathChars + 1] = "";
  BROWSEINFOA info{};
  info.hwndOwner = GetActiveWindow();
  info.pszDisplayName = display;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_NEWDIALOGSTYLE;
  info.lpfn = browseCallback;
  info.lParam = reinterpret_cast<LPARAM>(e);
  zopwinKeyHookDisable();
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  zopwinKeyHookEnable();
  char path[kPathChars + 1] = "";
  // Virtual folders have no file system path, so choosing one ends like a cancel: VALUE is removed
  // and STATUS is -1.
  bool taken = chosen && SHGetPathFromIDListA(chosen, path) && *path;
  // The item list is owned by the caller and is released after the path has been read from it.
  if (chosen) CoTaskMemFree(chosen);
  ZopStoreAttribute(e, "VALUE", taken ? path : nullptr);
  ZopSetAttribute(e, "STATUS", taken ? "0" : "-1");
}

// The filter list: pairs of description and pattern, each ended by a string end, and one more.
std::string filterList(Zhandle* e) {
  // The result contains embedded string ends, so it must be passed on through data() and never
  // rebuilt from a plain char pointer. EXTFILTER "Text|*.txt" becomes Text, end, *.txt, end, end;
  // a trailing '|' merely adds another end. FILTER alone serves as its own description when
  // FILTERINFO is missing. With neither attribute the list is empty and openOrSave sets no filter.
  std::string list;
  if (const char* ext = ZopGetAttribute(e, "EXTFILTER")) {
    list = ext;
    for (char& c : list)
      if (c == '|') c = '\0';
    list.push_back('\0');
    list.push_back('\0');
  } else if (const char* filter = ZopGetAttribute(e, "FILTER")) {
    const char* info = ZopGetAttribute(e, "FILTERINFO");
    list.append(info ? info : filter).push_back('\0');
    list.append(filter).push_back('\0');
    list.push_back('\0');
  }
  return list;
}

DWORD requestFlags(Zhandle* e, bool save) {
  DWORD flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  if (!zopwinOnlyYes(e, "NOOVERWRITEPROMPT")) flags |= OFN_OVERWRITEPROMPT;
  // Three cases: 1 lets a new name through after a prompt, 0 demands an existing file, and any
  // other value demands one for opening but not for saving.
  int allowNew = zopAttribGetBoolean(e, "ALLOWNEW");
  if (allowNew == 1)
    flags |= OFN_CREATEPROMPT;
  else if (allowNew == 0 || !save)
    flags |= OFN_FILEMUSTEXIST;
  if (zopAttribGetBoolean(e, "NOCHANGEDIR") != 0) flags |= OFN_NOCHANGEDIR;
  if (zopwinOnlyYes(e, "MULTIPLEFILES")) flags |= OFN_EXPLORER | OFN_ALLOWMULTISELECT;
  return flags;
}

// The chosen names: one path, or the folder and the file names each followed by '|'.
std::string chosenNames(const OPENFILENAMEA& request, bool multiple) {
  const char* buffer = request.lpstrFile;
  size_t first = std::strlen(buffer);
  // With several files the buffer holds folder, end, name, end, name, end, end, and nFileOffset
  // points just behind the first end. For C:\docs with a.txt and b.txt the length is 7 and the
  // offset 8, giving "C:\docs|a.txt|b.txt|". A single C:\docs\a.txt has length 13 and offset 8, so
  // it is returned unchanged even when MULTIPLEFILES is on.
  if (!multiple || request.nFileOffset == 0 || first + 1 != request.nFileOffset) return buffer;
  std::string joined;
  const char* end = buffer + kFileChars + 1;
  for (const char* part = buffer; part < end && *part; part += std::strlen(part) + 1)
    joined.append(part).push_back('|');
  return joined;
}

void openOrSave(Zhandle* e, bool save) {
  // These strings are copies that must outlive the dialog call, since the request keeps only
  // pointers into them.
  std::string filters = filterList(e);
  std::string title = ZopGetAttribute(e, "TITLE") ? ZopGetAttribute(e, "TITLE") : "";
  std::string directory = ZopGetAttribute(e, "DIRECTORY") ? ZopGetAttribute(e, "DIRECTORY") : "";
  // One more string end than the dialog is offered, so a full buffer stays terminated.
  char file[kFileChars + 2] = "";
  if (const char* initial = ZopGetAttribute(e, "FILE")) std::strncpy(file, initial, kFileChars);

  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  const char* parentName = ZopGetAttribute(e, "PARENTDIALOG");
  request.hwndOwner = parentName ? zopwinWindowOf(ZopGetHandle(parentName)) : nullptr;
  if (!request.hwndOwner) request.hwndOwner = GetActiveWindow();
  request.hInstance = zopwinInstance;
  if (!filters.empty()) {
    request.lpstrFilter = filters.data();
    const char* used = ZopGetAttribute(e, "FILTERUSED");
    // Filter indexes count from 1, and the index in use at acceptance is written back to
    // FILTERUSED, so the next popup starts with the same filter.
    request.nFilterIndex = used ? static_cast<DWORD>(zopIntOf(used)) : 1;
  }
  request.lpstrFile = file;
  request.nMaxFile = kFileChars;
  request.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  request.lpstrTitle = title.empty() ? nullptr : title.c_str();
  request.Flags = requestFlags(e, save);
  request.lCustData = reinterpret_cast<LPARAM>(e);

  const char* cbName = ZopGetAttribute(e, "FILE_CB");
  int x = ZopGetInt(e, "_SH_X"), y = ZopGetInt(e, "_SH_Y");
  if (cbName && ZopGetFunction(cbName))
    request.lpfnHook = fullHook;
  else if (x != ZOP_ANYWHERE && y != ZOP_ANYWHERE)
    request.lpfnHook = placingHook;
  // The hook is ignored without OFN_ENABLEHOOK, and OFN_EXPLORER gives it the child window and
  // CDN_ notifications fullHook relies on. A hooked dialog is resizable only when OFN_ENABLESIZING
  // asks for it.
  if (request.lpfnHook) request.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING;
  if (zopwinExactly(ZopGetAttribute(e, "SHOWPREVIEW"), "YES")) {
    request.Flags |= OFN_ENABLETEMPLATE;
    request.lpTemplateName = "zopPreviewDlg";
  }

  zopwinKeyHookDisable();
  BOOL accepted = save ? GetSaveFileNameA(&request) : GetOpenFileNameA(&request);
  // Re-enabled before the result is examined, so the cancel path can't return with the key hook
  // still off.
  zopwinKeyHookEnable();
  if (!accepted) {
    ZopStoreAttribute(e, "VALUE", nullptr);
    ZopStoreAttribute(e, "FILEEXIST", nullptr);
    ZopSetAttribute(e, "STATUS", "-1");
    return;
  }
  bool found = exists(file);
  ZopSetAttribute(e, "FILEEXIST", found ? "YES" : "NO");
  // STATUS is 0 for an existing file, 1 for a new name and -1 when the dialog was cancelled or
  // failed.
  ZopSetAttribute(e, "STATUS", found ? "0" : "1");
  std::string value = chosenNames(request, zopwinOnlyYes(e, "MULTIPLEFILES"));
  ZopStoreAttribute(e, "VALUE", value.c_str());
  ZopSetfAttribute(e, "FILTERUSED", "%d", static_cast<int>(request.nFilterIndex));
}

int popupFileDialog(Zhandle* e, int x, int y) {
  // The position travels as attributes because the hooks and browseCallback are handed just the
  // element. They must be stored before either dialog starts.
  ZopSetfAttribute(e, "_SH_X", "%d", x);
  ZopSetfAttribute(e, "_SH_Y", "%d", y);
  const char* type = ZopGetAttribute(e, "DIALOGTYPE");
  if (zopwinExactly(type, "DIR"))
    browseFolder(e);
  else
    openOrSave(e, zopwinExactly(type, "SAVE"));
  return 0;
}

}  // namespace

void zopwinFileDlgOpen() {
  // The name must match the one ZopFileDlg passes to ZopCreate.
  if (Zclass* cls = zopClassCreate("filedlg", nullptr)) zopClassSetMethod(cls, "POPUP", popupFileDialog);
}

Zhandle* ZopFileDlg() { return ZopCreate("filedlg"); }
