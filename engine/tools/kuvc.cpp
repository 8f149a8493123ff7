// kuvc: compiles a Kuv source file into a precompiled chunk, for embedding scripts at build
// time. Usage: kuvc -o OUT [-s SOURCENAME] FILE.kuv
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "kuv.h"

namespace {

struct FileReader {
  std::FILE *f;
  char buf[8192];
};

// Hands out the reader's own buffer, so each block is overwritten by the next call. A count of
// zero becomes null for end of file and for a read error alike; compile tells them apart with
// ferror.
const char *readfile(kuv_State *, void *data, size_t *size) {
  auto *r = static_cast<FileReader *>(data);
  *size = std::fread(r->buf, 1, sizeof r->buf, r->f);
  return *size > 0 ? r->buf : nullptr;
}

int appendbytes(kuv_State *, const void *p, size_t size, void *data) {
  static_cast<std::string *>(data)->append(static_cast<const char *>(p), size);
  return 0;
}

struct MemoryReader {
  const std::string *s;
  bool done;
};

// Gives the whole string as one block without copying, then null on the second call; the string
// must stay unchanged while the load runs.
const char *readmemory(kuv_State *, void *data, size_t *size) {
  auto *m = static_cast<MemoryReader *>(data);
  if (m->done) return nullptr;
  m->done = true;
  *size = m->s->size();
  return m->s->data();
}

int usage() {
  std::fprintf(stderr, "usage: kuvc -o OUT [-s SOURCENAME] FILE.kuv\n");
  return 1;
}

// Compiles path under sourcename and returns the chunk in out; on failure prints the message.
bool compile(const char *path, const char *sourcename, std::string &out) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "kuvc: cannot open %s: %s\n", path, std::strerror(errno));
    return false;
  }
  kuv_State *L = kuv_openstate();
  if (!L) {
    std::fclose(f);
    std::fprintf(stderr, "kuvc: cannot create state: not enough memory\n");
    return false;
  }
  FileReader r{f, {}};
  int status = kuv_loadchunk(L, readfile, &r, sourcename);
  // Must be taken before fclose, and is tested ahead of status: a read error looks like the end of
  // the source to the loader, so a cut-off script could otherwise compile without complaint.
  bool readfailed = std::ferror(f) != 0;
  std::fclose(f);
  bool ok = false;
  if (readfailed) {
    std::fprintf(stderr, "kuvc: cannot read %s\n", path);
  } else if (status != 0) {
    const char *msg = kuv_tostring(L, -1);
    std::fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
  } else if (!kuv_dumpchunk(L, appendbytes, &out)) {
    std::fprintf(stderr, "kuvc: cannot dump %s\n", path);
  } else {
    // The chunk must load back before it is written anywhere.
    MemoryReader m{&out, false};
    status = kuv_loadchunk(L, readmemory, &m, sourcename);
    if (status != 0) {
      const char *msg = kuv_tostring(L, -1);
      std::fprintf(stderr, "kuvc: written chunk does not load: %s\n", msg ? msg : "?");
    } else {
      ok = true;
    }
  }
  kuv_closestate(L);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  const char *out = nullptr;
  const char *sourcename = nullptr;
  const char *input = nullptr;
  for (int i = 1; i < argc; i++) {
    // An option given last has no value, fails the i + 1 test and falls through to the usage
    // branch. A repeated option keeps its last value, and a lone "-" counts as an input path.
    if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      out = argv[++i];
    } else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
      sourcename = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return usage();
    } else if (!input) {
      input = argv[i];
    } else {
      return usage();
    }
  }
  if (!out || !input) return usage();
  // Without -s, an input of a.kuv gives the name "@a.kuv"; a name from -s is used as it stands,
  // with no "@" added.
  std::string name = sourcename ? sourcename : std::string("@") + input;
  std::string chunk;
  if (!compile(input, name.c_str(), chunk)) return 1;
  // Opened only after compile succeeds, since "wb" empties the file: a failed compile leaves an
  // earlier output untouched.
  std::FILE *f = std::fopen(out, "wb");
  if (!f) {
    std::fprintf(stderr, "kuvc: cannot open %s: %s\n", out, std::strerror(errno));
    return 1;
  }
  bool ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
  // fclose stands first so that it runs even after a short write; it also flushes buffered bytes,
  // so a full disk may show up only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "kuvc: cannot write %s\n", out);
    // Removes the partial file, so a later build step can't pick up a truncated chunk.
    std::remove(out);
    return 1;
  }
  return 0;
}
