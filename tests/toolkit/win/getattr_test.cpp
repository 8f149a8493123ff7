// Driver getters and defaults: values read from the controls, sizes and positions read from the
// windows, names compared ignoring case, and the defaults by class.
#include <string>

#include "mapped_fixture.h"

namespace {

class GetAttrTest : public MappedTest {
 protected:
  // Building a std::string from a null pointer is undefined, so null becomes the text "(null)".
  // The result is a copy, which later calls to the toolkit cannot change.
  static std::string get(Zhandle* e, const char* name) {
    const char* v = ZopGetAttribute(e, name);
    return v ? v : "(null)";
  }
};

TEST_F(GetAttrTest, TextValueComesFromTheControlUnlessTheDriverIsIgnored) {
  Zhandle* text = ZopText(nullptr);
  Zhandle* multi = ZopMultiline(nullptr);
  mapped(ZopDialog(ZopVbox(text, multi, nullptr)));
  // The text goes straight to the windows, past the toolkit, so reading it back shows that the
  // value comes from the control. The line break returns as a single \n.
  SetWindowTextA(hwnd(text), "typed");
  SetWindowTextA(hwnd(multi), "one\r\ntwo");
  EXPECT_EQ(get(text, "value"), "typed");
  EXPECT_EQ(get(multi, "VALUE"), "one\ntwo");
  ZopSetAttribute(text, "VALUE", "stored");
  EXPECT_EQ(get(text, "VALUE"), "stored");
  SetWindowTextA(hwnd(text), "");
  // An emptied control gives an empty string, neither null nor the value stored before.
  EXPECT_EQ(get(text, "VALUE"), "");
  ZopSetAttribute(text, "IGNORE_DRIVER_ZOPWIN", "1");
  // The control is still empty at this point, so "table" can only come from the attribute table.
  zopAttribSet(text, "VALUE", "table");
  EXPECT_EQ(get(text, "VALUE"), "table");
}

// Selections and checks are made by messages to the controls, without setting VALUE, so each
// answer has to be worked out from the control's state.
TEST_F(GetAttrTest, ListToggleAndRadioValues) {
  Zhandle* list = ZopList(nullptr);
  ZopSetAttributes(list, "1=a, 2=b");
  Zhandle* multiple = ZopList(nullptr);
  ZopSetAttributes(multiple, "MULTIPLE=YES, 1=a, 2=b, 3=c");
  Zhandle* toggle = ZopToggle("t", nullptr);
  Zhandle* r1 = ZopToggle("r1", nullptr);
  Zhandle* r2 = ZopToggle("r2", nullptr);
  ZopSetHandle("r2", r2);
  Zhandle* radio = ZopRadio(ZopFrame(ZopVbox(r1, r2, nullptr)));
  mapped(ZopDialog(ZopVbox(list, multiple, toggle, radio, nullptr)));
  EXPECT_EQ(get(list, "VALUE"), "0");
  SendMessageA(hwnd(list), LB_SETCURSEL, 1, 0);
  // List box indexes start at 0 and VALUE at 1, so index 1 reads as 2, which leaves 0 to mean no
  // selection.
  EXPECT_EQ(get(list, "VALUE"), "2");
  SendMessageA(hwnd(multiple), LB_SETSEL, TRUE, 2);
  // A multiple list gives one character for each item, with + for a selected one: index 2 of three
  // items is "--+".
  EXPECT_EQ(get(multiple, "VALUE"), "--+");
  EXPECT_EQ(get(toggle, "VALUE"), "OFF");
  SendMessageA(hwnd(toggle), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(get(toggle, "VALUE"), "ON");
  // With no toggle checked the radio has no value. Once one is, the radio finds it through the
  // frame and the box between them.
  EXPECT_EQ(get(radio, "VALUE"), "(null)");
  SendMessageA(hwnd(r2), BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(get(radio, "VALUE"), "r2");
}

TEST_F(GetAttrTest, SizesPositionsAndVisibilityComeFromTheWindows) {
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* canvas = ZopCanvas(nullptr);
  ZopSetAttribute(canvas, "BORDER", "NO");
  Zhandle* dialog = mapped(ZopDialog(ZopVbox(button, canvas, nullptr)));
  // The decoration is added to the outer size so that 300x200 is left inside, which is the size
  // RASTERSIZE reports.
  SetWindowPos(hwnd(dialog), nullptr, 40, 30, 300 + zopwinDecorationWidth(dialog),
               200 + zopwinDecorationHeight(dialog), SWP_NOZORDER);
  MoveWindow(hwnd(canvas), 0, 0, 70, 20, FALSE);
  EXPECT_EQ(get(dialog, "RASTERSIZE"), "300x200");
  int cw = 0, ch = 0;
  zopwinGetCharSize(dialog, &cw, &ch);
  // Both character sizes are divisors below, so the test stops here if either is zero.
  ASSERT_GT(cw, 0);
  ASSERT_GT(ch, 0);
  // SIZE counts in quarters of a character's width and eighths of its height, rounded down. With
  // characters of 6 by 13 pixels, 300x200 would read as 200x123.
  EXPECT_EQ(get(dialog, "SIZE"),
            std::to_string(300 * 4 / cw) + "x" + std::to_string(200 * 8 / ch));
  EXPECT_EQ(get(canvas, "DRAWSIZE"), "70x20");
  EXPECT_EQ(get(dialog, "X"), "40");
  EXPECT_EQ(get(dialog, "Y"), "30");
  RECT r;
  GetWindowRect(hwnd(button), &r);
  // A child's position is given in screen coordinates, not relative to the dialog.
  EXPECT_EQ(get(button, "X"), std::to_string(r.left));
  EXPECT_EQ(get(button, "VISIBLE"), "NO");  // the dialog is not shown yet
  ZopShowXY(dialog, 40, 30);
  EXPECT_EQ(get(button, "VISIBLE"), "YES");
  EXPECT_EQ(get(button->parent, "VISIBLE"), "YES");
  EXPECT_EQ(get(button, "ACTIVE"), "YES");
  // The window is disabled directly, so ACTIVE must follow the window and not a stored attribute.
  EnableWindow(hwnd(button), FALSE);
  EXPECT_EQ(get(button, "ACTIVE"), "NO");
  EXPECT_EQ(reinterpret_cast<HWND>(ZopGetAttribute(button, "WID")), hwnd(button));
  ShowWindow(hwnd(dialog), SW_MAXIMIZE);
  EXPECT_EQ(get(dialog, "X"), "0");
}

TEST_F(GetAttrTest, CaretAndSelectionOfTextsAndMultilines) {
  Zhandle* text = ZopText(nullptr);
  ZopSetAttribute(text, "VALUE", "abcdef");
  Zhandle* multi = ZopMultiline(nullptr);
  ZopSetAttribute(multi, "VALUE", "ab\ncdef");
  mapped(ZopDialog(ZopVbox(text, multi, nullptr)));
  SendMessageA(hwnd(text), EM_SETSEL, 1, 4);
  // EM_SETSEL counts from 0 and the attributes from 1, so 1 and 4 become 2:5. The second number is
  // the position after the last selected character, hence three characters, and the caret is
  // reported at the start of the selection.
  EXPECT_EQ(get(text, "CARET"), "2");
  EXPECT_EQ(get(text, "SELECTION"), "2:5");
  EXPECT_EQ(get(text, "SELECTEDTEXT"), "bcd");
  SendMessageA(hwnd(text), EM_SETSEL, 3, 3);
  // An empty selection is null, not "4:4".
  EXPECT_EQ(get(text, "SELECTION"), "(null)");
  // "ab\r\ncdef": position 5 is the 2nd character of line 2.
  SendMessageA(hwnd(multi), EM_SETSEL, 1, 6);
  EXPECT_EQ(get(multi, "CARET"), "1,2");
  EXPECT_EQ(get(multi, "SELECTION"), "1,2:2,3");
  EXPECT_EQ(get(multi, "SELECTEDTEXT"), "b\ncd");
}

// None of these elements is mapped, so there is no window to read from and the answers come from
// stored values or class defaults.
TEST_F(GetAttrTest, DefaultsAndTableFallbacks) {
  Zhandle* canvas = ZopCanvas(nullptr);
  Zhandle* text = ZopText(nullptr);
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* label = ZopLabel("l");
  Zhandle* fill = ZopFill();
  EXPECT_EQ(get(canvas, "XMAX"), "1.0");
  EXPECT_EQ(get(canvas, "dx"), "0.1");
  EXPECT_EQ(get(text, "NC"), "32767");
  EXPECT_EQ(get(text, "BGCOLOR"), "255 255 255");
  EXPECT_EQ(get(button, "BGCOLOR"), "192 192 192");
  EXPECT_EQ(get(label, "BGCOLOR"), "192 192 192");
  EXPECT_EQ(get(fill, "BGCOLOR"), "(null)");
  EXPECT_EQ(get(button, "FGCOLOR"), "0 0 0");
  // A stored value wins over the default of the class.
  ZopSetAttribute(label, "FGCOLOR", "1 2 3");
  EXPECT_EQ(get(label, "FGCOLOR"), "1 2 3");
  EXPECT_EQ(get(canvas, "EXPAND"), "YES");
  EXPECT_EQ(get(button, "EXPAND"), "NO");
  EXPECT_EQ(get(button, "IMMARGIN"), "2");
  EXPECT_EQ(get(button, "TITLE"), "b");
  EXPECT_EQ(get(button, "CURSOR"), "ARROW");
  // Unmapped: the table or the default.
  EXPECT_EQ(get(button, "ACTIVE"), "YES");
  // Unlike ACTIVE, VISIBLE has no default to fall back on before mapping.
  EXPECT_EQ(get(button, "VISIBLE"), "(null)");
  EXPECT_EQ(get(text, "VALUE"), "(null)");
  EXPECT_EQ(get(button, "FULLSCREEN"), "NO");
  // The driver getter accepts a null element, and an unknown name gives null, not an empty string.
  EXPECT_EQ(zopwinGetAttr(nullptr, "VALUE"), nullptr);
  EXPECT_EQ(zopwinGetDefaultAttr(button, "NOSUCH"), nullptr);
}

TEST_F(GetAttrTest, FontReadsTheNativeFontText) {
  Zhandle* label = ZopLabel("l");
  Zhandle* dialog = ZopDialog(label);
  ZopSetAttribute(label, "FONT", "COURIER_BOLD_12");
  // The predefined name is already translated before any window exists, and mapping does not
  // change the text.
  EXPECT_EQ(get(label, "FONT"), "Courier:BOLD:12");
  mapped(dialog);
  EXPECT_EQ(get(label, "font"), "Courier:BOLD:12");
  EXPECT_EQ(get(label, "WINFONT"), "Courier:BOLD:12");
  // A font set on a child does not travel up: the dialog still reports the default.
  EXPECT_EQ(get(dialog, "FONT"), "MS Sans Serif::8");
}

}  // namespace

namespace {

TEST_F(GetAttrTest, ListingTheAttributesOfMappedElementsPrintsDriverPointersAsPointers) {
  Zhandle* list = ZopList(nullptr);
  ZopSetAttributes(list, "EDITBOX=YES, 1=one");
  Zhandle* t = ZopToggle("t", nullptr);
  Zhandle* radio = ZopRadio(t);
  mapped(ZopDialog(ZopVbox(list, radio, nullptr)));
  char buffer[32];
  // The expected text is built with %p from the stored pointer. If the listing took this value for
  // a string, it would read whatever bytes lie at that address.
  std::snprintf(buffer, sizeof buffer, "%p",
                static_cast<void*>(zopAttribGetLocal(list, "_EDITBOX_ZOPWIN")));
  const char* listing = ZopGetAttributes(list);
  ASSERT_NE(listing, nullptr);
  EXPECT_NE(std::string(listing).find(std::string("_EDITBOX_ZOPWIN=\"") + buffer),
            std::string::npos)
      << listing;
  ASSERT_NE(ZopGetAttributes(radio), nullptr);
  // Only the name is looked for here, not the value.
  EXPECT_NE(std::string(ZopGetAttributes(radio)).find("WIN_LASTTOGGLE="), std::string::npos);
}

}  // namespace
