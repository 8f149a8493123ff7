// The report of a dialog that nobody can answer (a loop waiting with no display): the text it
// shows (labels, read-only fields) as the first lines, so that an error dialog reads as the
// error, then its title with the rest of its texts (buttons, filled-in fields).
#include <win32/headless.h>

#include <strings.h>

#include <string>

#include "zophandle.h"
#include "win/zopwin.h"

namespace {

std::string windowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), length + 1)));
  return text;
}

void addTo(std::string& list, const std::string& text, const char* separator) {
  if (text.empty()) return;
  if (!list.empty()) list += separator;
  list += text;
}

// The visible descendants of a window in order: what they show, and what they offer.
void collect(HWND parent, std::string& shown, std::string& offered) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    char name[32] = {0};
    GetClassNameA(child, name, sizeof name);
    std::string text = windowText(child);
    bool readOnly = (GetWindowLongA(child, GWL_STYLE) & ES_READONLY) != 0;
    if (strcasecmp(name, "Static") == 0 || (strcasecmp(name, "Edit") == 0 && readOnly))
      addTo(shown, text, "\n");
    else if (strcasecmp(name, "Button") == 0 || strcasecmp(name, "Edit") == 0)
      addTo(offered, text, " | ");
    collect(child, shown, offered);
  }
}

}  // namespace

void zopwinReportUnanswered(Zhandle* dialog, int depth) {
  HWND window = dialog ? static_cast<HWND>(dialog->nativeHandle) : nullptr;
  if (!window || !IsWindow(window)) return;
  try {
    std::string shown, offered;
    collect(window, shown, offered);
    if (!shown.empty()) PlatNotice(shown);
    std::string line = "no display for dialog \"" + windowText(window) + "\"";
    if (!offered.empty()) line += " [" + offered + "]";
    line += ": closed unanswered (loop depth " + std::to_string(depth) + ")";
    PlatNotice(line);
  } catch (...) {
    // Out of memory while reporting: the loop still ends as if the dialog had been closed.
    PlatNotice("no display for a dialog: closed unanswered");
  }
}
