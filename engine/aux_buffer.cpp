// Auxiliary library: the string builder. Bytes collect in an inline area; full areas become
// pieces on the stack, merged so that longer pieces lie below shorter ones and fewer than ten
// pieces are ever kept.
#include <cstring>

#include "kuvaux.h"

static size_t used(const kuvL_StrBuf *b) { return static_cast<size_t>(b->pos - b->area); }

// Turns the area's bytes into a piece on the stack top; false when the area is empty.
static bool flusharea(kuvL_StrBuf *b) {
  size_t n = used(b);
  if (n == 0) return false;
  kuv_pushbytes(b->L, b->area, n);
  b->pos = b->area;
  b->pieces++;
  return true;
}

static void merge(kuvL_StrBuf *b) {
  kuv_State *L = b->L;
  if (b->pieces < 2) return;
  int k = 1;
  size_t toplen = kuv_stringlength(L, -1);
  while (k < b->pieces) {
    size_t len = kuv_stringlength(L, -(k + 1));
    if (b->pieces - k + 1 >= 10 || toplen > len) {
      toplen += len;
      k++;
    } else {
      break;
    }
  }
  kuv_joinvalues(L, k);
  b->pieces = b->pieces - k + 1;
}

void kuvL_bufstart(kuv_State *L, kuvL_StrBuf *b) {
  b->L = L;
  b->pos = b->area;
  b->pieces = 0;
}

char *kuvL_bufreserve(kuvL_StrBuf *b) {
  if (flusharea(b)) merge(b);
  return b->area;
}

void kuvL_bufaddbytes(kuvL_StrBuf *b, const char *s, size_t len) {
  if (len <= KUVL_BUFFERSIZE - used(b)) {  // the area has room
    if (len) std::memcpy(b->pos, s, len);
    b->pos += len;
    return;
  }
  while (len > 0) {
    if (used(b) == KUVL_BUFFERSIZE && flusharea(b)) merge(b);
    size_t n = KUVL_BUFFERSIZE - used(b);
    if (n > len) n = len;
    std::memcpy(b->pos, s, n);
    b->pos += n;
    s += n;
    len -= n;
  }
}

void kuvL_bufaddchar(kuvL_StrBuf *b, char c) {
  if (used(b) < KUVL_BUFFERSIZE) *b->pos++ = c;
  else kuvL_bufaddbytes(b, &c, 1);
}

void kuvL_bufaddtext(kuvL_StrBuf *b, const char *s) { kuvL_bufaddbytes(b, s, std::strlen(s)); }

void kuvL_bufaddtop(kuvL_StrBuf *b) {
  kuv_State *L = b->L;
  const char *s = kuv_tostring(L, -1);
  size_t len = kuv_stringlength(L, -1);
  if (len <= KUVL_BUFFERSIZE - used(b)) {
    if (len) std::memcpy(b->pos, s, len);
    b->pos += len;
    kuv_pop(L, 1);
    return;
  }
  if (flusharea(b)) kuv_insertslot(L, -2);  // the area's piece goes below the value
  b->pieces++;
  merge(b);
}

void kuvL_bufpush(kuvL_StrBuf *b) {
  flusharea(b);
  kuv_joinvalues(b->L, b->pieces);
  b->pieces = 1;
}
