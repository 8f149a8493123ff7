// The ANSI code page the layer shows and takes text in: UTF-8 (65001) or Windows-1252. Strings
// stay bytes everywhere; only drawing, measuring, caret steps and what arrives from the desktop
// (typed characters, pasted text) read them through the code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace codepage {

constexpr unsigned kUtf8 = 65001;
constexpr unsigned kAnsi1252 = 1252;

// The current code page: ZOP_CODEPAGE ("1252", "utf8", "utf-8" or "65001") when set, else
// UTF-8 when the locale (LC_ALL, LC_CTYPE, LANG, the first one set) names UTF-8, else 1252.
unsigned acp();
void set_acp(unsigned cp);  // tests
void reset();               // back to what the environment says

// Length of the well-formed UTF-8 sequence at s[i] (1 for ASCII), 0 when there is none.
size_t utf8_sequence(std::string_view s, size_t i);
bool valid_utf8(std::string_view s);
void append_utf8(std::string& out, uint32_t cp);

// Whether `s` is shown as UTF-8: the code page is UTF-8 and the text is valid UTF-8. Any other
// text is shown byte by byte as Windows-1252.
bool shows_utf8(std::string_view s);

// Byte length of the character at s[i], and the start of the one before s[i], in a text shown
// as UTF-8 (`utf8`) or byte by byte.
size_t char_size(std::string_view s, size_t i, bool utf8);
size_t char_before(std::string_view s, size_t i, bool utf8);

// While one lives, every text is shown as UTF-8 (or byte by byte) whatever its own bytes are:
// a control measuring pieces of its text shows each piece as it shows the whole.
class ShownAs {
 public:
  explicit ShownAs(bool utf8);
  ~ShownAs();
  ShownAs(const ShownAs&) = delete;
  ShownAs& operator=(const ShownAs&) = delete;

 private:
  int saved_;
};

// Puts together the bytes of one character arriving in WM_CHAR messages one byte at a time
// (under UTF-8 a character of several bytes comes as several messages).
class CharAssembler {
 public:
  // True when `b` completes a character, which is then in `out`; a byte that cannot belong to
  // a sequence is a character of its own.
  bool feed(uint8_t b, std::string* out);

 private:
  std::string pending_;
};

// Walks the characters of a text as it is shown: code point, byte offset and byte length.
class Chars {
 public:
  Chars(std::string_view s, bool utf8) : s_(s), utf8_(utf8) {}
  explicit Chars(std::string_view s) : Chars(s, shows_utf8(s)) {}
  bool next(uint32_t* cp, size_t* offset, size_t* len);

 private:
  std::string_view s_;
  bool utf8_;
  size_t i_ = 0;
};

// Windows-1252 bytes as UTF-8 ('?' where the code page has no character), and back ('?' for
// what has no Windows-1252 form and for malformed bytes).
std::string utf8_of_1252(std::string_view s);
std::string cp1252_of_utf8(std::string_view s);

// A text of the layer as UTF-8 for the desktop (titles, the clipboard).
std::string to_utf8(std::string_view s);
// Desktop UTF-8 as the layer's bytes: kept under UTF-8; under 1252 characters without a
// Windows-1252 form become '?', and so do malformed bytes.
std::string from_utf8(std::string_view s);

}  // namespace codepage
