// The CLIPBOARD selection of the X display, owned from a window of the layer's own (on its own
// X connection) and served with every target X clients ask for: TARGETS, TIMESTAMP,
// UTF8_STRING, STRING (Latin-1), TEXT, text/plain and text/plain;charset=utf-8.
#pragma once

#include <string>

namespace display {

// Takes the selection with `text` (Windows-1252); false when there is no X connection or the
// server would not give it.
bool x_clipboard_own(const std::string& text);
// While the selection is still ours: true, with its text.
bool x_clipboard_owned(std::string* text);
// The connection to watch while waiting (-1 when nothing is owned), and the answer to what
// came in on it: requests served, a loss of the selection taken.
int x_clipboard_fd();
void x_clipboard_serve();

// The selection's text as a target carries it: STRING in Latin-1 (what Latin-1 lacks as '?'),
// the others in UTF-8.
std::string latin1_of_cp1252(const std::string& text);

}  // namespace display
