// Tokens of the lexer and its error messages with line numbers.
#include <string>
#include <vector>

#include "compiler_support.h"
#include "kmem.h"
#include "kmeta.h"
#include "kparse.h"
#include "kstring.h"
#include "lexer.h"

namespace {

using kuvtest::Engine;

// Drives the lexer in two ways. The token tests call lexall inside a protected call, where it
// reads the source through a chunk stream and appends one text per token to a LexRun owned by the
// caller. The message tests compile a source with loaderror and compare the whole message,
// including the chunk name, the line and the text near the error.
struct LexRun {
  std::string src;
  std::vector<std::string> tokens;  // "text@line"
};

// Frees the token buffer however the scan ends.
struct BufferGuard {
  kuv_State *L;
  kuv_Buffer b;
  ~BufferGuard() { kuvbuf_free(L, &b); }
};

int lexall(kuv_State *L) {
  // The protected call hands the LexRun pointer over as the function's first argument.
  auto *run = static_cast<LexRun *>(kuv_userdatablock(L, 1));
  kuvtest::MemoryReader m{&run->src, 1, 0};  // one byte per block: exercises the stream
  kuv_ChunkStream z;
  kuvstream_init(&z, kuvtest::readmemory, &m, "=t");
  // The guard exists before the first token is read, so the buffer is covered from then on.
  BufferGuard g{L, {}};
  kuvbuf_init(&g.b);
  kuv_LexerState ls;
  ls.buff = &g.b;
  ls.nestlevel = 0;
  kuvlex_setinput(L, &ls, &z, kuvstr_internz(L, "=t"));
  for (;;) {
    kuvlex_next(&ls);
    std::string t;
    switch (ls.t.kind) {
      case KUV_TK_EOS:
        // The end marker itself isn't recorded, so an empty source gives an empty list.
        return 0;
      case KUV_TK_NAME:
        t = "name:" + std::string(ls.t.value.str->chars());
        break;
      case KUV_TK_STRING:
        // Built with the length, because a string token may contain zero bytes.
        t = "str:" + std::string(ls.t.value.str->chars(), ls.t.value.str->len);
        break;
      case KUV_TK_NUMBER: {
        char b[64];
        std::snprintf(b, sizeof b, "num:%.14g", ls.t.value.num);
        t = b;
        break;
      }
      default:
        t = kuvlex_tokentext(&ls, ls.t.kind);
    }
    run->tokens.push_back(t + "@" + std::to_string(ls.line));
  }
}

class Lexer : public Engine {
 protected:
  std::vector<std::string> tokens(const std::string &src) {
    LexRun run{src, {}};
    int status = kuv_callnativeprotected(L, lexall, &run);
    // On an error the message is on top of the stack, and the tokens read before it are still
    // returned.
    EXPECT_EQ(status, 0) << kuv_tostring(L, -1);
    return run.tokens;
  }
};

using V = std::vector<std::string>;

TEST_F(Lexer, Tokens) {
  struct Case {
    const char *src;
    // Rules shown by the cases: a decimal escape takes at most three digits, so \0651 is "A"
    // followed by "1"; there are no hexadecimal numbers, so 0x10 splits into 0 and the name x10; a
    // newline right after [[ is dropped but still counted; a first line starting with # is
    // skipped.
    V want;
  } cases[] = {
      {"a.b", {"name:a@1", ".@1", "name:b@1"}},
      {".5 3e+2 1E-1 7.", {"num:0.5@1", "num:300@1", "num:0.1@1", "num:7@1"}},
      {"0x10", {"num:0@1", "name:x10@1"}},
      {"... .. . == >= <= ~= ~ = < >",
       {"...@1", "..@1", ".@1", "==@1", ">=@1", "<=@1", "~=@1", "~@1", "=@1", "<@1", ">@1"}},
      {"End END end while _x1", {"name:End@1", "name:END@1", "end@1", "while@1", "name:_x1@1"}},
      {"'\\65\\066\\0671' \"\\q\\\\\\\"\" '\\0651'", {"str:ABC1@1", "str:q\\\"@1", "str:A1@1"}},
      {"'a\\tb\\\nc' x", {"str:a\tb\nc@2", "name:x@2"}},
      {"[[\nabc]] [[a[[b]]c]]", {"str:abc@2", "str:a[[b]]c@2"}},
      {"[[a\nb]]", {"str:a\nb@2"}},
      {"--[[ note\n ]] x = 1", {"name:x@2", "=@2", "num:1@2"}},
      {"--[ note\nx --y\n", {"name:x@2"}},
      {"#!/bin/kuv\nx", {"name:x@2"}},
      {"a\r\nb", {"name:a@1", "name:b@2"}},
      {"'a\rb' @ $", {"str:a\rb@1", "@@1", "$@1"}},
      {"", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(tokens(c.src), c.want) << c.src;
}

TEST_F(Lexer, StringsKeepZeroBytes) {
  std::string src("'a\\0b'", 6);
  // Four bytes of prefix, three of string and two of line suffix make 9. The length is given
  // because the literal would otherwise end at the zero byte.
  V want{std::string("str:a\0b@1", 9)};
  EXPECT_EQ(tokens(src), want);
}

TEST_F(Lexer, ErrorMessages) {
  struct Case {
    // A std::string, since one source has a raw zero byte as its fifth character.
    std::string src;
    const char *want;
  } cases[] = {
      {"x = 1..2", "t:1: ambiguous syntax (decimal point x string concatenation) near `1..'"},
      {"x = 3e", "t:1: malformed number near `3e'"},
      {"x = 1e+", "t:1: malformed number near `1e+'"},
      {"x = '\\256'", "t:1: escape sequence too large near `''"},
      {"x = 'ab\\300c'", "t:1: escape sequence too large near `'ab'"},
      {"x = 'abc\ny'", "t:1: unfinished string near `'abc'"},
      {"x = 'abc", "t:1: unfinished string near `<eof>'"},
      {"x = 'abc\\", "t:1: unfinished string near `<eof>'"},
      {"\nx = [[abc\n", "t:3: unfinished long string near `<eof>'"},
      {"--[[abc\n\n", "t:3: unfinished long comment near `<eof>'"},
      {"\nx = \x01", "t:2: invalid control char near `char(1)'"},
      {std::string("x = \0", 5), "t:1: invalid control char near `char(0)'"},
      {"x = ~ 1", "t:1: unexpected symbol near `~'"},
  };
  for (const Case &c : cases) EXPECT_EQ(loaderror(c.src), c.want) << c.src;
}

TEST_F(Lexer, AcceptedForms) {
  // The spaces make 1 .. 2 valid where 1..2 is refused, and the errors on the # line go unseen
  // because the lexer skips it.
  for (const char *src : {"x = 1 .. 2", "#x = = =\nx = 1", "--[[ a ]] x = 1", "x = .5"})
    EXPECT_EQ(loaderror(src), "") << src;
}

TEST_F(Lexer, ChunkNamesInMessages) {
  EXPECT_EQ(loaderror("x = = 1", nullptr), "[string \"?\"]:1: unexpected symbol near `='");
  EXPECT_EQ(loaderror("x = = 1", "x = = 1"), "[string \"x = = 1\"]:1: unexpected symbol near `='");
  // A source used as its own name is shown by its first line, with dots for the rest.
  EXPECT_EQ(loaderror("a = 1\nb = = 2", "a = 1\nb = = 2"),
            "[string \"a = 1...\"]:2: unexpected symbol near `='");
  std::string path = "@" + std::string(100, 'd') + "/f.kuv";
  std::string msg = loaderror("x = = 1", path.c_str());
  // The path has 107 characters with its "@". Only the last 72 are kept behind the dots, so the
  // file name at the end survives.
  EXPECT_EQ(msg, "..." + path.substr(path.size() - 72) + ":1: unexpected symbol near `='");
}

}  // namespace
