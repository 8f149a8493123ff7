// The io library: runtime files as "FILE*" userdata with methods, default input and output,
// line iterators, and the opener that also makes the os table.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include <sys/stat.h>

#include "kdo.h"
#include "kuv.h"
#include "kuvaux.h"
#include "kuvlib.h"
#include "libargs.h"
#include "lib_os.h"
#include "libnumeric.h"
#include "libscratch.h"

namespace {

constexpr char FILEHANDLE[] = "FILE*";
constexpr char IO_INPUT[] = "_input";
constexpr char IO_OUTPUT[] = "_output";
// Room above the read results that read keeps free.
constexpr int READ_EXTRA = 20;

bool isstdfile(FILE *f) { return f == stdin || f == stdout || f == stderr; }

// Success gives true; failure nil, the error text (after "<filename>: " when given) and err.
int pushresult(kuv_State *L, bool ok, const char *filename, int err) {
  if (ok) {
    kuv_pushbool(L, 1);
    return 1;
  }
  kuv_pushnil(L);
  if (filename) kuv_pushformatted(L, "%s: %s", filename, std::strerror(err));
  else kuv_pushcstring(L, std::strerror(err));
  kuv_pushnumber(L, err);
  return 3;
}

FILE **topfile(kuv_State *L, int idx) {
  FILE **pf = static_cast<FILE **>(kuvL_check_typeduserdata(L, idx, FILEHANDLE));
  if (pf == nullptr) kuvL_badargument(L, idx, "bad file");
  return pf;
}

FILE *tofile(kuv_State *L, int idx) {
  FILE **pf = topfile(L, idx);
  if (*pf == nullptr) kuvL_raisef(L, "attempt to use a closed file");
  return *pf;
}

// ---- stream buffers ----

// A stream on a regular file gets a buffer of this size: the C library's default is the file
// system's block size, a system call every 4 KiB. The buffers are kept, by stream, until
// the stream is closed; a stream still open when the process exits keeps its buffer to the end.
constexpr size_t FILE_BUFFER = 64 * 1024;

std::mutex buffersmutex;
std::unordered_map<FILE *, std::unique_ptr<char[]>> &streambuffers() {
  static auto *buffers = new std::unordered_map<FILE *, std::unique_ptr<char[]>>;
  return *buffers;
}

FILE *withbuffer(FILE *f) {
  struct stat st;
  if (f == nullptr || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return f;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[FILE_BUFFER]);
  if (!buffer) return f;
  std::lock_guard<std::mutex> lock(buffersmutex);
  try {
    auto &slot = streambuffers()[f];
    if (std::setvbuf(f, buffer.get(), _IOFBF, FILE_BUFFER) == 0) slot = std::move(buffer);
    else streambuffers().erase(f);
  } catch (const std::bad_alloc &) {
    // The stream keeps the C library's buffer.
  }
  return f;
}

// fopen, with the larger buffer for a regular file; errno is fopen's when it fails.
FILE *openfile(const char *name, const char *mode) { return withbuffer(std::fopen(name, mode)); }

// fclose, then the stream's buffer is let go; errno is fclose's.
int closefile(FILE *f) {
  int status = std::fclose(f);
  int err = errno;
  {
    std::lock_guard<std::mutex> lock(buffersmutex);
    streambuffers().erase(f);
  }
  errno = err;
  return status;
}

// Pushes a new handle that holds no file yet.
FILE **newfile(kuv_State *L) {
  FILE **pf = static_cast<FILE **>(kuv_pushnewuserdata(L, sizeof(FILE *)));
  *pf = nullptr;
  kuvL_pushnamedmetatable(L, FILEHANDLE);
  kuv_assignmetatable(L, -2);
  return pf;
}

// Pushes the default file stored in the metatable (upvalue 1) under name.
void pushiofile(kuv_State *L, const char *name) {
  kuv_pushcstring(L, name);
  kuv_rawfetch(L, kuv_upvalueslot(1));
}

// The open default file stored under name ("bad file" for argument -1 when it is no handle).
FILE *getiofile(kuv_State *L, const char *name) {
  pushiofile(L, name);
  FILE *f = tofile(L, -1);
  kuv_pop(L, 1);  // the metatable keeps the handle alive
  return f;
}

// A mode is one of r, w, a, then an optional '+', then any number of 'b'.
bool validmode(const char *mode, size_t len) {
  size_t i = 0;
  if (len == 0 || std::strchr("rwa", mode[i]) == nullptr || mode[i] == '\0') return false;
  i++;
  if (i < len && mode[i] == '+') i++;
  while (i < len && mode[i] == 'b') i++;
  return i == len;
}

// Closes the handle at idx; standard files stay open and give failure.
int auxclose(kuv_State *L, int idx) {
  FILE **pf = topfile(L, idx);
  if (*pf == nullptr) kuvL_raisef(L, "attempt to use a closed file");
  if (isstdfile(*pf)) {
    kuv_pushnil(L);
    kuv_pushcstring(L, "cannot close standard file");
    return 2;
  }
  int ok = closefile(*pf) == 0;
  int err = errno;
  *pf = nullptr;  // the stream is gone even when fclose reports an error
  return pushresult(L, ok, nullptr, err);
}

// ---- reading ----

bool readline(kuv_State *L, FILE *f) {
  // One buffer for every line read by this thread, grown by the C library as lines need.
  struct LineBuffer {
    char *data = nullptr;
    size_t size = 0;
    ~LineBuffer() { std::free(data); }
  };
  static thread_local LineBuffer line;
  errno = 0;
  ssize_t n = getline(&line.data, &line.size, f);
  if (n < 0) {
    if (errno == ENOMEM) kuvdo_throw(L, KUV_STATUS_MEMORY);
    kuv_pushbytes(L, "", 0);
    return false;
  }
  size_t len = static_cast<size_t>(n);
  if (len > 0 && line.data[len - 1] == '\n') len--;
  kuv_pushbytes(L, line.data, len);
  return true;
}

// The bytes left to read in f when it is a regular file, else 0.
size_t bytesleft(FILE *f) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  off_t pos = ftello(f);
  return pos >= 0 && st.st_size > pos ? static_cast<size_t>(st.st_size - pos) : 0;
}

