// Opening documents and addresses with the desktop's opener (xdg-open).
#pragma once

#include <win32/types.h>

#include <string>

namespace shell {

// ShellExecute's result for a document that opened.
inline constexpr INT_PTR kOpened = 42;
// How long the opener's exit status is awaited before the call counts as done.
inline constexpr int kOpenerWaitMs = 1000;

// True for "scheme:..." (http:, mailto:, file: ...), which opens as an address, not a file.
bool is_address(const std::string& target);
// Runs xdg-open on `target` (a file that exists, or an address): kOpened, SE_ERR_FNF when the
// opener finds no such file, SE_ERR_NOASSOC when there is no opener or nothing can open it.
INT_PTR open_with_desktop(const std::string& target, bool file);

}  // namespace shell
