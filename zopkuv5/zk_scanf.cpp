// zop.Scanf: a modal data-entry dialog described by a printf-like format; returns the edited
// values read back by each field's conversion, nothing after Cancel or for a bad format.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kuv.h"
#include "zk.h"
#include "zk_scanfformat.h"
#include "zopdlg.h"

int zk_scanf(kuv_State* L) {
  const int type = kuv_typeat(L, 1);
  if (type != KUV_TYPE_STRING && type != KUV_TYPE_NUMBER) {
    kuv_pushcstring(L, "ZopScanf: incorrect arguments to function");
    kuv_raiseerror(L);
  }
  const char* format = kuv_tostring(L, 1);
  const size_t length = kuv_stringlength(L, 1);
  std::vector<ZkScanfArgument> arguments;
  for (int i = 2, top = kuv_topindex(L); i <= top; ++i)
    arguments.push_back({kuv_tonumber(L, i), kuv_tostring(L, i)});
  ZkScanfForm form;
  if (!zk_scanfparse(std::string_view(format, length), arguments, &form)) return 0;

  const size_t n = form.fields.size();
  std::vector<int> maxLengths(n), widths(n);
  std::vector<const char*> labels(n);
  std::vector<std::string> initial(n);
  std::vector<char*> values(n);
  for (size_t i = 0; i < n; ++i) {
    maxLengths[i] = form.fields[i].maxLength;
    widths[i] = form.fields[i].width;
    labels[i] = form.fields[i].label.c_str();
    initial[i] = form.fields[i].initial;
    values[i] = initial[i].data();
  }
  int status = zopDataEntry(static_cast<int>(n), maxLengths.data(), widths.data(),
                            form.title.c_str(), labels.data(), values.data());
  // The dialog hands back copies of its own in place of the buffers it was given.
  struct Copies {
    std::vector<char*>& v;
    std::vector<std::string>& given;
    ~Copies() {
      for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != given[i].data()) std::free(v[i]);
    }
  } copies{values, initial};
  if (status < 1) return 0;
  kuv_growstack(L, static_cast<int>(n));
  for (size_t i = 0; i < n; ++i) {
    ZkScanfValue v = zk_scanfread(form.fields[i], values[i]);
    if (v.isText)
      kuv_pushbytes(L, v.text.data(), v.text.size());
    else
      kuv_pushnumber(L, v.number);
  }
  return static_cast<int>(n);
}
