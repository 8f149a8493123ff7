// lexer.cpp: scanning of tokens from the chunk stream, and the syntax errors of the compiler.
#include "lexer.h"

#include <cctype>
#include <cstdarg>
#include <cstring>

#include "kdo.h"
#include "kmem.h"
#include "kmeta.h"
#include "kparse.h"
#include "kstate.h"
#include "kstring.h"

namespace {

// Texts of the token kinds from 257 on; also the reserved words (the first 21).
constexpr const char *kTokenNames[] = {
    "and",    "break", "do",     "else",     "elseif", "end",   "false", "for",
    "function", "if",  "in",     "local",    "nil",    "not",   "or",    "repeat",
    "return", "then",  "true",   "until",    "while",  "*name", "..",    "...",
    "==",     ">=",    "<=",     "~=",       "*number", "*string", "<eof>"};
// Texts are looked up by kind less KUV_FIRST_RESERVED, so the array must keep the order of the
// token kinds, with KUV_TK_EOS last; the 31 texts here cover kinds 257 to 287. This catches an
// entry added on one side only, not two entries swapped.
static_assert(sizeof(kTokenNames) / sizeof(kTokenNames[0]) == KUV_TK_EOS - KUV_FIRST_RESERVED + 1);

// Room (terminator included) for the chunk name in syntax errors.
constexpr int kChunkIdRoom = 80;

// The scanner holds one character, ls->current, that is read but not yet used; each reader leaves
// it on the first character after its token.
inline void next(kuv_LexerState *ls) { ls->current = kuvstream_getc(ls->z); }

// Makes sure at least 5 bytes remain beyond the text before a character is saved.
void save(kuv_LexerState *ls, int c) {
  kuv_Buffer *b = ls->buff;
  // With size 32 and buflen 28, 33 > 32 asks for 60, which doubling raises to 64. An empty buffer
  // starts at 32.
  if (ls->buflen + 5 > b->size) {
    // Grows by at least 32 bytes and at least doubles, so long tokens stay linear.
    size_t want = ls->buflen + 32;
    if (want < 2 * b->size) want = 2 * b->size;
    b->data = static_cast<char *>(kuvmem_realloc(ls->L, b->data, b->size, want));
    b->size = want;
  }
  b->data[ls->buflen++] = static_cast<char>(c);
}

inline void saveandnext(kuv_LexerState *ls) {
  save(ls, ls->current);
  next(ls);
}

// Zero-terminates the buffered text (not counted) and returns it.
const char *buffertext(kuv_LexerState *ls) {
  save(ls, '\0');
  // The terminator stays in memory but is left out of the length, so later saves overwrite it. The
  // returned pointer holds only until a save makes the buffer grow.
  ls->buflen--;
  return ls->buff->data;
}

void newline(kuv_LexerState *ls) {
  next(ls);
  ++ls->line;
  if (ls->line > KUV_MAX_LINES)
    kuvlex_syntaxerror(ls, "too many lines in a chunk (limit=2147483645)");
}

void readnumeral(kuv_LexerState *ls, bool startsWithDot, kuv_TokenValue *value) {
  // The caller has already consumed the dot to tell a number from `.` and `..`, so it is put back
  // in front of the digits.
  if (startsWithDot) save(ls, '.');
  while (std::isdigit(ls->current)) saveandnext(ls);
  if (ls->current == '.') {
    saveandnext(ls);
    // `1..2` could be a number or a concatenation, so it is refused; `1 ..2` scans as a number,
    // KUV_TK_CONCAT and a number.
    if (ls->current == '.') {
      saveandnext(ls);
      kuvlex_errornear(ls, "ambiguous syntax (decimal point x string concatenation)",
                       buffertext(ls));
    }
  }
  while (std::isdigit(ls->current)) saveandnext(ls);
  if (ls->current == 'e' || ls->current == 'E') {
    saveandnext(ls);
    if (ls->current == '+' || ls->current == '-') saveandnext(ls);
    while (std::isdigit(ls->current)) saveandnext(ls);
  }
  const char *text = buffertext(ls);
  // The loops above only collect characters; the conversion decides whether they form a number, as
  // with an exponent that has no digits.
  if (!kuvmeta_str2number(text, &value->num)) kuvlex_errornear(ls, "malformed number", text);
}

// The buffer holds the two opening brackets; value is NULL for a comment.
void readlongstring(kuv_LexerState *ls, kuv_TokenValue *value) {
  int nesting = 0;
  save(ls, '[');
  saveandnext(ls);
  // A line break right after the opening brackets is counted as a line but not saved, so it is not
  // part of the string.
  if (ls->current == '\n') newline(ls);
  for (;;) {
    switch (ls->current) {
      case KUV_EOS:
        buffertext(ls);
        kuvlex_errornear(ls, value ? "unfinished long string" : "unfinished long comment",
                         "<eof>");
      case '[':
        saveandnext(ls);
        if (ls->current == '[') {
          // Inner bracket pairs nest: in `[[a[[b]]c]]` the first `]]` brings nesting from 1 back
          // to 0 and only the second ends the string.
          nesting++;
          saveandnext(ls);
        }
        break;
      case ']':
        saveandnext(ls);
        if (ls->current == ']') {
          if (nesting == 0) {
            saveandnext(ls);
            // The buffer holds the text with both bracket pairs, so the value starts 2 in and is 4
            // shorter: `[[abc]]` has buflen 7 and gives 3 characters.
            if (value)
              value->str = kuvstr_intern(ls->L, ls->buff->data + 2, ls->buflen - 4);
            buffertext(ls);
            return;
          }
          nesting--;
          saveandnext(ls);
        }
        break;
      case '\n':
        save(ls, '\n');
        newline(ls);
        // A comment's text is not needed, so it is dropped at each line break and a long comment
        // does not grow the buffer beyond its longest line.
        if (!value) ls->buflen = 0;
        break;
      default:
        saveandnext(ls);
    }
  }
}

void readstring(kuv_LexerState *ls, int delimiter, kuv_TokenValue *value) {
  // The opening quote is saved too, so that error messages show the token as written; it is cut
  // off when the value is interned.
  saveandnext(ls);
  while (ls->current != delimiter) {
    switch (ls->current) {
      case KUV_EOS:
        buffertext(ls);
        kuvlex_errornear(ls, "unfinished string", "<eof>");
      case '\n':
        kuvlex_errornear(ls, "unfinished string", buffertext(ls));
      case '\\': {
        next(ls);
        int c;
        switch (ls->current) {
          case 'a': c = '\a'; break;
          case 'b': c = '\b'; break;
          case 'f': c = '\f'; break;
          case 'n': c = '\n'; break;
          case 'r': c = '\r'; break;
          case 't': c = '\t'; break;
          case 'v': c = '\v'; break;
          case '\n':
            // A backslash before a line break puts the break in the string, and newline keeps the
            // line count right.
            save(ls, '\n');
            newline(ls);
            continue;
          case KUV_EOS:
            continue;  // the loop reports the unfinished string
          default:
            if (!std::isdigit(ls->current)) {
              // Other characters stand for themselves after a backslash. Saving one here, past the
              // loop's test, is what lets an escaped delimiter or backslash into the string.
              saveandnext(ls);
              continue;
            }
            c = 0;
            int i = 0;
            // Takes one to three decimal digits: `\65` gives 65, while `\1234` gives 123 followed
            // by an ordinary `4`. A zero byte is kept, as the string is interned by length.
            do {
              c = 10 * c + (ls->current - '0');
              next(ls);
            } while (++i < 3 && std::isdigit(ls->current));
            if (c > 255) kuvlex_errornear(ls, "escape sequence too large", buffertext(ls));
            save(ls, c);
            continue;
        }
        save(ls, c);
        next(ls);
        break;
      }
      default:
        saveandnext(ls);
    }
  }
  saveandnext(ls);
  value->str = kuvstr_intern(ls->L, ls->buff->data + 1, ls->buflen - 2);
  buffertext(ls);
}

// A two-character operator when the next character is '=', else the single character.
int withequal(kuv_LexerState *ls, int single, int paired) {
  next(ls);
  if (ls->current != '=') return single;
  next(ls);
  return paired;
}

}  // namespace

