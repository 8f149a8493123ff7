// KERNEL32 internals shared with the test surface: configuration of the reported system, the
// loader's last message, and reset.
#pragma once

#include <win32/kernel.h>

#include <optional>
#include <string>

namespace kernel {

struct SystemConfig {
  DWORD comctl_major = 5, comctl_minor = 82;
  DWORD os_major = 5, os_minor = 1, os_build = 2600, os_platform = VER_PLATFORM_WIN32_NT;
  std::string csd = "Service Pack 2";
  // Set by tests; unset, the names are the host's.
  std::optional<std::string> computer, user;
  bool ole_fails = false;
};
SystemConfig& config();
// The text FormatMessage gives for the loader's last failure.
void set_loader_error(const char* text);
void reset();
// The registry (tests): a string value, and back to the seeded tree.
void set_registry_string(const char* key, const char* name, const char* value);
void reset_registry();

}  // namespace kernel
