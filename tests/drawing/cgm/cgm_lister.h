// A lister of a binary metafile's elements for tests: class, id and the parameter bytes of each
// command, partitions joined, pad bytes dropped; the nested commands of a defaults replacement
// stay in its parameters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace cgmtest {

struct Element {
  int cls, id;
  std::vector<uint8_t> params;
  int partitions = 1;
  bool long_form = false;
};

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
    std::fclose(f);
  }
  return bytes;
}

inline std::string readText(const std::string& path) {
  auto b = readFile(path);
  return std::string(b.begin(), b.end());
}

// Parses commands from bytes; `ok` is false when the data ends inside a command.
inline std::vector<Element> list(const std::vector<uint8_t>& b, bool* ok = nullptr) {
  std::vector<Element> out;
  size_t p = 0;
  auto word = [&](size_t at) { return unsigned(b[at]) << 8 | b[at + 1]; };
  if (ok) *ok = true;
  while (p + 2 <= b.size()) {
    unsigned head = word(p);
    p += 2;
    Element e{int(head >> 12), int((head >> 5) & 0x7F), {}};
    unsigned n = head & 31;
    bool more = false;
    if (n == 31) {
      e.long_form = true;
      e.partitions = 0;
      do {
        if (p + 2 > b.size()) return ok && (*ok = false), out;
        unsigned w = word(p);
        p += 2;
        more = w & 0x8000;
        n = w & 0x7FFF;
        if (p + n > b.size()) return ok && (*ok = false), out;
        e.params.insert(e.params.end(), b.begin() + long(p), b.begin() + long(p + n));
        p += n + (n & 1);
        e.partitions++;
      } while (more);
    } else {
      if (p + n > b.size()) return ok && (*ok = false), out;
      e.params.assign(b.begin() + long(p), b.begin() + long(p + n));
      p += n + (n & 1);
    }
    out.push_back(std::move(e));
  }
  return out;
}

inline long be(const std::vector<uint8_t>& v, size_t at, int bytes, bool is_signed = true) {
  uint64_t x = 0;
  for (int i = 0; i < bytes; i++) x = x << 8 | v.at(at + size_t(i));
  if (is_signed && (x >> (8 * bytes - 1)) & 1) return long(int64_t(x) - (int64_t(1) << (8 * bytes)));
  return long(x);
}

inline std::string tempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/zk_cgm_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace cgmtest
