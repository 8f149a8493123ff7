// lexer.h: turns the characters of a source chunk into tokens for the parser.
#ifndef KUV_LEXER_H
#define KUV_LEXER_H

#include "kstate.h"

struct kuv_ChunkStream;
struct kuv_CodegenState;

// Token kinds beyond single characters, in the order of the token-name table.
enum kuv_TokenKind {
  KUV_TK_AND = 257,
  KUV_TK_BREAK,
  KUV_TK_DO,
  KUV_TK_ELSE,
  KUV_TK_ELSEIF,
  KUV_TK_END,
  KUV_TK_FALSE,
  KUV_TK_FOR,
  KUV_TK_FUNCTION,
  KUV_TK_IF,
  KUV_TK_IN,
  KUV_TK_LOCAL,
  KUV_TK_NIL,
  KUV_TK_NOT,
  KUV_TK_OR,
  KUV_TK_REPEAT,
  KUV_TK_RETURN,
  KUV_TK_THEN,
  KUV_TK_TRUE,
  KUV_TK_UNTIL,
  KUV_TK_WHILE,
  KUV_TK_NAME,
  KUV_TK_CONCAT,
  KUV_TK_DOTS,
  KUV_TK_EQ,
  KUV_TK_GE,
  KUV_TK_LE,
  KUV_TK_NE,
  KUV_TK_NUMBER,
  KUV_TK_STRING,
  KUV_TK_EOS
};

inline constexpr int KUV_FIRST_RESERVED = 257;
inline constexpr int KUV_NUM_RESERVED = KUV_TK_WHILE - KUV_FIRST_RESERVED + 1;
inline constexpr int KUV_MAX_LINES = 2147483645;

union kuv_TokenValue {
  kuv_Num num;
  kuv_StringObj *str;
};

struct kuv_Token {
  int kind;
  kuv_TokenValue value;
};

struct kuv_LexerState {
  int current;   // current character, or -1 at the end
  int line;      // line number of the scanning position
  int lastline;  // line of the last token consumed
  kuv_Token t;          // current token
  kuv_Token lookahead;  // KUV_TK_EOS when none is held
  kuv_CodegenState *fs;
  kuv_State *L;
  kuv_ChunkStream *z;
  kuv_Buffer *buff;
  size_t buflen;  // length of the text in the token buffer
  kuv_StringObj *source;
  int nestlevel;
};

// Interns and fixes the reserved words (once per interpreter).
void kuvlex_init(kuv_State *L);
void kuvlex_setinput(kuv_State *L, kuv_LexerState *ls, kuv_ChunkStream *z,
                     kuv_StringObj *source);
int kuvlex_scan(kuv_LexerState *ls, kuv_TokenValue *value);
void kuvlex_next(kuv_LexerState *ls);
void kuvlex_lookahead(kuv_LexerState *ls);
[[noreturn]] void kuvlex_syntaxerror(kuv_LexerState *ls, const char *msg);
[[noreturn]] void kuvlex_errornear(kuv_LexerState *ls, const char *msg, const char *near);
void kuvlex_checklimit(kuv_LexerState *ls, int value, int limit, const char *what);
const char *kuvlex_tokentext(kuv_LexerState *ls, int kind);
// The formatted push of a message part, with stack room made for it first.
const char *kuvlex_format(kuv_LexerState *ls, const char *fmt, ...);

#endif
