// Random operations on an attribute table and its indexed form, checked against a plain map.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "qz.h"
#include "qzattrib.h"

// Reads the input as a run of records, each an operation byte, a name length, a value length, then
// the name and for most operations a value, and applies each to a qzAttribTable and to a std::map.
// The sizes are compared along the way and every stored value at the end. The surviving attributes
// are then copied into an array and read back by index.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qzAttribTable table(1 + (size ? data[0] % 7 : 0));
  std::map<std::string, std::string> model;
  size_t at = 1;
  while (at + 3 <= size) {
    const int op = data[at] % 4;
    const int nameLength = 1 + data[at + 1] % 4;
    const int count = data[at + 2] % 8;
    at += 3;
    if (at + nameLength > size) break;
    std::string name(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    // The table takes C strings, so the model must use the same cut name: otherwise "a\0b" and "a"
    // would be two keys here but one in the table.
    name = std::string(name.c_str());  // up to the first zero byte
    if (name.empty()) continue;
    if (op == 0 || op == 1) {
      // When the input runs out early, the rest of the value stays zero.
      std::string value(static_cast<size_t>(count), '\0');
      for (int k = 0; k < count && at < size; ++k) value[k] = static_cast<char>(data[at++]);
      // Operation 1 passes no data, and the model expects count zero bytes for it.
      table.Set(name.c_str(), QZ_BYTE, count, op == 0 ? value.data() : nullptr);
      model[name] = op == 0 ? value : std::string(static_cast<size_t>(count), '\0');
    } else if (op == 2) {
      table.UnSet(name.c_str());
      model.erase(name);
    } else {
      table.RemoveAll();
      model.clear();
    }
    if (table.Count() != static_cast<int>(model.size())) std::abort();
  }
  for (const auto& [name, value] : model) {
    int type = -1, count = -1;
    const void* got = table.Get(name.c_str(), &type, &count);
    if (!got || type != QZ_BYTE || count != static_cast<int>(value.size()) ||
        std::memcmp(got, value.data(), value.size()) != 0)
      std::abort();
  }
  // The one extra slot lets the loop below also read index model.size(), one past the last
  // attribute copied.
  qzAttribTablePrivate* array = qzAttribArrayCreate(static_cast<int>(model.size()) + 1);
  qzAttribArrayCopyFrom(array, table.Private());
  char name[8];
  int type, count;
  for (int i = 0; i <= static_cast<int>(model.size()); ++i)
    qzAttribArrayGet(array, i, name, sizeof name, &type, &count);
  qzAttribTableDestroy(array);
  return 0;
}
