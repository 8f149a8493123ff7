// Buffered text reading for the text formats.
#include "qztextreader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Bytes are served from a block buffer that Get refills, and the number readers gather characters
// through Get into a bounded text before converting it. The file itself stands at the end of the
// buffered block, so Tell, SeekTo and Read each have to account for unread bytes.
constexpr int kNumberMax = 64;
bool isDigit(int c) { return c >= '0' && c <= '9'; }
}  // namespace

// An end or error is remembered, so later calls return -1 without touching the file until SeekTo
// or Attach resets it.
int qzTextReader::Get() {
  if (at >= count) {
    if (failed) return -1;
    count = qzBinFileRead(file, buffer, sizeof buffer, 1);
    at = 0;
    if (count <= 0) {
      count = 0;
      failed = true;
      return -1;
    }
  }
  return buffer[at++];
}

// With the file at 4096 and 10 of 4096 buffered bytes used, this gives 10.
int64_t qzTextReader::Tell() const { return qzBinFileTell(file) - (count - at); }

void qzTextReader::SeekTo(int64_t position) {
  qzBinFileSeekTo(file, position);
  at = count = 0;
  failed = qzBinFileError(file) != 0;
}

// The remainder bypasses the buffer, which is then used up, so the next Get continues after it.
bool qzTextReader::Read(void* out, int n) {
  auto* o = static_cast<unsigned char*>(out);
  int buffered = count - at;
  int take = buffered < n ? buffered : n;
  std::memcpy(o, buffer + at, static_cast<size_t>(take));
  at += take;
  if (take == n) return true;
  int rest = n - take;
  return qzBinFileRead(file, o + take, rest, 1) == rest;
}

// A misplaced sign, as in 12-3, is collected but then rejected as a whole. On failure value is
// unchanged, though the characters are consumed.
bool qzTextReader::ReadInt(int64_t& value, bool allowSign, int64_t low, int64_t high) {
  int c;
  do {
    c = Get();
    if (c < 0) return false;
  } while (!isDigit(c) && !(allowSign && c == '-'));
  char text[kNumberMax + 1];
  int n = 0;
  while (c >= 0 && (isDigit(c) || (allowSign && c == '-'))) {
    if (n == kNumberMax) return false;
    text[n++] = static_cast<char>(c);
    c = Get();
  }
  text[n] = '\0';
  char* end;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (end == text || *end || errno == ERANGE || v < low || v > high) return false;
  value = v;
  return true;
}

// Exponents are not collected: 1e5 gives 1, and the e is consumed.
bool qzTextReader::ReadFloat(double& value) {
  int c;
  auto part = [](int ch) { return isDigit(ch) || ch == '-' || ch == '.'; };
  do {
    c = Get();
    if (c < 0) return false;
  } while (!part(c));
  char text[kNumberMax + 1];
  int n = 0;
  while (c >= 0 && part(c)) {
    if (n == kNumberMax) return false;
    text[n++] = static_cast<char>(c);
    c = Get();
  }
  text[n] = '\0';
  char* end;
  double v = std::strtod(text, &end);
  if (end == text || *end || !std::isfinite(v)) return false;
  value = v;
  return true;
}
