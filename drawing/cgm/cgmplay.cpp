// The CGM interpreter's entry: the play state and its defaults, the encoding test, the binary
// command framing (long form, partitions, pad bytes) and progress.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "cgmplay.h"
#include "vekdrv.h"

// Plays one metafile on the active canvas from opening to closing it. cgmPlay tests the encoding,
// fills a fresh state, publishes it through cgmState and runs the matching reader until that
// answers nonzero. cgmPlay owns the state, so the pointer is set only while a play runs and is
// null otherwise. A binary command is gathered whole into params, its partitions joined, before it
// is dispatched.
cgmPlayState* cgmState = nullptr;

namespace {

// Kept outside the state because cgmPlay frees the state on return, while the reason is asked for
// afterwards.
int gLastEnd = 0;

bool readWord(FILE* f, unsigned& w) {
  int a = std::fgetc(f), b = a == EOF ? EOF : std::fgetc(f);
  if (b == EOF) return false;
  w = unsigned(a) << 8 | unsigned(b);
  return true;
}

// Appends n bytes of the file (and the pad of an odd n) to the parameters.
bool readParams(cgmPlayState* s, size_t n) {
  size_t old = s->length;
  // Grow in steps so that a claimed length never allocates more than the file holds.
  if (old + n > s->params.size()) s->params.resize(old + n);
  if (n && std::fread(s->params.data() + old, 1, n, s->file) != n) return false;
  s->length = old + n;
  if ((n & 1) && std::fgetc(s->file) == EOF) return false;
  return true;
}

}  // namespace

void cgmReportProgress() {
  auto f = reinterpret_cast<cgmProgressCallback>(cgmCallback(CGM_CB_PROGRESS));
  if (!f || !cgmState || cgmState->file_size <= 0) return;
  double position = cgmState->encoding == CGM_BINARY ? double(ftello(cgmState->file)) : double(cgmState->at);
  f(vekContextCgm(), position * 100.0 / double(cgmState->file_size));
}

int cgmReadBinaryCommand() {
  cgmPlayState* s = cgmState;
  // A finished command leaves pos at length, so a difference means that parameters were left
  // unread.
  if (s->pos != s->length) return s->end_reason = CGM_END_FRAMING;
  s->pos = s->length = 0;
  unsigned head;
  if (!readWord(s->file, head)) {
    if (s->end_reason != CGM_END_METAFILE) s->end_reason = CGM_END_OF_FILE;
    return 1;
  }
  // The header packs class, id and length in 4, 7 and 5 bits: 0x0021 gives class 0, id 1 and one
  // parameter byte.
  int cls = int(head >> 12), id = int((head >> 5) & 0x7F);
  size_t n = head & 31;
  bool more = false;
  // Length 31 announces a following word with the real length in its low 15 bits; its top bit says
  // that another partition follows.
  if (n == 31) {
    unsigned w;
    if (!readWord(s->file, w)) return s->end_reason = CGM_END_FRAMING;
    more = w & 0x8000, n = w & 0x7FFF;
  }
  if (!readParams(s, n)) return s->end_reason = CGM_END_FRAMING;
  while (more) {
    unsigned w;
    if (!readWord(s->file, w) || !readParams(s, w & 0x7FFF)) return s->end_reason = CGM_END_FRAMING;
    more = w & 0x8000;
  }
  cgmReportProgress();
  if (cgmDispatchBinary(cls, id)) return s->end_reason ? s->end_reason : (s->end_reason = CGM_END_CALLBACK);
  s->pos = s->length;
  return 0;
}

int cgmIsBinary(const char* file_name) {
  FILE* f = file_name ? std::fopen(file_name, "rb") : nullptr;
  if (!f) return 0;
  unsigned w = 0;
  bool ok = readWord(f, w);
  std::fclose(f);
  return ok && (w >> 12) == 0 && ((w >> 5) & 0x7F) == 1;
}

int cgmLastEndReason(void) { return gLastEnd; }

int cgmPlay(const char* file_name, int xmin, int xmax, int ymin, int ymax) {
  // A set cgmState means a play is running, so a call made from one of its callbacks is refused.
  if (cgmState || !vekActiveCanvas() || !file_name) return -1;
  struct stat st;
  if (stat(file_name, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  int binary = cgmIsBinary(file_name);
  FILE* f = std::fopen(file_name, binary ? "rb" : "r");
  if (!f) return -1;
  auto state = std::make_unique<cgmPlayState>();
  cgmPlayState* s = state.get();
  s->file = f;
  fseeko(f, 0, SEEK_END);
  s->file_size = ftello(f);
  fseeko(f, 0, SEEK_SET);
  s->encoding = binary ? CGM_BINARY : CGM_CLEAR_TEXT;
  s->cxmin = s->vxmin_px = xmin, s->cxmax = s->vxmax_px = xmax;
  s->cymin = s->vymin_px = ymin, s->cymax = s->vymax_px = ymax;
  s->params.reserve(1024);
  s->points.reserve(500);
  cgmState = s;
  cgmResetPrecisions();
  cgmDrawDefaults();
  gLastEnd = 0;
  if (binary) {
    while (!cgmReadBinaryCommand()) {
    }
  } else {
    // The clear-text reader works on the whole file in memory.
    s->source.resize(size_t(s->file_size > 0 ? s->file_size : 0));
    s->source.resize(std::fread(s->source.data(), 1, s->source.size(), f));
    s->at = 0;
    while (!cgmReadTextCommand()) {
    }
  }
  // Text still waiting for an append is drawn now, while cgmState is still set.
  cgmFlushText();
  gLastEnd = s->end_reason;
  std::fclose(f);
  cgmState = nullptr;
  return 0;
}
