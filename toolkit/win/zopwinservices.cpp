// Driver services: the window-to-element table, the shared text buffer, system information,
// the driver's global attributes and help through the shell.
#include <win32/kernel.h>
#include <win32/gdi.h>
#include <win32/shell.h>
#include <win32/user.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zopattrib.h"
#include "zophandle.h"
#include "zoptable.h"
#include "win/zopwin.h"

// Maps native windows to their elements and answers questions about the system as text. The window
// table has to be opened before windows are added; until then, and after closing, additions and
// removals do nothing and lookups find no element. System name, version, computer name, user name
// and cursor position are all written to one shared buffer, so each answer overwrites the one
// before and a caller must use or copy it first. Screen size and depth have static buffers of
// their own.
HINSTANCE zopwinInstance = nullptr;

namespace {
Ztable* windowTable = nullptr;
char* sharedBuffer = nullptr;
// The usable length without the terminator: the block itself is one byte larger.
int sharedCapacity = 0;

// Reads the operating-system version record; false when it cannot be read.
bool readVersion(OSVERSIONINFOA* info) {
  std::memset(info, 0, sizeof *info);
  // GetVersionExA fails unless the record states its own size beforehand.
  info->dwOSVersionInfoSize = sizeof *info;
  return GetVersionExA(info) != 0;
}
}  // namespace

// ---- window table -------------------------------------------------------------------------------

void zopwinWindowTableOpen() {
  if (!windowTable) windowTable = zopTableNew(ZTABLE_POINTER_KEYS);
}

void zopwinWindowTableClose() {
  if (windowTable) zopTableDestroy(windowTable);
  // Cleared so that later calls see a closed table and a new one can be opened.
  windowTable = nullptr;
}

void zopwinWindowTableAdd(HWND window, Zhandle* element) {
  if (windowTable && window && element) zopTableSet(windowTable, window, element, 0);
}

void zopwinWindowTableRemove(Zhandle* element) {
  if (!windowTable || !element) return;
  HWND window = static_cast<HWND>(element->nativeHandle);
  // This works only while the window still exists; zopwinWindowTableForget takes the handle itself
  // and needs no live window.
  if (window && IsWindow(window)) zopTableRemove(windowTable, window);
}

void zopwinWindowTableForget(HWND window) {
  if (windowTable && window) zopTableRemove(windowTable, window);
}

Zhandle* zopwinElementFromWindow(HWND window) {
  if (!windowTable || !window || !IsWindow(window)) return nullptr;
  // Windows of other threads, and so of other processes, are turned away before the table is
  // consulted.
  if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return nullptr;
  Zhandle* element = static_cast<Zhandle*>(zopTableGet(windowTable, window));
  // The table may still hold an element that has been destroyed, so it is checked for life before
  // its class name is read.
  if (!element || !zopHandleIsAlive(element) || !element->className) return nullptr;
  return element;
}

// ---- shared text buffer -------------------------------------------------------------------------

char* zopwinGetBuffer(int size) {
  // A negative size releases the buffer, and the next request allocates a new one.
  if (size < 0) {
    std::free(sharedBuffer);
    sharedBuffer = nullptr;
    sharedCapacity = 0;
    return nullptr;
  }
  // A block that is large enough is returned with its old text: asking for 40 after 200 gives the
  // same block of 201 bytes.
  if (sharedBuffer && sharedCapacity >= size) return sharedBuffer;
  // Growing does not keep the text, and pointers from earlier calls become invalid.
  std::free(sharedBuffer);
  sharedBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
  sharedCapacity = sharedBuffer ? size : 0;
  if (sharedBuffer) sharedBuffer[0] = '\0';
  return sharedBuffer;
}

// ---- system information -------------------------------------------------------------------------

char* zopwinSystemName() {
  OSVERSIONINFOA info;
  if (!readVersion(&info)) return nullptr;
  char* buffer = zopwinGetBuffer(200);
  if (!buffer) return nullptr;
  // Clears all 200 characters and the terminator, so a version that matches no case below is
  // returned as an empty string, not as null.
  std::memset(buffer, 0, 201);
  // The release letter is the second character, as in " B"; an empty first character means that
  // there is none.
  const char pack = info.szCSDVersion[0] ? info.szCSDVersion[1] : '\0';
  const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      std::strcpy(buffer, "Win32s");
      break;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (major == 4 && minor == 0)
        std::strcpy(buffer, pack == 'C' || pack == 'B' ? "Win95 OSR2" : "Win95");
      else if (major == 4 && minor == 10)
        std::strcpy(buffer, pack == 'A' ? "Win98 SE" : "Win98");
      else if (major == 4 && minor == 90)
        std::strcpy(buffer, "WinMe");
      break;
    case VER_PLATFORM_WIN32_NT:
      if (major <= 4)
        std::strcpy(buffer, "WinNT");
      else if (major == 5)
        std::strcpy(buffer, minor == 0 ? "Win2K" : "WinXP");
      break;
    default:
      break;
  }
  return buffer;
}

