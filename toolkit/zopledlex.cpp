// The LED lexer: characters with backslash escapes, comments, strings, attribute blocks, words
// and class keywords.
#include "zopledparse.h"

#include "zophandle.h"

// Turns the characters of an LED file into tokens. get supplies them, decoding backslash escapes
// and counting lines, and hands back a pushed character first, without decoding or counting it
// again. next skips blanks and comments, then sets the kind and, where there is one, the text or
// class that the parser reads before asking for the next token.
int LedLexer::get() {
  if (pushed_ != kNone) {
    int c = pushed_;
    pushed_ = kNone;
    return c;
  }
  int c = std::fgetc(file_);
  if (c == '\n') line_++;
  if (c != '\\') return c;
  c = std::fgetc(file_);
  if (c == 'n') return '\n';
  return c;
}

const char* LedLexer::kindName(int kind) {
  switch (kind) {
    case LED_END: return "end of file";
    case LED_OPEN: return "(";
    case LED_CLOSE: return ")";
    case LED_BLOCK: return "[";
    case LED_STRING: return "string";
    case LED_IDENT: return "identifier";
    case LED_NUMBER: return "number";
    case LED_EQUALS: return "=";
    case LED_COMMA: return ",";
    case LED_KEYWORD: return "function name";
    case LED_BLOCK_END: return "]";
    default: return "";
  }
}

namespace {
bool isSpace(int c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }
bool endsWord(int c) {
  return c == EOF || c == '=' || c == '[' || c == ']' || c == '(' || c == ')' || c == ',' ||
         isSpace(c);
}
}  // namespace

void LedLexer::next() {
  int c = get();
  for (;;) {
    if (isSpace(c)) {
      c = get();
    } else if (c == '#' || c == '%') {
      // Stops on the line end, which the outer loop then skips as a blank.
      do c = get();
      while (c != EOF && c != '\n' && c != '\r');
    } else {
      break;
    }
  }
  if (c == EOF || c == 26) {
    kind_ = LED_END;
    return;
  }
  switch (c) {
    case '"':
    case '\'': {
      int quote = c;
      text_.clear();
      while ((c = get()) != EOF && c != quote) keep(c);
      kind_ = LED_STRING;
      return;
    }
    case '(': kind_ = LED_OPEN; return;
    case ')': kind_ = LED_CLOSE; return;
    case ',': kind_ = LED_COMMA; return;
    case '=': kind_ = LED_EQUALS; return;
    case ']': kind_ = LED_BLOCK_END; return;
    case '[': {
      text_.clear();
      // A closing bracket between double quotes does not end the block, so [TITLE="a]b"] is one
      // token. The quotes stay in the text.
      bool quoted = false;
      while ((c = get()) != EOF && (quoted || c != ']')) {
        if (c == '"') quoted = !quoted;
        keep(c);
      }
      if (c == EOF) throw LedLexError{"missing ']'"};
      kind_ = LED_BLOCK;
      return;
    }
    default: break;
  }
  if (c <= 32) {
    // Other control characters become kinds of their own, for which kindName gives an empty text.
    kind_ = LED_CONTROL + c;
    return;
  }
  text_.clear();
  while (!endsWord(c)) {
    keep(c);
    c = get();
  }
  // The character that ended the word may be a token itself, as the bracket in fill( is, so it
  // goes back for the next call.
  if (c != EOF) unget(c);
  className_ = zopLedClassOf(text_.c_str(), &userClass_);
  kind_ = className_ == zopClassName.unknown ? LED_IDENT : LED_KEYWORD;
}
