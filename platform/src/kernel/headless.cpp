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

namespace {

// Length of the UTF-8 sequence at s[i] (0: not a well-formed sequence).
size_t utf8_sequence(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t lead = byte(i);
  size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  if (n == 3 && lead == 0xE0 && byte(i + 1) < 0xA0) return 0;  // overlong
  if (n == 3 && lead == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogate
  if (n == 4 && lead == 0xF0 && byte(i + 1) < 0x90) return 0;  // overlong
  if (n == 4 && lead == 0xF4 && byte(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
  return n;
}

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (static_cast<uint8_t>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t n = utf8_sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool PlatNoDisplay() { return !kernel::clock_is_virtual() && !display::on_screen(); }

std::string PlatConsoleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool utf8 = valid_utf8(text);
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t ch = static_cast<uint8_t>(text[i]);
    if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (utf8 || ch < 0x80)
      out += static_cast<char>(ch);
    else
      append_utf8(out, gdi::cp1252(ch));
  }
  return out;
}

void PlatNotice(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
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
  if (!isatty(STDERR_FILENO) && !(fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode))) return;
  PlatNotice(text);
}
