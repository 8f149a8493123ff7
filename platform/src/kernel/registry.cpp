// The registry: an in-memory tree of keys (paths compared without regard to case) holding typed
// values, with the fonts folder seeded; opened keys are handles of the handle table.
#include <win32/kernel.h>

#include "handles.h"
#include "kernel/kernel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kernel {
namespace {

// Holds the registry as a map from full lower-case path to named values. The calls that take a
// subkey or a value name build the path with path_of and look it up in the map; an open handle
// stores only a path, never a pointer into the map. The handle table points at path strings owned
// by the open map, so a handle is released before its string is destroyed. Reading, writing,
// opening and creating seed the tree first, and a reset makes the next use seed it again.
constexpr const char* kShellFolders =
    "HKCU\\software\\microsoft\\windows\\currentversion\\explorer\\shell folders";

struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  std::string name;  // as given
};
struct Registry {
  std::map<std::string, std::map<std::string, Value>> keys;  // lower-case path -> lower-case name
  std::map<uint32_t, std::unique_ptr<std::string>> open;     // handle -> key path
  bool seeded = false;
};
Registry& reg() {
  static Registry r;
  return r;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The terminator is stored as part of the data, so "ab" takes 3 bytes and a query reports 3. The
// key must begin with a root name such as HKCU, since path_of builds its paths that way. An
// existing value of the same name is replaced.
void put_string(const std::string& key, const char* name, const std::string& value) {
  Value v;
  v.type = REG_SZ;
  v.name = name;
  v.data.assign(value.begin(), value.end());
  v.data.push_back(0);
  reg().keys[lower(key)][lower(name)] = std::move(v);
}

void seed() {
  Registry& r = reg();
  if (r.seeded) return;
  r.seeded = true;
  const char* env = std::getenv("ZK_FONTS_FOLDER");
#ifndef ZK_DEFAULT_FONTS_FOLDER
#define ZK_DEFAULT_FONTS_FOLDER "/usr/share/fonts/truetype/liberation"
#endif
  // An empty environment variable counts as unset and gives the default folder.
  put_string(kShellFolders, "Fonts", env && *env ? env : ZK_DEFAULT_FONTS_FOLDER);
}

// The full path of `sub` below `key`, or empty for an unknown key.
std::string path_of(HKEY key, LPCSTR sub) {
  std::string base;
  // The four predefined roots are fixed numbers, not entries of the handle table, so they are
  // recognised before any table lookup.
  uintptr_t raw = reinterpret_cast<uintptr_t>(key);
  switch (raw) {
    case 0x80000000: base = "HKCR"; break;
    case 0x80000001: base = "HKCU"; break;
    case 0x80000002: base = "HKLM"; break;
    case 0x80000003: base = "HKU"; break;
    default: {
      std::string* p = plat::handle_get<std::string>(key, plat::HandleKind::Key);
      // Empty can stand for failure because a valid path contains at least its root name.
      if (!p) return "";
      base = *p;
    }
  }
  std::string s = sub ? sub : "";
  while (!s.empty() && s.front() == '\\') s.erase(s.begin());
  while (!s.empty() && s.back() == '\\') s.pop_back();
  std::string full = base;
  if (!s.empty()) {
    full += '\\';
    full += s;
  }
  return lower(full);
}

bool key_exists(const std::string& path) {
  // The roots exist even when nothing is stored below them.
  if (path == "hkcr" || path == "hkcu" || path == "hklm" || path == "hku") return true;
  auto& k = reg().keys;
  auto it = k.lower_bound(path);
  return it != k.end() && (it->first == path || it->first.rfind(path + "\\", 0) == 0);
}

HKEY open_handle(const std::string& path) {
  auto p = std::make_unique<std::string>(path);
  // Moving the unique_ptr leaves the string where it is, so the address given to the handle table
  // stays good. Opening the same path twice gives two handles, each with its own copy.
  uint32_t h = plat::handle_alloc(plat::HandleKind::Key, p.get());
  reg().open[h] = std::move(p);
  return plat::handle_cast<HKEY>(h);
}

}  // namespace

void set_registry_string(const char* key, const char* name, const char* value) {
  // Seeding must come first: a later seed would overwrite a Fonts value set here.
  seed();
  put_string(key, name, value ? value : "");
}

void reset_registry() {
  // Handles go before the Registry is replaced, because the table still points at strings that the
  // replacement destroys.
  for (auto& [h, p] : reg().open) plat::handle_free(h, plat::HandleKind::Key);
  reg() = Registry{};
}

}  // namespace kernel

LONG RegOpenKeyExA(HKEY key, LPCSTR subkey, DWORD /*options*/, REGSAM /*sam*/, PHKEY out) {
  kernel::seed();
  if (!out) return ERROR_INVALID_PARAMETER;
  *out = nullptr;
  std::string path = kernel::path_of(key, subkey);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  if (!kernel::key_exists(path)) return ERROR_FILE_NOT_FOUND;
  *out = kernel::open_handle(path);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subkey, DWORD /*reserved*/, LPSTR /*cls*/, DWORD /*options*/,
                     REGSAM /*sam*/, LPSECURITY_ATTRIBUTES /*sa*/, PHKEY out, LPDWORD disposition) {
  kernel::seed();
  if (!out) return ERROR_INVALID_PARAMETER;
  std::string path = kernel::path_of(key, subkey);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  bool existed = kernel::key_exists(path);
  // Indexing inserts an empty value map, which is enough for a key without values to be found
  // later.
  if (!existed) kernel::reg().keys[path];
  if (disposition) *disposition = existed ? 2 : 1;  // REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY
  *out = kernel::open_handle(path);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD /*reserved*/, LPDWORD type, LPBYTE data, LPDWORD size) {
  kernel::seed();
  std::string path = kernel::path_of(key, nullptr);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  // Uses find rather than indexing so that a query adds no key; a root with no values of its own
  // ends as not found.
  auto k = kernel::reg().keys.find(path);
  if (k == kernel::reg().keys.end()) return ERROR_FILE_NOT_FOUND;
  // A null name selects the key's unnamed value, stored under the empty string.
  auto v = k->second.find(kernel::lower(name ? name : ""));
  if (v == k->second.end()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->second.type;
  DWORD need = static_cast<DWORD>(v->second.data.size());
  if (!data) {
    if (size) *size = need;
    return ERROR_SUCCESS;
  }
  if (!size) return ERROR_INVALID_PARAMETER;
  // With 3 bytes stored and a 2-byte buffer, nothing is copied, size becomes 3 and the caller can
  // retry. The type has already been reported by then.
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, v->second.data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD size) {
  kernel::seed();
  std::string path = kernel::path_of(key, nullptr);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  kernel::Value v;
  v.type = type;
  v.name = name ? name : "";
  // Bytes are kept exactly as given; unlike put_string, no terminator is added to a string.
  if (data) v.data.assign(data, data + size);
  // The lookup name is lower-cased while the value keeps the caller's spelling. Indexing also
  // creates the key's entry if it had none.
  kernel::reg().keys[path][kernel::lower(v.name)] = std::move(v);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  uintptr_t raw = reinterpret_cast<uintptr_t>(key);
  // Predefined roots own no table entry, so closing one succeeds and changes nothing.
  if (raw >= 0x80000000 && raw <= 0x80000003) return ERROR_SUCCESS;
  if (!plat::handle_get<std::string>(key, plat::HandleKind::Key)) return ERROR_INVALID_HANDLE;
  uint32_t v = plat::handle_value(key);
  plat::handle_free(v, plat::HandleKind::Key);
  kernel::reg().open.erase(v);
  return ERROR_SUCCESS;
}
