// Item id lists the folder browser hands out: making one for a path and reading it back.
#pragma once

#include <win32/shell.h>

#include <string>

namespace shell {
LPITEMIDLIST make_pidl(const std::string& path);  // allocated with CoTaskMemAlloc
bool pidl_path(LPCITEMIDLIST pidl, std::string* path);
}  // namespace shell