bool readgrowing(kuv_State *L, FILE *f, size_t n);

// Pushes up to n bytes of f (all that remain for SIZE_MAX); false when none could be read.
// A large read of a regular file goes straight into a string of the size the file has left;
// other large reads, and the rest of a file that has grown meanwhile, grow a scratch userdata
// by doubling, so each byte is copied a fixed number of times.
bool readchars(kuv_State *L, FILE *f, size_t n) {
  char small[KUVL_BUFFERSIZE];
  if (n <= sizeof small) {
    size_t got = std::fread(small, 1, n, f);
    kuv_pushbytes(L, small, got);
    return got > 0;
  }
  size_t left = bytesleft(f);
  if (left <= sizeof small) return readgrowing(L, f, n);
  size_t want = left < n ? left : n;
  char *p = kuv_pushblankstring(L, want);
  size_t got = std::fread(p, 1, want, f);
  if (got < want) {  // the file was cut short meanwhile
    kuv_scratchtostring(L, p, got);
    return got > 0;
  }
  if (want == n) return true;
  int c = std::getc(f);
  if (c == EOF) return true;
  std::ungetc(c, f);
  readgrowing(L, f, n - want);
  kuv_joinvalues(L, 2);
  return true;
}

bool readgrowing(kuv_State *L, FILE *f, size_t n) {
  size_t cap = n < 65536 ? n : 65536;
  char *buf = kuv_pushscratch(L, cap);
  size_t len = 0;
  for (;;) {
    size_t want = cap - len;
    size_t got = std::fread(buf + len, 1, want, f);
    len += got;
    if (got < want || len == n) break;
    size_t ncap = cap <= n / 2 ? cap * 2 : n;
    char *nbuf = kuv_pushscratch(L, ncap);
    std::memcpy(nbuf, buf, len);
    kuv_removeslot(L, -2);
    buf = nbuf;
    cap = ncap;
  }
  kuv_scratchtostring(L, buf, len);
  return len > 0;
}

bool testeof(kuv_State *L, FILE *f) {
  int c = std::getc(f);
  std::ungetc(c, f);
  kuv_pushbytes(L, "", 0);
  return c != EOF;
}

