// Dynamic libraries: LoadLibrary/GetProcAddress/FreeLibrary over dlopen, the program's own module
// handle, and the built-in "comctl32.dll" whose DllGetVersion reports the configured version.
#include "kernel/kernel.h"

#include <win32/shell.h>

#include "handles.h"

#include <dlfcn.h>
#include <strings.h>

#include <memory>
#include <string>
#include <unordered_map>

namespace kernel {
namespace {

// Keeps one table of module records behind handles: libraries opened with dlopen, plus the program
// and comctl32, which are created on demand with no library behind them. LoadLibraryA raises the
// count of a live record or adds a new one, GetProcAddress resolves through the record, and
// FreeLibrary removes it when the count reaches zero. Texts of failed loads and lookups go to
// set_loader_error, where FormatMessageA finds them for the matching error codes.
struct Module {
  std::string name;
  void* dl = nullptr;  // null for the program and the built-in modules
  bool builtin = false;
  int refs = 0;
};

struct Modules {
  std::unordered_map<uint32_t, std::unique_ptr<Module>> by_handle;
  HMODULE program = nullptr;
  HMODULE comctl = nullptr;
};
Modules& modules() {
  static Modules m;
  return m;
}

HRESULT CALLBACK comctl_dll_get_version(DLLVERSIONINFO* info) {
  if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return E_INVALIDARG;
  info->dwMajorVersion = config().comctl_major;
  info->dwMinorVersion = config().comctl_minor;
  info->dwBuildNumber = 0;
  info->dwPlatformID = DLLVER_PLATFORM_WINDOWS;
  return S_OK;
}

// The handle table holds only the raw pointer while by_handle owns the record, so the two entries
// have to be removed together.
HMODULE add_module(std::unique_ptr<Module> m) {
  Module* raw = m.get();
  uint32_t h = plat::handle_alloc(plat::HandleKind::Module, raw);
  modules().by_handle[h] = std::move(m);
  return plat::handle_cast<HMODULE>(h);
}

Module* module_of(HMODULE h) { return plat::handle_get<Module>(h, plat::HandleKind::Module); }

bool is_comctl_name(LPCSTR name) {
  return strcasecmp(name, "comctl32.dll") == 0 || strcasecmp(name, "comctl32") == 0;
}

}  // namespace
}  // namespace kernel

using kernel::Module;

HMODULE GetModuleHandleA(LPCSTR name) {
  auto& m = kernel::modules();
  if (!name) {
    if (!m.program) {
      auto mod = std::make_unique<Module>();
      mod->name = "program";
      mod->builtin = true;
      mod->refs = 1;
      m.program = kernel::add_module(std::move(mod));
    }
    return m.program;
  }
  // Finding a module here leaves its count alone, so the caller gets no reference to give back
  // with FreeLibrary.
  for (auto& [h, mod] : m.by_handle)
    if (mod->refs > 0 && strcasecmp(mod->name.c_str(), name) == 0)
      return plat::handle_cast<HMODULE>(h);
  // The record is named "comctl32.dll", so the loop above misses the short form "comctl32"; this
  // test catches it.
  if (kernel::is_comctl_name(name) && m.comctl && kernel::module_of(m.comctl)->refs > 0)
    return m.comctl;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& m = kernel::modules();
  if (kernel::is_comctl_name(name)) {
    if (!m.comctl || !kernel::module_of(m.comctl)) {
      auto mod = std::make_unique<Module>();
      mod->name = "comctl32.dll";
      mod->builtin = true;
      m.comctl = kernel::add_module(std::move(mod));
    }
    // A fresh record starts at zero references, so this one increment serves both the first load
    // and repeated ones.
    kernel::module_of(m.comctl)->refs++;
    return m.comctl;
  }
  // This match is case-sensitive, unlike the one in GetModuleHandleA: names differing only in case
  // go to dlopen separately.
  for (auto& [h, mod] : m.by_handle)
    if (!mod->builtin && mod->refs > 0 && mod->name == name) {
      mod->refs++;
      return plat::handle_cast<HMODULE>(h);
    }
  // Reading dlerror clears any older message, so the text fetched after a failure belongs to this
  // dlopen.
  dlerror();
  void* dl = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    const char* err = dlerror();
    kernel::set_loader_error(err ? err : "cannot load library");
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto mod = std::make_unique<Module>();
  mod->name = name;
  mod->dl = dl;
  mod->refs = 1;
  return kernel::add_module(std::move(mod));
}

BOOL FreeLibrary(HMODULE h) {
  Module* mod = kernel::module_of(h);
  if (!mod || mod->refs <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The program's count never drops, so its handle stays valid however often it is freed.
  if (h == kernel::modules().program) return TRUE;
  if (--mod->refs == 0) {
    if (mod->dl) dlclose(mod->dl);
    // The handle value is taken and released while the record still exists; the erase comes last
    // because it destroys the Module that mod points to. Clearing comctl lets the next
    // LoadLibraryA build a new record.
    uint32_t v = plat::handle_value(h);
    plat::handle_free(v, plat::HandleKind::Module);
    if (h == kernel::modules().comctl) kernel::modules().comctl = nullptr;
    kernel::modules().by_handle.erase(v);
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE h, LPCSTR name) {
  Module* mod = kernel::module_of(h);
  if (!mod || mod->refs <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // An ordinal is a small integer in place of a pointer, so it must be turned away before the name
  // is read as a string.
  if (!name || IS_INTRESOURCE(name)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (h == kernel::modules().comctl && std::string(name) == "DllGetVersion")
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&kernel::comctl_dll_get_version));
  if (mod->dl) {
    dlerror();
    void* sym = dlsym(mod->dl, name);
    if (sym) return reinterpret_cast<FARPROC>(sym);
    const char* err = dlerror();
    kernel::set_loader_error(err ? err : "symbol not found");
  } else {
    kernel::set_loader_error("symbol not found");
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

DWORD GetModuleFileNameA(HMODULE h, LPSTR buf, DWORD size) {
  Module* mod = h ? kernel::module_of(h) : nullptr;
  std::string name = mod ? mod->name : "zopkuv5";
  if (!buf || size == 0) return 0;
  DWORD n = static_cast<DWORD>(name.size());
  // A name that does not fit with its terminator is cut: "program" with size 4 leaves "pro" and a
  // zero, and returns 4. On success the result leaves out the terminator, 7 for the same name.
  if (n >= size) {
    name.copy(buf, size - 1);
    buf[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  name.copy(buf, n);
  buf[n] = 0;
  return n;
}
