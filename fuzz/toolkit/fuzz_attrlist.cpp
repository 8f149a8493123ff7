// Feeds attribute lists to the parser and reads the element's attributes back.
#include <cstdlib>
#include <cstring>
#include <string>

#include "zop.h"
#include "zopattrib.h"
#include "zopclass.h"
#include "zopcore.h"
#include "zopled.h"
#include "zopregistry.h"

// Applies the input as an attribute list to a dialog and to the label inside it, then reads the
// label's attributes back as text, integer and float. The text must exist and stay below 10240
// characters; the colour parser only has to survive the input.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // The static initializer opens the toolkit once per process, so later inputs share it.
  static bool ready = (zopCoreOpen(), true);
  (void)ready;
  std::string list(reinterpret_cast<const char*>(data), size);
  Zhandle* label = ZopLabel("l");
  Zhandle* dialog = ZopDialog(ZopVbox(label, nullptr));
  ZopSetAttributes(dialog, list.c_str());
  ZopSetAttributes(label, list.c_str());
  const char* all = ZopGetAttributes(label);
  if (!all || std::strlen(all) >= 10240) std::abort();
  unsigned char r, g, b;
  zopParseColor(list.c_str(), &r, &g, &b);
  ZopGetInt(label, "SIZE");
  ZopGetFloat(label, "POSX");
  ZopDestroy(dialog);
  return 0;
}