// Reads a decimal number (sign, digits, point, exponent; no words, no hexadecimal).
bool readnumber(kuv_State *L, FILE *f) {
  char buf[200];
  size_t n = 0;
  int c;
  auto take = [&](int ch) {
    if (n < sizeof buf - 1) buf[n++] = static_cast<char>(ch);
    return std::getc(f);
  };
  do c = std::getc(f);
  while (c != EOF && std::isspace(c));
  if (c == '+' || c == '-') c = take(c);
  bool digits = false;
  while (c != EOF && std::isdigit(c)) { digits = true; c = take(c); }
  if (c == '.') {
    c = take(c);
    while (c != EOF && std::isdigit(c)) { digits = true; c = take(c); }
  }
  if (digits && (c == 'e' || c == 'E')) {
    c = take(c);
    if (c == '+' || c == '-') c = take(c);
    while (c != EOF && std::isdigit(c)) c = take(c);
  }
  if (c != EOF) std::ungetc(c, f);
  buf[n] = '\0';
  if (!digits) return false;
  double d;
  {
    kuv_CNumericScope cnum;
    d = std::strtod(buf, nullptr);
  }
  kuv_pushnumber(L, d);
  return true;
}

int gread(kuv_State *L, FILE *f, int first) {
  int nargs = kuv_topindex(L) - first + 1;
  std::clearerr(f);
  if (nargs <= 0) {
    bool ok = readline(L, f);
    if (!ok) {
      kuv_pop(L, 1);
      kuv_pushnil(L);
    }
    return 1;
  }
  kuvL_check_stackroom(L, nargs + READ_EXTRA, "too many arguments");
  bool success = true;
  int n;
  for (n = first; nargs-- > 0 && success; n++) {
    if (kuv_typeat(L, n) == KUV_TYPE_NUMBER) {
      kuv_Num x = std::trunc(kuv_tonumber(L, n));
      if (!(x > 0)) success = testeof(L, f);
      else success = readchars(L, f, x >= 1e18 ? static_cast<size_t>(-1) : static_cast<size_t>(x));
      continue;
    }
    const char *p = kuv_tostring(L, n);
    if (p == nullptr || kuv_typeat(L, n) != KUV_TYPE_STRING || p[0] != '*')
      kuvL_badargument(L, n, "invalid option");
    switch (p[1]) {
      case 'n':
        success = readnumber(L, f);
        if (!success) kuv_pushnil(L);
        break;
      case 'l':
        success = readline(L, f);
        break;
      case 'a':
        readchars(L, f, static_cast<size_t>(-1));
        success = true;
        break;
      case 'w':
        kuvL_raisef(L, "obsolete option `*w' to `read'");
      default:
        kuvL_badargument(L, n, "invalid format");
    }
  }
  if (!success) {
    kuv_pop(L, 1);
    kuv_pushnil(L);
  }
  return n - first;
}

// ---- writing ----

// Writes the arguments from arg on in their order. Short pieces are gathered and handed to the
// stream together; what was gathered is written before an argument that is neither a string
// nor a number raises its error.
int gwrite(kuv_State *L, FILE *f, int arg) {
  int last = kuv_topindex(L);
  bool status = true;
  int err = 0;
  char gathered[512];
  size_t used = 0;
  auto put = [&](const char *s, size_t l) {
    if (status) status = std::fwrite(s, 1, l, f) == l;
    if (!status && err == 0) err = errno;
  };
  auto flush = [&] {
    if (used > 0) put(gathered, used);
    used = 0;
  };
  for (; arg <= last; arg++) {
    int type = kuv_typeat(L, arg);
    if (type == KUV_TYPE_NUMBER) {
      if (!status) continue;
      if (used > sizeof gathered - KUV_NUMBERTEXT_SIZE) flush();
      used += static_cast<size_t>(kuv_numbertotext(gathered + used, kuv_tonumber(L, arg)));
      continue;
    }
    size_t l;
    const char *s;
    if (type == KUV_TYPE_STRING) {
      s = kuv_tobytes(L, arg, &l);
    } else {
      flush();
      s = kuvL_check_string(L, arg, &l);
    }
    if (!status) continue;
    if (l <= sizeof gathered - used) {
      std::memcpy(gathered + used, s, l);
      used += l;
    } else {
      flush();
      put(s, l);
    }
  }
  flush();
  return pushresult(L, status, nullptr, err);
}

