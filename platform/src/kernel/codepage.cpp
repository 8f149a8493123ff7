// The ANSI code page setting and the UTF-8 / Windows-1252 conversions the layer shares.
#include "codepage.h"

#include <cstdlib>

#include <win32/kernel.h>
#include <win32/testing.h>

#include "gdi/font.h"
#include "reset.h"

namespace codepage {
namespace {

// Picks the code page from the environment on first use and converts text between UTF-8 and
// Windows-1252 under it. utf8_sequence is the one judge of well-formed UTF-8: validation, the
// character walkers, the assembler and the conversion to 1252 all rest on it. Display choices go
// through shows_utf8, where a live ShownAs overrides both the code page and the text's own bytes.
bool names_utf8(const char* s) {
  if (!s) return false;
  std::string v;
  for (; *s; ++s)
    if (*s != '-' && *s != '_') v += static_cast<char>(*s >= 'A' && *s <= 'Z' ? *s - 'A' + 'a' : *s);
  return v.find("utf8") != std::string::npos;
}

unsigned from_environment() {
  // An empty variable counts as unset, but a value that is not recognised still settles on 1252
  // without looking at the locale.
  if (const char* v = std::getenv("ZOP_CODEPAGE"); v && *v) {
    if (names_utf8(v) || std::string(v) == "65001") return kUtf8;
    return kAnsi1252;
  }
  // The first non-empty variable decides even if it does not name UTF-8: LC_ALL=C with
  // LANG=en_US.UTF-8 gives 1252.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* v = std::getenv(name); v && *v) return names_utf8(v) ? kUtf8 : kAnsi1252;
  return kAnsi1252;
}

int g_forced = -1;  // ShownAs: -1 none, 0 byte by byte, 1 UTF-8

// Returns a reference because set_acp and reset assign through it.
unsigned& current() {
  static unsigned cp = from_environment();
  return cp;
}

}  // namespace

// The comma expression gives the constant a value, so the registration runs as part of its
// initialisation.
[[maybe_unused]] const bool kResetHooked = (plat::register_reset(plat::kResetKernel, &reset), true);

unsigned acp() { return current(); }
void set_acp(unsigned cp) { current() = cp == kUtf8 ? kUtf8 : kAnsi1252; }
void reset() { current() = from_environment(); }

size_t utf8_sequence(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = byte(i);
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and leads from 0xF5 up would pass
  // U+10FFFF, so they give 0 as bare continuation bytes do.
  const size_t n = lead >= 0xF0 && lead <= 0xF4   ? 4
                   : lead >= 0xE0 && lead < 0xF0 ? 3
                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                                 : 0;
  // A sequence cut off by the end of the text counts as malformed; this test also keeps the reads
  // below in bounds.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  if (n == 3 && lead == 0xE0 && byte(i + 1) < 0xA0) return 0;   // overlong
  if (n == 3 && lead == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogate
  if (n == 4 && lead == 0xF0 && byte(i + 1) < 0x90) return 0;   // overlong
  if (n == 4 && lead == 0xF4 && byte(i + 1) >= 0x90) return 0;  // beyond U+10FFFF
  return n;
}

bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8_sequence(s, i);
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
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool shows_utf8(std::string_view s) {
  if (g_forced >= 0) return g_forced == 1;
  return acp() == kUtf8 && valid_utf8(s);
}

// Each guard saves the setting it found, so nested guards must end in reverse order, as scoped
// objects do.
ShownAs::ShownAs(bool utf8) : saved_(g_forced) { g_forced = utf8 ? 1 : 0; }
ShownAs::~ShownAs() { g_forced = saved_; }

bool CharAssembler::feed(uint8_t b, std::string* out) {
  if (acp() != kUtf8 || b < 0x80) {
    pending_.clear();
    out->assign(1, static_cast<char>(b));
    return true;
  }
  // Nothing comes out until the last byte: E2 and 82 return false, then AC returns true with all
  // three bytes in out.
  if ((b & 0xC0) == 0x80 && !pending_.empty()) {
    pending_ += static_cast<char>(b);
    const uint8_t lead = static_cast<uint8_t>(pending_[0]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (pending_.size() < need) return false;
    const bool ok = utf8_sequence(pending_, 0) == need;
    *out = ok ? pending_ : std::string(1, static_cast<char>(b));
    pending_.clear();
    return true;
  }
  if (b >= 0xC2 && b <= 0xF4) {
    pending_.assign(1, static_cast<char>(b));
    return false;
  }
  pending_.clear();
  out->assign(1, static_cast<char>(b));
  return true;
}

size_t char_size(std::string_view s, size_t i, bool utf8) {
  if (i >= s.size()) return 0;
  const size_t n = utf8 ? utf8_sequence(s, i) : 1;
  // A malformed byte counts as one character, so a caller stepping by this size moves forward
  // until the end.
  return n ? n : 1;
}

size_t char_before(std::string_view s, size_t i, bool utf8) {
  if (i == 0) return 0;
  if (i > s.size()) i = s.size();
  size_t at = i - 1;
  // Steps back over continuation bytes to a lead, at most four bytes in all: from offset 3 in E2
  // 82 AC it reaches 0.
  if (utf8)
    while (at > 0 && i - at < 4 && (static_cast<uint8_t>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}

bool Chars::next(uint32_t* cp, size_t* offset, size_t* len) {
  if (i_ >= s_.size()) return false;
  const auto b = static_cast<uint8_t>(s_[i_]);
  size_t n = utf8_ ? utf8_sequence(s_, i_) : 1;
  if (n == 0) n = 1;  // a stray byte in text taken as UTF-8: shown as in 1252
  uint32_t c = b;
  if (n == 1) {
    c = gdi::cp1252(b);
  } else {
    // The shift leaves just the lead's payload bits. For E2 82 AC the mask is 0x0F, giving 2, then
    // 0x82, then 0x20AC.
    c = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(s_[i_ + k]) & 0x3F);
  }
  *cp = c;
  *offset = i_;
  *len = n;
  i_ += n;
  return true;
}

std::string utf8_of_1252(std::string_view s) {
  std::string out;
  for (unsigned char b : s) {
    const uint32_t c = gdi::cp1252(b);
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in the code page
    append_utf8(out, b >= 0x80 && b < 0xA0 && c == b ? '?' : c);
  }
  return out;
}

std::string cp1252_of_utf8(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = utf8_sequence(s, i);
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    uint32_t cp = 0;
    size_t at = 0, len = 0;
    Chars(s.substr(i, n), true).next(&cp, &at, &len);
    i += n;
    // These code points have the same value in Windows-1252; 0x80 to 0x9F is left out because the
    // code page puts other characters there.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += static_cast<char>(cp);
      continue;
    }
    char mapped = '?';
    // Searches the 32 bytes backwards through the table, so U+20AC finds 0x80. The second test
    // rejects bytes that map to themselves for want of a character, so U+0081 stays '?'.
    for (int b = 0x80; b < 0xA0; ++b)
      if (gdi::cp1252(static_cast<uint8_t>(b)) == cp && cp != static_cast<uint32_t>(b)) mapped = static_cast<char>(b);
    out += mapped;
  }
  return out;
}

std::string to_utf8(std::string_view s) { return shows_utf8(s) ? std::string(s) : utf8_of_1252(s); }

std::string from_utf8(std::string_view s) { return acp() == kUtf8 ? std::string(s) : cp1252_of_utf8(s); }

}  // namespace codepage

UINT GetACP(void) { return codepage::acp(); }
void plat_test_set_codepage(UINT cp) { codepage::set_acp(cp); }
