// Item id lists of the folder browser and the task allocator they live in. An item id list we
// hand out holds one item, a file-system path, ended by an empty item.
#include <win32/shell.h>

#include "shell/pidl.h"

#include <cstdlib>
#include <cstring>

namespace shell {
namespace {
constexpr char kMagic[4] = {'Z', 'K', 'p', 0};
}

LPITEMIDLIST make_pidl(const std::string& path) {
  size_t cb = 2 + sizeof kMagic + path.size() + 1;
  if (cb > 0xFFFF) return nullptr;
  auto* p = static_cast<BYTE*>(CoTaskMemAlloc(cb + 2));
  if (!p) return nullptr;
  WORD w = static_cast<WORD>(cb);
  std::memcpy(p, &w, 2);
  std::memcpy(p + 2, kMagic, sizeof kMagic);
  std::memcpy(p + 2 + sizeof kMagic, path.c_str(), path.size() + 1);
  std::memset(p + cb, 0, 2);
  return reinterpret_cast<LPITEMIDLIST>(p);
}

bool pidl_path(LPCITEMIDLIST pidl, std::string* path) {
  if (!pidl) return false;
  const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
  WORD cb;
  std::memcpy(&cb, p, 2);
  if (cb < 2 + sizeof kMagic + 1 || std::memcmp(p + 2, kMagic, sizeof kMagic) != 0) return false;
  const char* s = reinterpret_cast<const char*>(p + 2 + sizeof kMagic);
  *path = std::string(s, strnlen(s, cb - 2 - sizeof kMagic));
  return true;
}

}  // namespace shell

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR path) {
  if (!path) return FALSE;
  path[0] = 0;
  std::string p;
  if (!shell::pidl_path(pidl, &p) || p.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, p.c_str(), p.size() + 1);
  return TRUE;
}

LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(LPVOID mem) { std::free(mem); }
