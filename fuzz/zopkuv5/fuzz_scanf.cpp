// Parses the input up to its first zero byte as a zop.Scanf format (with numbers and texts taken
// from the rest as arguments), then reads each field back from pieces of the rest.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zk_scanfformat.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\0');
  std::string format = input.substr(0, cut);
  std::string rest = cut == std::string::npos ? "" : input.substr(cut + 1);
  std::vector<std::string> pieces;
  for (size_t p = 0; p <= rest.size();) {
    size_t q = rest.find('|', p);
    if (q == std::string::npos) q = rest.size();
    pieces.push_back(rest.substr(p, q - p));
    p = q + 1;
  }
  std::vector<ZkScanfArgument> arguments;
  for (const std::string& piece : pieces)
    arguments.push_back({std::strtod(piece.c_str(), nullptr), piece.c_str()});
  arguments.push_back({NAN, nullptr});
  arguments.push_back({1e300, nullptr});
  ZkScanfForm form;
  if (!zk_scanfparse(format, arguments, &form)) return 0;
  for (size_t i = 0; i < form.fields.size(); ++i) {
    const ZkScanfField& f = form.fields[i];
    if (f.initial.size() > static_cast<size_t>(f.maxLength)) std::abort();
    if (f.maxLength < 1 || f.maxLength > kZkScanfMaxLength) std::abort();
    zk_scanfread(f, pieces[i % pieces.size()].c_str());
  }
  return 0;
}