// Marks each reserved word on its interned string, so that scanning tells words from names without
// a search. It must run before any chunk is scanned, or the words come out as names. The mark is
// the index plus 1, since 0 means an ordinary name.
void kuvlex_init(kuv_State *L) {
  for (int i = 0; i < KUV_NUM_RESERVED; i++) {
    kuv_StringObj *s = kuvstr_internz(L, kTokenNames[i]);
    kuvstr_fix(s);
    s->reserved = static_cast<uint8_t>(i + 1);
  }
}

// Prepares ls for a new chunk and loads the first character, but reads no token: ls->t is set by
// the first kuvlex_next. ls->buff is not set here and must be in place before scanning.
void kuvlex_setinput(kuv_State *L, kuv_LexerState *ls, kuv_ChunkStream *z,
                     kuv_StringObj *source) {
  ls->L = L;
  // KUV_TK_EOS in the lookahead marks it as empty.
  ls->lookahead.kind = KUV_TK_EOS;
  ls->z = z;
  ls->fs = nullptr;
  ls->line = 1;
  ls->lastline = 1;
  ls->source = source;
  ls->buflen = 0;
  next(ls);
  // A first line starting with `#` is skipped up to its line break, which is left for the scanner
  // so that the next line counts as 2.
  if (ls->current == '#') {
    while (ls->current != '\n' && ls->current != KUV_EOS) next(ls);
  }
}

