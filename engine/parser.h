// parser.h: the one-pass recursive-descent compiler of source chunks.
#ifndef KUV_PARSER_H
#define KUV_PARSER_H

#include "kstate.h"

struct kuv_ChunkStream;

// Compiles the source chunk read from z; buff is the lexer's token buffer (owned by the
// caller). Returns the main function's prototype; errors are syntax errors.
kuv_FuncProto *kuvparse_chunk(kuv_State *L, kuv_ChunkStream *z, kuv_Buffer *buff);

#endif