// ---- line iterators ----

int lines_aux(kuv_State *L) {
  FILE **pf = static_cast<FILE **>(kuv_userdatablock(L, kuv_upvalueslot(2)));
  if (*pf == nullptr) kuvL_raisef(L, "file is already closed");
  if (readline(L, *pf)) return 1;
  if (kuv_truthof(L, kuv_upvalueslot(3))) {
    kuv_settopindex(L, 0);
    kuv_pushcopy(L, kuv_upvalueslot(2));
    auxclose(L, 1);
  }
  return 0;
}

// Pushes an iterator over the lines of the handle at idx.
void pushlines(kuv_State *L, int idx, bool close) {
  kuvL_pushnamedmetatable(L, FILEHANDLE);
  kuv_pushcopy(L, idx < 0 ? idx - 1 : idx);
  kuv_pushbool(L, close);
  kuv_pushnativeclosure(L, lines_aux, 3);
}

// ---- io functions ----

int giofile(kuv_State *L, const char *field, const char *mode) {
  if (kuv_typeat(L, 1) > KUV_TYPE_NIL) {
    const char *filename = kuv_tostring(L, 1);
    if (filename) {
      FILE **pf = newfile(L);
      *pf = openfile(filename, mode);
      if (*pf == nullptr) {
        int err = errno;
        kuvL_badargument(L, 1, kuv_pushformatted(L, "%s: %s", filename, std::strerror(err)));
      }
    } else {
      tofile(L, 1);
      kuv_pushcopy(L, 1);
    }
    kuv_pushcstring(L, field);
    kuv_insertslot(L, -2);
    kuv_rawstore(L, kuv_upvalueslot(1));
  }
  pushiofile(L, field);
  return 1;
}

int io_input(kuv_State *L) { return giofile(L, IO_INPUT, "r"); }
int io_output(kuv_State *L) { return giofile(L, IO_OUTPUT, "w"); }

int io_lines(kuv_State *L) {
  if (kuv_typeat(L, 1) <= KUV_TYPE_NIL) {
    pushiofile(L, IO_INPUT);
    tofile(L, -1);
    pushlines(L, -1, false);
    return 1;
  }
  const char *filename = kuvL_check_string(L, 1, nullptr);
  FILE **pf = newfile(L);
  *pf = openfile(filename, "r");
  if (*pf == nullptr) {
    int err = errno;
    kuvL_badargument(L, 1, std::strerror(err));
  }
  pushlines(L, -1, true);
  return 1;
}

int io_close(kuv_State *L) {
  if (kuv_typeat(L, 1) == KUV_TYPE_NONE) {
    pushiofile(L, IO_OUTPUT);
    return auxclose(L, -1);
  }
  return auxclose(L, 1);
}

int io_flush(kuv_State *L) {
  FILE *f = getiofile(L, IO_OUTPUT);
  bool ok = std::fflush(f) == 0;
  return pushresult(L, ok, nullptr, errno);
}

int io_open(kuv_State *L) {
  const char *filename = kuvL_check_string(L, 1, nullptr);
  size_t ml;
  const char *mode = kuvL_opt_text(L, 2, "r", &ml);
  if (!validmode(mode, ml)) kuvL_badargument(L, 2, "invalid mode");
  FILE **pf = newfile(L);
  *pf = openfile(filename, mode);
  int err = errno;
  if (*pf == nullptr) return pushresult(L, false, filename, err);
  return 1;
}

int io_popen(kuv_State *L) { kuvL_raisef(L, "`popen' not supported"); }

int io_read(kuv_State *L) { return gread(L, getiofile(L, IO_INPUT), 1); }

int io_tmpfile(kuv_State *L) {
  FILE **pf = newfile(L);
  *pf = withbuffer(std::tmpfile());
  int err = errno;
  if (*pf == nullptr) return pushresult(L, false, nullptr, err);
  return 1;
}

