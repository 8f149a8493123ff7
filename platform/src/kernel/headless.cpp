// Notices for a program run with no display: console text conversion and the notice writer.
#include <win32/headless.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "gdi/font.h"
#include "display/display.h"
#include "kernel/clock.h"
#include "kernel/codepage.h"

// Decides whether a display is present and writes messages to stderr, converted to UTF-8 and
// prefixed with the program's name. A virtual clock makes both PlatNoDisplay and PlatScreenNotice
// stand down; PlatNotice itself writes regardless.
bool PlatNoDisplay() { return !kernel::clock_is_virtual() && !display::on_screen(); }

std::string PlatConsoleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool utf8 = codepage::valid_utf8(text);
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t ch = static_cast<uint8_t>(text[i]);
    // Drops the CR of a CR LF pair only; a lone CR stays.
    if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    // The choice is made for the whole text: one malformed sequence makes every high byte read as
    // Windows-1252.
    if (utf8 || ch < 0x80)
      out += static_cast<char>(ch);
    else
      codepage::append_utf8(out, gdi::cp1252(ch));
  }
  return out;
}

void PlatNotice(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Buffered standard output goes first so the notice appears after it.
  std::fflush(stdout);
  const char* program = program_invocation_name && *program_invocation_name ? program_invocation_name : "zopkuv5";
  std::fprintf(stderr, "%s: ", program);
  try {
    std::string converted = PlatConsoleText(text);
    std::fwrite(converted.data(), 1, converted.size(), stderr);
  } catch (...) {
    std::fwrite(text.data(), 1, text.size(), stderr);  // no memory to convert: the bytes as they are
  }
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void PlatScreenNotice(std::string_view text) {
  if (kernel::clock_is_virtual() || !display::on_screen()) return;
  struct stat st;
  // Only a terminal or a regular file gets the notice; a pipe, a null device or a closed stderr
  // does not.
  if (!isatty(STDERR_FILENO) && !(fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode))) return;
  PlatNotice(text);
}
