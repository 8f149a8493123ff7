// The version dialog that opening shows when ZOP_VERSION is set in the environment.
#include <cstdio>
#include <cstring>

#include "zop.h"
#include "win/zopwin.h"

namespace {
// Builds a dialog of centred lines, in English when the language is "ENGLISH" and in Portuguese
// otherwise, shows it and destroys it. The Ok button returns ZOP_CLOSE to end the popup, after
// which the destroy runs. The fills on both sides of a line centre it.
Zhandle* centredLine(Zhandle* element) { return ZopHbox(ZopFill(), element, ZopFill(), nullptr); }
}  // namespace

int okbuttonversion_cb(Zhandle*) { return ZOP_CLOSE; }

void zopwinVersionDialog() {
  const char* language = ZopGetLanguage();
  const bool english = language && std::strcmp(language, "ENGLISH") == 0;
  char version[40];
  // \xE3 is the Latin-1 a with tilde. The escape ends at the 'o', which is not a hex digit.
  std::snprintf(version, sizeof version, english ? "version %s" : "vers\xE3o %s", ZOP_VERSION);

  Zhandle* ok = ZopButton("Ok", "okbuttonversion_cb");
  Zhandle* box = ZopVbox(
      ZopFill(), centredLine(ZopLabel("ZOP/Windows")), centredLine(ZopLabel(version)),
      centredLine(ZopLabel("2005/04/18")),
      centredLine(ZopLabel(english ? "Copyright the ZopKuv5 developers"
                                   : "Direitos reservados aos desenvolvedores do ZopKuv5")),
      centredLine(ZopLabel(english ? "Made for the ZopKuv5 project" : "Feito para o projeto ZopKuv5")),
      centredLine(ok), ZopFill(), nullptr);
  Zhandle* dialog = ZopDialog(box);
  if (!dialog) return;
  ZopSetAttribute(dialog, "TITLE", english ? "ZOP/Windows Version" : "Vers\xE3o do ZOP/Windows");
  ZopSetAttribute(dialog, "MENUBOX", "NO");
  ZopSetAttribute(dialog, "MINBOX", "NO");
  ZopSetAttribute(dialog, "MAXBOX", "NO");
  ZopSetAttribute(dialog, "GAP", "3");
  ZopSetAttribute(dialog, "RESIZE", "NO");
  // The button knows its callback only by name, so the name is registered before the popup.
  ZopSetFunction("okbuttonversion_cb", okbuttonversion_cb);
  ZopPopup(dialog, ZOP_CENTER, ZOP_CENTER);
  ZopDestroy(dialog);
}
