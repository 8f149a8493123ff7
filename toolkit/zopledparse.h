// Internals of the LED loader shared by its lexer, keyword table and parser.
#ifndef ZOPLEDPARSE_H
#define ZOPLEDPARSE_H

#include <cstdio>
#include <string>

#include "zop.h"

// Token kinds.
enum {
  LED_END = -1,
  LED_OPEN = 1,
  LED_CLOSE = 2,
  LED_BLOCK = 3,
  LED_STRING = 4,
  LED_IDENT = 5,
  LED_NUMBER = 6,
  LED_EQUALS = 7,
  LED_COMMA = 8,
  LED_KEYWORD = 9,
  LED_BLOCK_END = 10,
  // A control character c is the token LED_CONTROL + c, kept apart from the kinds above.
  LED_CONTROL = 1000,
};

// The class named by a keyword (see zopLedKeyword), with its user class for "control".
const char* zopLedClassOf(const char* word, Zclass** cls);
// Frees the texts given to user-class constructors (at the toolkit's close).
void zopLedReleaseTexts();

struct LedLexError {
  const char* detail;
};

class LedLexer {
 public:
  static constexpr size_t kTextMax = 40959;

  explicit LedLexer(FILE* file) : file_(file) {}
  // Reads the next token; throws LedLexError on a block that the file ends inside.
  void next();
  int kind() const { return kind_; }
  const std::string& text() const { return text_; }
  int line() const { return line_; }
  const char* className() const { return className_; }
  Zclass* userClass() const { return userClass_; }
  static const char* kindName(int kind);

 private:
  int get();
  void unget(int c) { pushed_ = c; }
  void keep(int c) {
    if (text_.size() < kTextMax) text_.push_back(static_cast<char>(c));
  }

  FILE* file_;
  int line_ = 1;
  int pushed_ = kNone;
  int kind_ = LED_END;
  std::string text_;
  const char* className_ = nullptr;
  Zclass* userClass_ = nullptr;
  static constexpr int kNone = -2;
};

#endif
