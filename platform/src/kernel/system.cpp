// KERNEL32 identity and system information: last error, module handle of the program, thread
// and process ids, computer and user names, the OS version, error texts, local and global
// memory, and the ole32 start-up calls.
#include "kernel/kernel.h"

#include "handles.h"
#include "reset.h"

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kernel {
namespace {
struct State {
  DWORD last_error = 0;
  std::string loader_error;
  SystemConfig config;
  int ole_count = 0;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

SystemConfig& config() { return state().config; }
void set_loader_error(const char* text) { state().loader_error = text ? text : ""; }
void reset() {
  DWORD err = state().last_error;
  state() = State{};
  state().last_error = err;
}

namespace {
// Copies `value` for GetComputerName/GetUserName: `count_nul` says whether the size reported on
// success counts the terminator (GetUserName) or not (GetComputerName).
BOOL copy_name(const std::string& value, LPSTR buf, LPDWORD size, bool count_nul) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD need = static_cast<DWORD>(value.size()) + 1;
  if (!buf || *size < need) {
    *size = need;
    SetLastError(count_nul ? ERROR_INSUFFICIENT_BUFFER : ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buf, value.c_str(), need);
  *size = count_nul ? need : need - 1;
  return TRUE;
}

// The host's name as a NetBIOS computer name: its first label, upper case, at most 15 characters.
std::string host_computer_name() {
  char host[256] = {0};
  if (gethostname(host, sizeof host - 1) != 0) return "";
  std::string name(host, std::strcspn(host, "."));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The login name of the process's effective user; empty when the user database has none.
std::string host_user_name() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<size_t>(hint) : 1024);
  passwd pw{};
  passwd* found = nullptr;
  int rc;
  while ((rc = getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  return rc == 0 && found && found->pw_name ? found->pw_name : "";
}

struct ErrorText {
  DWORD id;
  const char* text;
};
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class.\r\n"},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists.\r\n"},
};
}  // namespace

}  // namespace kernel

DWORD GetLastError(void) { return kernel::state().last_error; }
void SetLastError(DWORD err) { kernel::state().last_error = err; }

DWORD GetCurrentThreadId(void) { return 0x1000; }
DWORD GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

BOOL GetComputerNameA(LPSTR buf, LPDWORD size) {
  const auto& set = kernel::config().computer;
  return kernel::copy_name(set ? *set : kernel::host_computer_name(), buf, size, false);
}
BOOL GetUserNameA(LPSTR buf, LPDWORD size) {
  const auto& set = kernel::config().user;
  return kernel::copy_name(set ? *set : kernel::host_user_name(), buf, size, true);
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const kernel::SystemConfig& c = kernel::config();
  info->dwMajorVersion = c.os_major;
  info->dwMinorVersion = c.os_minor;
  info->dwBuildNumber = c.os_build;
  info->dwPlatformId = c.os_platform;
  std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "%s", c.csd.c_str());
  return TRUE;
}

DWORD GetVersion(void) {
  const kernel::SystemConfig& c = kernel::config();
  DWORD v = (c.os_major & 0xFF) | ((c.os_minor & 0xFF) << 8);
  if (c.os_platform == VER_PLATFORM_WIN32_NT)
    v |= (c.os_build & 0x7FFF) << 16;
  else
    v |= 0x80000000u;
  return v;
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD id, DWORD /*lang*/, LPSTR buf, DWORD size,
                     void* /*args*/) {
  std::string text;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    text = source ? static_cast<const char*>(source) : "";
  } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
    if ((id == ERROR_MOD_NOT_FOUND || id == ERROR_PROC_NOT_FOUND) &&
        !kernel::state().loader_error.empty()) {
      text = kernel::state().loader_error;
    } else {
      for (const auto& e : kernel::kErrorTexts)
        if (e.id == id) text = e.text;
    }
  }
  if (text.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);  // no text for this message id
    return 0;
  }
  DWORD n = static_cast<DWORD>(text.size());
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    if (!buf) return 0;
    char* mem = static_cast<char*>(LocalAlloc(LMEM_FIXED, n + 1));
    if (!mem) return 0;
    std::memcpy(mem, text.c_str(), n + 1);
    *reinterpret_cast<char**>(buf) = mem;
    return n;
  }
  if (!buf || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (n + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buf, text.c_str(), n + 1);
  return n;
}

// Local and global memory are plain heap blocks with their size in front; handles of both kinds
// are the block's address (GlobalLock returns it as it is).
namespace {
struct BlockHeader {
  SIZE_T size;
  SIZE_T pad;
};
void* block_alloc(UINT flags, SIZE_T size) {
  auto* h = static_cast<BlockHeader*>((flags & LMEM_ZEROINIT) ? std::calloc(1, sizeof(BlockHeader) + size)
                                                             : std::malloc(sizeof(BlockHeader) + size));
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  h->size = size;
  return h + 1;
}
void block_free(void* p) {
  if (p) std::free(static_cast<BlockHeader*>(p) - 1);
}
}  // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T size) { return block_alloc(flags, size); }
HLOCAL LocalFree(HLOCAL mem) {
  block_free(mem);
  return nullptr;
}
HGLOBAL GlobalAlloc(UINT flags, SIZE_T size) { return block_alloc(flags, size); }
LPVOID GlobalLock(HGLOBAL mem) { return mem; }
BOOL GlobalUnlock(HGLOBAL /*mem*/) { return FALSE; }
SIZE_T GlobalSize(HGLOBAL mem) { return mem ? (static_cast<BlockHeader*>(mem) - 1)->size : 0; }
HGLOBAL GlobalFree(HGLOBAL mem) {
  block_free(mem);
  return nullptr;
}

HRESULT OleInitialize(LPVOID /*reserved*/) {
  if (kernel::config().ole_fails) return E_FAIL;
  return kernel::state().ole_count++ == 0 ? S_OK : S_FALSE;
}
void OleUninitialize(void) {
  if (kernel::state().ole_count > 0) --kernel::state().ole_count;
}
HRESULT CoInitialize(LPVOID reserved) { return OleInitialize(reserved); }
void CoUninitialize(void) { OleUninitialize(); }

// number * numerator / denominator with a 64-bit intermediate, rounded half away from zero;
// -1 for a zero denominator or a result outside int.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t p = static_cast<int64_t>(number) * numerator;
  int64_t d = denominator;
  bool negative = (p < 0) != (d < 0);
  uint64_t ap = p < 0 ? static_cast<uint64_t>(-p) : static_cast<uint64_t>(p);
  uint64_t ad = d < 0 ? static_cast<uint64_t>(-d) : static_cast<uint64_t>(d);
  uint64_t q = (ap + ad / 2) / ad;
  if (q > static_cast<uint64_t>(INT32_MAX) + (negative ? 1 : 0)) return -1;
  return negative ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}