// Returns the kind of the next token: the character's own code for a single-character token, a
// KUV_TK_ or reserved word kind otherwise. value is filled only for names, strings and numbers.
int kuvlex_scan(kuv_LexerState *ls, kuv_TokenValue *value) {
  ls->buflen = 0;
  for (;;) {
    switch (ls->current) {
      case '\n':
        newline(ls);
        continue;
      case '-':
        next(ls);
        if (ls->current != '-') return '-';
        next(ls);
        if (ls->current == '[') {
          next(ls);
          if (ls->current == '[') {
            ls->buflen = 0;
            readlongstring(ls, nullptr);
            // Without this the comment's last line would stand in front of the next token's text.
            ls->buflen = 0;
            continue;
          }
        }
        while (ls->current != '\n' && ls->current != KUV_EOS) next(ls);
        continue;
      case '[':
        next(ls);
        if (ls->current != '[') return '[';
        readlongstring(ls, value);
        return KUV_TK_STRING;
      case '=':
        return withequal(ls, '=', KUV_TK_EQ);
      case '<':
        return withequal(ls, '<', KUV_TK_LE);
      case '>':
        return withequal(ls, '>', KUV_TK_GE);
      case '~':
        return withequal(ls, '~', KUV_TK_NE);
      case '"':
      case '\'':
        readstring(ls, ls->current, value);
        return KUV_TK_STRING;
      case '.':
        next(ls);
        if (ls->current == '.') {
          next(ls);
          if (ls->current == '.') {
            next(ls);
            return KUV_TK_DOTS;
          }
          return KUV_TK_CONCAT;
        }
        if (!std::isdigit(ls->current)) return '.';
        readnumeral(ls, true, value);
        return KUV_TK_NUMBER;
      case KUV_EOS:
        return KUV_TK_EOS;
      default: {
        int c = ls->current;
        if (std::isspace(c)) {
          next(ls);
          continue;
        }
        if (std::isdigit(c)) {
          readnumeral(ls, false, value);
          return KUV_TK_NUMBER;
        }
        if (std::isalpha(c) || c == '_') {
          do saveandnext(ls);
          while (std::isalnum(ls->current) || ls->current == '_');
          kuv_StringObj *s = kuvstr_intern(ls->L, ls->buff->data, ls->buflen);
          // For `do`, third in the table, the mark is 3 and the kind 257 - 1 + 3 = 259.
          if (s->reserved) return KUV_FIRST_RESERVED - 1 + s->reserved;
          value->str = s;
          return KUV_TK_NAME;
        }
        if (std::iscntrl(c)) {
          kuvlex_errornear(ls, "invalid control char",
                           kuvlex_format(ls, "char(%d)", c));
        }
        next(ls);
        return c;
      }
    }
  }
}

