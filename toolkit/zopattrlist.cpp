// The attribute-list parser: name=value pairs separated by commas.
#include <cstring>
#include <string>

#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"

namespace {

// Splits an attribute list into words, equals signs and commas, and applies each pair when its
// comma or the end of the text is reached. Reader walks the caller's text without copying it;
// ZopSetAttributes collects a name and a value in three flags and two strings, stores the value in
// the element's table and then notifies its class or driver.
enum class Token { End, Comma, Equals, Word };
constexpr size_t kWordMax = 255;

struct Reader {
  const char* p;
  std::string word;

  static bool isBlankOrSkipped(unsigned char c) { return (c >= 1 && c <= 32) || c >= 128; }
  static bool endsPlainWord(char c) {
    return c == '\0' || c == '=' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
           c == '\f' || c == '\v';
  }
  void keep(char c) {
    // Characters beyond 255 are consumed but dropped, so an overlong word is cut and parsing still
    // resumes at the right place.
    if (word.size() < kWordMax) word.push_back(c);
  }

  Token next() {
    while (isBlankOrSkipped(static_cast<unsigned char>(*p))) p++;
    if (*p == '\0') return Token::End;
    if (*p == ',') {
      p++;
      return Token::Comma;
    }
    if (*p == '=') {
      p++;
      return Token::Equals;
    }
    word.clear();
    // Quotes let a value contain commas, equals signs and blanks, and make an empty value
    // possible. There is no escape character, and a missing closing quote takes the rest of the
    // text.
    if (*p == '"') {
      p++;
      while (*p && *p != '"') keep(*p++);
      if (*p == '"') p++;
    } else {
      while (!endsPlainWord(*p)) keep(*p++);
    }
    return Token::Word;
  }
};

}  // namespace

Zhandle* ZopSetAttributes(Zhandle* element, const char* list) {
  if (!element || !list) return element;
  Reader reader{list, {}};
  std::string name, value;
  bool haveName = false, haveValue = false, expectValue = false;
  for (;;) {
    Token t = reader.next();
    if (t == Token::Word) {
      if (expectValue) {
        value = reader.word;
        haveValue = true;
      } else {
        name = reader.word;
        haveName = true;
      }
    } else if (t == Token::Equals) {
      expectValue = true;
    } else {
      // In A=1,B="x,y",C the first two pairs are stored and announced, while C only reaches the
      // class with a null value and leaves the table alone. A value without a name is ignored.
      if (haveName) {
        const char* stored = nullptr;
        if (haveValue) {
          zopAttribStore(element, name.c_str(), value.c_str());
          // The local value is overwritten by the next pair, so the class is handed the text held
          // by the table whenever there is one.
          stored = zopAttribGetLocal(element, name.c_str());
          if (!stored) stored = value.c_str();
        }
        zopMethodSetAttr(element, name.c_str(), stored);
      }
      haveName = haveValue = expectValue = false;
      // Tested after the pair is applied, so the last one needs no trailing comma.
      if (t == Token::End) break;
    }
  }
  return element;
}