int io_type(kuv_State *L) {
  FILE **pf = static_cast<FILE **>(kuvL_check_typeduserdata(L, 1, FILEHANDLE));
  if (pf == nullptr) kuv_pushnil(L);
  else if (*pf == nullptr) kuv_pushcstring(L, "closed file");
  else kuv_pushcstring(L, "file");
  return 1;
}

int io_write(kuv_State *L) { return gwrite(L, getiofile(L, IO_OUTPUT), 1); }

// ---- methods ----

int f_flush(kuv_State *L) {
  bool ok = std::fflush(tofile(L, 1)) == 0;
  return pushresult(L, ok, nullptr, errno);
}

int f_read(kuv_State *L) { return gread(L, tofile(L, 1), 2); }

int f_lines(kuv_State *L) {
  tofile(L, 1);
  pushlines(L, 1, false);
  return 1;
}

int f_seek(kuv_State *L) {
  static const int modes[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  static const char *const modenames[] = {"set", "cur", "end", nullptr};
  FILE *f = tofile(L, 1);
  int op = kuvL_stringindex(kuvL_opt_text(L, 2, "cur", nullptr), modenames);
  if (op == -1) kuvL_badargument(L, 2, "invalid mode");
  kuv_Num off = std::trunc(kuvL_opt_number(L, 3, 0));
  if (!(off > -9.0e18 && off < 9.0e18)) return pushresult(L, false, nullptr, EINVAL);
  if (fseeko(f, static_cast<off_t>(off), modes[op]) != 0) return pushresult(L, false, nullptr, errno);
  kuv_pushnumber(L, static_cast<kuv_Num>(ftello(f)));
  return 1;
}

int f_write(kuv_State *L) { return gwrite(L, tofile(L, 1), 2); }

int f_close(kuv_State *L) { return auxclose(L, 1); }

int f_gc(kuv_State *L) {
  FILE **pf = topfile(L, 1);
  if (*pf != nullptr && !isstdfile(*pf)) auxclose(L, 1);
  return 0;
}

int f_tostring(kuv_State *L) {
  FILE **pf = topfile(L, 1);
  if (*pf == nullptr) {
    kuv_pushcstring(L, "file (closed)");
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "file (%p)", static_cast<void *>(pf));
    kuv_pushcstring(L, buf);
  }
  return 1;
}

constexpr kuvL_FuncEntry iolib[] = {
    {"input", io_input},     {"output", io_output}, {"lines", io_lines}, {"close", io_close},
    {"flush", io_flush},     {"open", io_open},     {"popen", io_popen}, {"read", io_read},
    {"tmpfile", io_tmpfile}, {"type", io_type},     {"write", io_write}, {nullptr, nullptr},
};

constexpr kuvL_FuncEntry filemethods[] = {
    {"flush", f_flush}, {"read", f_read},   {"lines", f_lines}, {"seek", f_seek},
    {"write", f_write}, {"close", f_close}, {"__gc", f_gc},     {"__tostring", f_tostring},
    {nullptr, nullptr},
};

// Makes a handle for a standard stream: io[name] and, when field is given, metatable[field].
// The io table is at -1 and the metatable at -2.
void registerstdfile(kuv_State *L, FILE *f, const char *name, const char *field) {
  kuv_pushcstring(L, name);
  *newfile(L) = f;
  if (field) {
    kuv_pushcstring(L, field);
    kuv_pushcopy(L, -2);
    kuv_rawstore(L, -6);
  }
  kuv_settable(L, -3);
}

}  // namespace

int kuvopen_io(kuv_State *L) {
  kuv_registeroslib(L);
  kuv_pop(L, 1);
  kuvL_makemetatable(L, FILEHANDLE);
  kuv_pushcstring(L, "__index");
  kuv_pushcopy(L, -2);
  kuv_rawstore(L, -3);
  kuvL_openlibrary(L, nullptr, filemethods, 0);
  kuv_pushcopy(L, -1);
  kuvL_openlibrary(L, "io", iolib, 1);
  registerstdfile(L, stdin, "stdin", IO_INPUT);
  registerstdfile(L, stdout, "stdout", IO_OUTPUT);
  registerstdfile(L, stderr, "stderr", nullptr);
  return 0;
}