void kuvlex_next(kuv_LexerState *ls) {
  // Taken before scanning, so with no lookahead pending it is the line where the previous token
  // ended, whatever line breaks come before the new one.
  ls->lastline = ls->line;
  // A lookahead that was itself the end of the chunk looks empty and is scanned again; this gives
  // KUV_TK_EOS once more, because the scanner does not move past the end.
  if (ls->lookahead.kind != KUV_TK_EOS) {
    ls->t = ls->lookahead;
    ls->lookahead.kind = KUV_TK_EOS;
  } else {
    ls->t.kind = kuvlex_scan(ls, &ls->t.value);
  }
}

// There is room for one token: a second call before kuvlex_next would overwrite the first and lose
// it. ls->t stays as it is.
void kuvlex_lookahead(kuv_LexerState *ls) {
  ls->lookahead.kind = kuvlex_scan(ls, &ls->lookahead.value);
}

const char *kuvlex_format(kuv_LexerState *ls, const char *fmt, ...) {
  // A formatted push takes a slot per piece before it joins them.
  kuvstate_checkstack(ls->L, 2 * KUV_MIN_NATIVE_SLOTS);
  va_list argp;
  va_start(argp, fmt);
  const char *s = kuvmeta_pushvformatted(ls->L, fmt, argp);
  va_end(argp);
  return s;
}

const char *kuvlex_tokentext(kuv_LexerState *ls, int kind) {
  if (kind >= KUV_FIRST_RESERVED) return kTokenNames[kind - KUV_FIRST_RESERVED];
  // Kinds below KUV_FIRST_RESERVED are character codes, so the text is the character itself.
  return kuvlex_format(ls, "%c", kind);
}

// Does not return: the message is pushed and the throw leaves the compiler. Callers rely on this,
// some having no break after the call in a switch.
void kuvlex_errornear(kuv_LexerState *ls, const char *msg, const char *near) {
  char id[kChunkIdRoom];
  kuvmeta_chunkid(id, ls->source->chars(), kChunkIdRoom);
  kuvlex_format(ls, "%s:%d: %s near `%s'", id, ls->line, msg, near);
  kuvdo_throw(ls->L, KUV_STATUS_SYNTAX);
}

void kuvlex_syntaxerror(kuv_LexerState *ls, const char *msg) {
  const char *near;
  switch (ls->t.kind) {
    case KUV_TK_NAME:
      near = ls->t.value.str->chars();
      break;
    case KUV_TK_STRING:
    case KUV_TK_NUMBER:
      // Strings and numbers are shown as spelled in the source, quotes or brackets included, from
      // the scanner's buffer rather than from the token's value.
      near = buffertext(ls);
      break;
    default:
      near = kuvlex_tokentext(ls, ls->t.kind);
  }
  kuvlex_errornear(ls, msg, near);
}

void kuvlex_checklimit(kuv_LexerState *ls, int value, int limit, const char *what) {
  // The limit itself is allowed: with a limit of 200, 200 passes and 201 raises the error.
  if (value > limit)
    kuvlex_syntaxerror(ls, kuvlex_format(ls, "too many %s (limit=%d)", what, limit));
}
