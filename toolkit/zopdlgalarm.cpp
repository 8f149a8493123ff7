// The alarm: a message of centred lines over a row of up to three buttons of equal width; the
// result is the number of the button pressed.
#include <algorithm>
#include <string>
#include <vector>

#include "zopdlg.h"
#include "zopdlgcommon.h"

namespace {

// Builds a dialog from message lines and up to three buttons, evens out the button widths, pops it
// up and returns the number of the button pressed. The number travels as an attribute: each button
// carries _BUTTON_NUMBER, its callback copies it to the dialog, and ZopAlarm reads it there once
// ZopPopup returns, before destroying the dialog.
Zhandle* centredLine(const std::string& line) {
  Zhandle* label = ZopLabel(line.c_str());
  return ZopHbox(ZopFill(), label, ZopFill(), nullptr);
}

// Empty lines inside the message are kept but a final newline adds none: "a\n\nb" gives three
// lines, "a\n" gives one.
Zhandle* messageLines(const std::string& message) {
  Zhandle* box = ZopVbox(nullptr);
  size_t start = 0;
  for (size_t end; (end = message.find('\n', start)) != std::string::npos; start = end + 1)
    ZopAppend(box, centredLine(message.substr(start, end - start)));
  if (start < message.size()) ZopAppend(box, centredLine(message.substr(start)));
  ZopSetAttribute(box, "MARGIN", "0x0");
  ZopSetAttribute(box, "GAP", "0");
  ZopSetAttribute(box, "ALIGNMENT", "ACENTER");
  return box;
}

}  // namespace

int ZopAlarm(const char* title, const char* message, const char* button1, const char* button2,
             const char* button3) {
  if (!button1) return 0;
  zopDlgRegisterCallbacks();
  const char* texts[3] = {button1, button2, button3};
  static const char* const kActions[3] = {"zop_cb_button1", "zop_cb_button2", "zop_cb_button3"};
  static const char* const kNames[3] = {"ZopAlarmButton1", "ZopAlarmButton2", "ZopAlarmButton3"};
  static const char* const kNumbers[3] = {"1", "2", "3"};

  Zhandle* row = ZopHbox(ZopFill(), nullptr);
  std::vector<Zhandle*> buttons;
  // Ends as the name of the last button given, so with two buttons Esc stands for the second; with
  // one, Enter and Esc both stand for it.
  const char* escape = kNames[0];
  for (int i = 0; i < 3; ++i) {
    if (!texts[i]) continue;
    if (i > 0) ZopAppend(row, ZopFill());
    Zhandle* button = ZopButton(texts[i], kActions[i]);
    ZopSetAttribute(button, "_BUTTON_NUMBER", kNumbers[i]);
    ZopSetHandle(kNames[i], button);
    ZopAppend(row, button);
    buttons.push_back(button);
    escape = kNames[i];
  }
  ZopAppend(row, ZopFill());

  Zhandle* dialog = ZopDialog(zopDlgOuterBox(zopDlgFill("SIZE=1x"), messageLines(message ? message : ""),
                                             zopDlgFill("SIZE=1x"), row, nullptr));
  ZopStoreAttribute(dialog, "TITLE", title ? title : "");
  zopDlgDialogAttributes(dialog, kNames[0], escape, false);

  // Every button takes the width of the widest.
  ZopMap(dialog);
  // Widths are read only after mapping. With 40, 52 and 31, widest becomes 52 and each button gets
  // SIZE "52x", which names no height.
  int widest = 0;
  for (Zhandle* button : buttons) widest = std::max(widest, ZopGetInt(button, "SIZE"));
  for (Zhandle* button : buttons) ZopSetfAttribute(button, "SIZE", "%dx", widest);
  ZopSetAttribute(dialog, "RASTERSIZE", nullptr);

  ZopPopup(dialog, ZOP_CENTER, ZOP_CENTER);
  int pressed = ZopGetInt(dialog, "_BUTTON_NUMBER");
  ZopDestroy(dialog);
  return pressed;
}