char* zopwinSystemVersion() {
  OSVERSIONINFOA info;
  if (!readVersion(&info)) return nullptr;
  char* buffer = zopwinGetBuffer(200);
  if (!buffer) return nullptr;
  std::memset(buffer, 0, 201);
  // One byte more than the system's field, so that the text is terminated even if it fills the
  // field.
  char pack[sizeof info.szCSDVersion + 1];
  std::memcpy(pack, info.szCSDVersion, sizeof info.szCSDVersion);
  pack[sizeof info.szCSDVersion] = '\0';
  if (pack[0])
    std::snprintf(buffer, 201, "%d.%d.%d %s", static_cast<int>(info.dwMajorVersion),
                  static_cast<int>(info.dwMinorVersion), static_cast<int>(info.dwBuildNumber),
                  pack);
  else
    std::snprintf(buffer, 201, "%d.%d.%d", static_cast<int>(info.dwMajorVersion),
                  static_cast<int>(info.dwMinorVersion), static_cast<int>(info.dwBuildNumber));
  return buffer;
}

char* zopwinScreenSize() {
  // Static, so the result outlives the call, but the next call overwrites it.
  static char text[40];
  RECT area;
  // The work area leaves out the taskbar: an area from (0,40) to (1920,1080) gives "1920x1040".
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return nullptr;
  std::snprintf(text, sizeof text, "%dx%d", static_cast<int>(area.right - area.left),
                static_cast<int>(area.bottom - area.top));
  return text;
}

char* zopwinScreenDepth() {
  static char text[20];
  // A null window gives the device context of the whole screen, which must be released after use.
  HDC dc = GetDC(nullptr);
  int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(nullptr, dc);
  std::snprintf(text, sizeof text, "%d", bits);
  return text;
}

char* zopwinSystemLanguage() { return nullptr; }

char* zopwinComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {0};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size) || !name[0]) return nullptr;
  // A computer name has at most 15 characters, so 16 plus the terminator hold it in full.
  char* buffer = zopwinGetBuffer(16);
  if (!buffer) return nullptr;
  std::snprintf(buffer, 17, "%s", name);
  return buffer;
}

char* zopwinUserName() {
  char name[UNLEN + 1] = {0};
  DWORD size = sizeof name;
  if (!GetUserNameA(name, &size) || !name[0]) return nullptr;
  char* buffer = zopwinGetBuffer(257);
  if (!buffer) return nullptr;
  std::snprintf(buffer, 258, "%s", name);
  return buffer;
}

// The lowest byte of the packed version is the major number.
int zopwinWindowsMajor() { return static_cast<int>(GetVersion() & 0xFF); }

unsigned zopwinTickCount() { return GetTickCount(); }

// ---- driver global attributes -------------------------------------------------------------------

void zopwinSetGlobal(const char* name, const char* value) {
  if (!name || !value || std::strcmp(name, "CURSORPOS") != 0) return;
  int n[2];
  // Both numbers must be read, as in "100x200"; otherwise the pointer stays where it is.
  if (zopReadInts(value, "x", n) == 2) SetCursorPos(n[0], n[1]);
}

char* zopwinGetGlobal(const char* name) {
  // Static arrays, because the result is a writable char pointer that must stay valid after the
  // return; the caller must not free it.
  static char on[] = "ON", off[] = "OFF";
  if (!name) return nullptr;
  if (std::strcmp(name, "CURSORPOS") == 0) {
    POINT point;
    if (!GetCursorPos(&point)) return nullptr;
    char* buffer = zopwinGetBuffer(40);
    if (buffer)
      std::snprintf(buffer, 41, "%dx%d", static_cast<int>(point.x), static_cast<int>(point.y));
    return buffer;
  }
  // The high bit tells whether the key is down now; the other bits are ignored.
  if (std::strcmp(name, "SHIFTKEY") == 0) return (GetAsyncKeyState(VK_SHIFT) & 0x8000) ? on : off;
  if (std::strcmp(name, "CONTROLKEY") == 0)
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) ? on : off;
  return nullptr;
}

// ---- help ---------------------------------------------------------------------------------------

int ZopHelp(const char* url) {
  if (!url) return -3;
  INT_PTR result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(GetDesktopWindow(), "open", url, nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteA reports success by a value above 32; smaller values are error codes, of which a
  // missing file or path is told apart as -2.
  if (result > 32) return 1;
  if (result == SE_ERR_FNF || result == SE_ERR_PNF) return -2;
  return -3;
}
