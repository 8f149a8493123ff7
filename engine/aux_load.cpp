// Auxiliary library: loading chunks from script files and memory blocks, and running memory
// chunks with failures reported through the script function _ALERT.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kuvaux.h"

namespace {

// The open script file; closes it on every way out (the standard input is never closed).
struct ScriptFile {
  FILE *f = nullptr;
  int err = 0;  // errno of a failed read
  char area[KUVL_BUFFERSIZE];
  ScriptFile() = default;
  ScriptFile(const ScriptFile &) = delete;
  ScriptFile &operator=(const ScriptFile &) = delete;
  ~ScriptFile() { close(); }
  void close() {
    if (f && f != stdin) std::fclose(f);
    f = nullptr;
  }
};

const char *readfile(kuv_State *, void *data, size_t *size) {
  auto *sf = static_cast<ScriptFile *>(data);
  if (std::feof(sf->f)) {
    *size = 0;
    return nullptr;
  }
  *size = std::fread(sf->area, 1, sizeof sf->area, sf->f);
  if (std::ferror(sf->f)) sf->err = errno;
  return *size > 0 ? sf->area : nullptr;
}

struct MemoryBlock {
  const char *block;
  size_t size;
};

const char *readblock(kuv_State *, void *data, size_t *size) {
  auto *mb = static_cast<MemoryBlock *>(data);
  if (mb->size == 0) {
    *size = 0;
    return nullptr;
  }
  *size = mb->size;
  mb->size = 0;
  return mb->block;
}

// Replaces the chunk name at nameindex by "cannot read NAME: REASON".
int filefailure(kuv_State *L, int nameindex, int err) {
  const char *name = kuv_tostring(L, nameindex) + 1;
  kuv_pushformatted(L, "cannot read %s: %s", name, std::strerror(err));
  kuv_removeslot(L, nameindex);
  return KUV_STATUS_FILE;
}

}  // namespace

int kuvL_loadscriptfile(kuv_State *L, const char *filename) {
  int nameindex = kuv_topindex(L) + 1;
  if (filename)
    kuv_pushformatted(L, "@%s", filename);
  else
    kuv_pushcstring(L, "=stdin");
  ScriptFile sf;
  sf.f = filename ? std::fopen(filename, "r") : stdin;
  if (!sf.f) return filefailure(L, nameindex, errno);
  int c = std::getc(sf.f);
  if (std::ferror(sf.f)) sf.err = errno;
  std::ungetc(c, sf.f);
  if (filename && !(std::isspace(c) || std::isprint(c))) {
    // A precompiled chunk (or an empty file): read it again in binary mode.
    FILE *f = std::freopen(filename, "rb", sf.f);
    sf.f = f;
    if (!f) return filefailure(L, nameindex, errno);
  }
  int status = kuv_loadchunk(L, readfile, &sf, kuv_tostring(L, nameindex));
  bool readerror = std::ferror(sf.f) != 0;
  sf.close();
  if (readerror) {
    kuv_settopindex(L, nameindex);
    return filefailure(L, nameindex, sf.err);
  }
  kuv_removeslot(L, nameindex);
  return status;
}

int kuvL_loadchunkbuffer(kuv_State *L, const char *block, size_t size, const char *name) {
  MemoryBlock mb{block, size};
  return kuv_loadchunk(L, readblock, &mb, name);
}

// Passes the error message on the stack top to _ALERT, or writes it to the standard error.
static void report(kuv_State *L) {
  kuv_pushcstring(L, "_ALERT");
  kuv_gettable(L, KUV_GLOBALS_SLOT);
  if (kuv_typeat(L, -1) == KUV_TYPE_FUNCTION) {
    kuv_insertslot(L, -2);
    kuv_callunprotected(L, 1, 0);
    return;
  }
  const char *msg = kuv_tostring(L, -2);
  std::fflush(stdout);  // the report comes after what the script printed
  if (msg)
    std::fwrite(msg, 1, kuv_stringlength(L, -2), stderr);
  else
    std::fputs("(error with no message)", stderr);
  std::fputc('\n', stderr);
  kuv_pop(L, 2);
}

int kuvL_runchunkbuffer(kuv_State *L, const char *block, size_t size, const char *name) {
  int status = kuvL_loadchunkbuffer(L, block, size, name);
  if (status == 0) status = kuv_callprotected(L, 0, KUV_ALL_RESULTS, 0);
  if (status != 0) report(L);
  return status;
}

int kuvL_runstring(kuv_State *L, const char *text) {
  return kuvL_runchunkbuffer(L, text, std::strlen(text), text);
}
