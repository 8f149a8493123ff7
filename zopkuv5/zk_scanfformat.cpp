// Parsing, formatting and reading back the fields of zop.Scanf (see zk_scanfformat.h). Integer
// fields work on 32-bit values ('h' on 16-bit ones) whatever the host's long is; reals without a
// modifier pass through single precision.
#include "zk_scanfformat.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::string_view kLetters = "duioxXeEfgGs";
constexpr size_t kMaxSpec = 31;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Up to `most` digits at `p`; false for more.
bool digits(std::string_view s, size_t* p, size_t most) {
  size_t n = 0;
  while (*p < s.size() && digit(s[*p])) ++*p, ++n;
  return n <= most;
}

// Checks a conversion and fills letter, modifier and kind.
bool checkSpec(ZkScanfField* f) {
  std::string_view s = f->spec;
  if (s.size() < 2 || s.size() > kMaxSpec || s[0] != '%') return false;
  size_t p = 1;
  std::string flags;
  while (p < s.size() && s[p] && std::strchr("-+ #0", s[p])) flags += s[p++];
  if (!digits(s, &p, 3)) return false;
  if (p < s.size() && s[p] == '.') {
    ++p;
    if (!digits(s, &p, 3)) return false;
  }
  if (p < s.size() && (s[p] == 'h' || s[p] == 'l' || s[p] == 'L')) f->modifier = s[p++];
  if (p + 1 != s.size() || kLetters.find(s[p]) == std::string_view::npos) return false;
  f->letter = s[p];
  const bool real = std::strchr("eEfgG", f->letter) != nullptr;
  const bool text = f->letter == 's';
  f->kind = text ? ZkScanfKind::Text : real ? ZkScanfKind::Real : ZkScanfKind::Integer;
  // Combinations the C formatter leaves undefined.
  if (text && (f->modifier || flags.find_first_of("#0+ ") != std::string::npos)) return false;
  if (real && f->modifier == 'h') return false;
  if (f->kind == ZkScanfKind::Integer && f->modifier == 'L') return false;
  if (flags.find('#') != std::string::npos && std::strchr("diu", f->letter)) return false;
  return true;
}

// A number as a 32-bit integer: truncated, saturated, NaN 0.
int32_t toInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Single precision, out-of-range values becoming infinities rather than undefined conversions.
double throughFloat(double v) {
  if (std::isfinite(v) && std::fabs(v) > FLT_MAX) return std::copysign(HUGE_VAL, v);
  return static_cast<float>(v);
}

double fromLong(long double v) {
  if (std::isfinite(v) && std::fabs(v) > DBL_MAX) return v > 0 ? HUGE_VAL : -HUGE_VAL;
  return static_cast<double>(v);
}

void formatInto(ZkScanfField* f, const ZkScanfArgument& a) {
  std::vector<char> buffer(static_cast<size_t>(f->maxLength) + 1, '\0');
  char* out = buffer.data();
  const size_t size = buffer.size();
  const char* spec = f->spec.c_str();
  if (f->kind == ZkScanfKind::Text) {
    std::snprintf(out, size, spec, a.text ? a.text : "");
  } else if (f->kind == ZkScanfKind::Real) {
    double v = a.number;
    if (f->modifier == 'L')
      std::snprintf(out, size, spec, static_cast<long double>(v));
    else if (f->modifier == 'l')
      std::snprintf(out, size, spec, v);
    else
      std::snprintf(out, size, spec, throughFloat(v));
  } else {
    const int32_t v = toInt32(a.number);
    const bool isUnsigned = std::strchr("uoxX", f->letter) != nullptr;
    if (f->modifier == 'h') {
      if (isUnsigned)
        std::snprintf(out, size, spec, static_cast<unsigned>(static_cast<uint16_t>(v)));
      else
        std::snprintf(out, size, spec, static_cast<int>(static_cast<int16_t>(v)));
    } else if (f->modifier == 'l') {
      if (isUnsigned)
        std::snprintf(out, size, spec, static_cast<unsigned long>(static_cast<uint32_t>(v)));
      else
        std::snprintf(out, size, spec, static_cast<long>(v));
    } else if (isUnsigned) {
      std::snprintf(out, size, spec, static_cast<unsigned>(v));
    } else {
      std::snprintf(out, size, spec, static_cast<int>(v));
    }
  }
  f->initial = out;
}

// "M.W" right after the '%': each 1 to 5 digits, then within bounds.
bool readSizes(std::string_view s, size_t* p, int* m, int* w) {
  auto number = [&](int* v) {
    size_t start = *p;
    if (!digits(s, p, 5) || *p == start) return false;
    *v = std::atoi(std::string(s.substr(start, *p - start)).c_str());
    return true;
  };
  if (!number(m) || *p >= s.size() || s[*p] != '.') return false;
  ++*p;
  if (!number(w)) return false;
  return *m >= 1 && *m <= kZkScanfMaxLength && *w >= 1 && *w <= kZkScanfMaxWidth;
}

}  // namespace

bool zk_scanfparse(std::string_view format, std::span<const ZkScanfArgument> arguments,
                   ZkScanfForm* form) {
  // The format text ends at its first zero byte, as the C string it was.
  format = format.substr(0, format.find('\0'));
  int newlines = 0;
  for (char c : format) newlines += c == '\n';
  const int count = newlines - 1;
  if (count <= 0) return false;
  size_t p = format.find('\n');
  form->title = std::string(format.substr(0, p));
  ++p;
  size_t argument = 0;
  for (int i = 0; i < count; ++i) {
    ZkScanfField f;
    size_t percent = format.find('%', p);
    if (percent == std::string_view::npos) return false;
    f.label = std::string(format.substr(p, percent - p));
    p = percent + 1;
    if (!readSizes(format, &p, &f.maxLength, &f.width)) return false;
    size_t spec = format.find('%', p);
    if (spec == std::string_view::npos) return false;
    size_t end = format.find('\n', spec);
    if (end == std::string_view::npos) return false;
    f.spec = std::string(format.substr(spec, end - spec));
    p = end + 1;
    if (!checkSpec(&f)) return false;
    ZkScanfArgument a = argument < arguments.size() ? arguments[argument] : ZkScanfArgument{};
    ++argument;
    formatInto(&f, a);
    form->fields.push_back(std::move(f));
  }
  return true;
}

ZkScanfValue zk_scanfread(const ZkScanfField& field, const char* text) {
  ZkScanfValue v;
  if (!text) text = "";
  if (field.kind == ZkScanfKind::Text) {
    v.isText = true;
    v.text = text;
    return v;
  }
  if (field.kind == ZkScanfKind::Real) {
    if (field.modifier == 'L')
      v.number = fromLong(std::strtold(text, nullptr));
    else if (field.modifier == 'l')
      v.number = std::strtod(text, nullptr);
    else
      v.number = throughFloat(std::strtod(text, nullptr));
    return v;
  }
  // "%d" for d and u, "%i" (decimal, 0x hexadecimal, 0 octal) for i, o, x and X; a text that does
  // not convert gives 0.
  const int base = field.letter == 'd' || field.letter == 'u' ? 10 : 0;
  long long n = std::strtoll(text, nullptr, base);
  const auto wide = static_cast<uint64_t>(n);
  v.number = field.modifier == 'h' ? static_cast<int16_t>(static_cast<uint16_t>(wide))
                                   : static_cast<int32_t>(static_cast<uint32_t>(wide));
  return v;
}
