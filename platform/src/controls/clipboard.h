// The in-process clipboard's text, shared by the clipboard API and the EDIT control's
// WM_CUT/WM_COPY/WM_PASTE.
#pragma once

#include <string>

namespace controls {

bool clipboard_has_text();
std::string clipboard_text();
void clipboard_set_text(const std::string& text);

}  // namespace controls
