// The file chooser: the file dialog opened on a path's directory with its file pattern as the
// filter; the chosen file comes back in the caller's buffer.
#include <cstring>
#include <string>

#include "zopdlg.h"

namespace {
constexpr size_t kMaxPart = 4095;
}  // namespace

int ZopGetFile(char* path, size_t size) {
  if (!path || size == 0) return -3;
  Zhandle* dialog = ZopFileDlg();
  if (!dialog) return -2;

  std::string given(path, strnlen(path, size));
  size_t separator = given.find_last_of("\\/");
  std::string directory, filter;
  if (separator == std::string::npos) {
    filter = "*.*";
  } else {
    directory = given.substr(0, separator + 1).substr(0, kMaxPart);
    filter = given.substr(separator + 1).substr(0, kMaxPart);
  }
  ZopStoreAttribute(dialog, "FILTER", filter.c_str());
  ZopStoreAttribute(dialog, "DIRECTORY", directory.c_str());
  ZopSetAttribute(dialog, "ALLOWNEW", "YES");
  ZopSetAttribute(dialog, "NOCHANGEDIR", "YES");
  ZopStoreAttribute(dialog, "PARENTDIALOG", ZopGetGlobal("PARENTDIALOG"));
  ZopPopup(dialog, ZOP_CENTER, ZOP_CENTER);

  int status = ZopGetInt(dialog, "STATUS");
  if (const char* value = ZopGetAttribute(dialog, "VALUE")) {
    size_t length = std::strlen(value);
    // A choice that does not fit is not cut short: the caller's path stays as it was.
    if (length < size)
      std::memcpy(path, value, length + 1);
    else
      status = -1;
  }
  ZopDestroy(dialog);
  return status;
}
