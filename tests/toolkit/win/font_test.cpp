// Fonts, colours and brushes: the predefined font names, native font texts and the shared font
// cache, colour attributes and the brush cache, and a dialog's background colour on screen.
#include <string>

#include "mapped_fixture.h"

namespace {

// Most tests here set attributes on an element and then compare the native object, its description
// or the pixels on screen with what the text asked for.
class FontTest : public MappedTest {
 protected:
  // EXPECT is used because ASSERT returns without a value, which a function returning LOGFONTA
  // cannot do. With no font the caller gets a zeroed description, so its own comparisons fail as
  // well.
  static LOGFONTA fontOf(Zhandle* e) {
    LOGFONTA lf{};
    HFONT font = reinterpret_cast<HFONT>(ZopGetAttribute(e, "HFONT"));
    EXPECT_NE(font, nullptr);
    if (font) GetObjectA(font, sizeof lf, &lf);
    return lf;
  }
};

TEST_F(FontTest, PredefinedNamesMapBothWays) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"HELVETICA_NORMAL_8", "Helvetica::8"},
      {"TIMES_BOLD_14", "Times New Roman:BOLD:14"},
      {"COURIER_ITALIC_10", "Courier:ITALIC:10"},
      {"COURIER_NORMAL_10", "Courier::10"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(ZopMapFont(c.name), c.text);
    EXPECT_STREQ(ZopUnMapFont(c.text), c.name);
  }
  // The lookup wants the exact text: one space before the size, a name in lower case or a size
  // without a predefined name gives null, not the nearest match.
  EXPECT_EQ(ZopUnMapFont("Courier:: 10"), nullptr);
  EXPECT_EQ(ZopMapFont("helvetica_normal_8"), nullptr);
  EXPECT_EQ(ZopMapFont("HELVETICA_NORMAL_9"), nullptr);
  EXPECT_EQ(ZopMapFont(nullptr), nullptr);
}

TEST_F(FontTest, FontTextsBecomeNativeFonts) {
  struct Case {
    const char* value;
    const char* face;
    int height;  // 96 dpi: points * 96 / 72, as a character height
    int weight;
    bool italic, underline, strikeout;
  };
  // A predefined name is translated first, and a text without colons is only a face. Sizes round
  // to the nearest pixel: 10 points give 13.3, so 13, and 8 points give 10.7, so 11. Without a
  // size the height is -12, the same as for 9 points. Style words are exact, so "bold" leaves the
  // weight normal, and an unknown word such as WIDE is skipped while the BOLD after it still
  // counts.
  const Case cases[] = {
      {"HELVETICA_BOLD_10", "Helvetica", -13, FW_BOLD, false, false, false},
      {"Arial::", "Arial", -12, FW_NORMAL, false, false, false},
      {"Arial:bold:", "Arial", -12, FW_NORMAL, false, false, false},
      {"Times New Roman:ITALIC,UNDERLINE,STRIKEOUT:12", "Times New Roman", -16, FW_NORMAL, true,
       true, true},
      {"Tahoma:WIDE,BOLD:8", "Tahoma", -11, FW_BOLD, false, false, false},
      {"Tahoma", "Tahoma", -12, FW_NORMAL, false, false, false},
  };
  for (const Case& c : cases) {
    // Each case gets its own label in a mapped dialog, so the font is changed on a control that
    // already exists and nothing carries over from the case before.
    Zhandle* label = ZopLabel("l");
    mapped(ZopDialog(label));
    ZopSetAttribute(label, "FONT", c.value);
    LOGFONTA lf = fontOf(label);
    EXPECT_STREQ(lf.lfFaceName, c.face) << c.value;
    EXPECT_EQ(lf.lfHeight, c.height) << c.value;
    EXPECT_EQ(lf.lfWeight, c.weight) << c.value;
    EXPECT_EQ(lf.lfItalic != 0, c.italic) << c.value;
    EXPECT_EQ(lf.lfUnderline != 0, c.underline) << c.value;
    EXPECT_EQ(lf.lfStrikeOut != 0, c.strikeout) << c.value;
    // The control is asked directly, because the attribute could name the right font while the
    // window still draws with another.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(hwnd(label), WM_GETFONT, 0, 0)),
              reinterpret_cast<HFONT>(ZopGetAttribute(label, "HFONT")));
  }
}

TEST_F(FontTest, MalformedFontTextsChangeNothing) {
  Zhandle* label = ZopLabel("l");
  mapped(ZopDialog(label));
  HFONT before = reinterpret_cast<HFONT>(ZopGetAttribute(label, "HFONT"));
  ASSERT_NE(before, nullptr);  // the default font
  // LOGFONTA has room for 32 characters of face name including the final zero, so 34 cannot fit.
  std::string longFace = std::string(34, 'F') + "::8";
  ZopSetAttribute(label, "WINFONT", longFace.c_str());
  // Comparing handles, not descriptions, shows that the label keeps the very same font object.
  EXPECT_EQ(reinterpret_cast<HFONT>(ZopGetAttribute(label, "HFONT")), before);
  ZopSetAttribute(label, "WINFONT", "Arial:BOLD,ITALIC,UNDERLINE,STRIKEOUT:1000");
  EXPECT_EQ(reinterpret_cast<HFONT>(ZopGetAttribute(label, "HFONT")), before);
}

TEST_F(FontTest, ElementsOfOneDescriptionShareOneFont) {
  Zhandle* a = ZopLabel("a");
  Zhandle* b = ZopLabel("b");
  mapped(ZopDialog(ZopVbox(a, b, nullptr)));
  ZopSetAttribute(a, "FONT", "COURIER_NORMAL_12");
  // Counted once the first label has its font, so a second font made for the same description
  // would raise the number.
  int fonts = plat_test_gdi_objects(OBJ_FONT);
  ZopSetAttribute(b, "FONT", "COURIER_NORMAL_12");
  EXPECT_EQ(plat_test_gdi_objects(OBJ_FONT), fonts);
  EXPECT_EQ(ZopGetAttribute(a, "HFONT"), ZopGetAttribute(b, "HFONT"));
  // Neither label is used after this. The toolkit is opened again below, so the test ends with it
  // open, as it began.
  ZopClose();
  EXPECT_EQ(plat_test_gdi_objects(OBJ_FONT), 0);  // the cache is released at close
  ASSERT_EQ(ZopOpen(), 0);
}

TEST_F(FontTest, FontOnADialogReachesChildrenWithoutTheirOwn) {
  Zhandle* plain = ZopLabel("plain");
  Zhandle* own = ZopLabel("own");
  ZopSetAttribute(own, "FONT", "TIMES_NORMAL_8");
  Zhandle* dialog = mapped(ZopDialog(ZopVbox(plain, own, nullptr)));
  ZopSetAttribute(dialog, "FONT", "COURIER_BOLD_12");
  // Only the dialog was given this font, and after mapping, yet the label without one now reports
  // it, already translated from the predefined name. The label with its own font keeps it.
  EXPECT_STREQ(zopAttribGetLocal(plain, "WINFONT"), "Courier:BOLD:12");
  EXPECT_EQ(ZopGetAttribute(plain, "HFONT"), ZopGetAttribute(dialog, "HFONT"));
  EXPECT_STREQ(zopAttribGetLocal(own, "WINFONT"), "Times New Roman::8");
  EXPECT_NE(ZopGetAttribute(own, "HFONT"), ZopGetAttribute(dialog, "HFONT"));
}

// The result is 1 with the colour stored, or 0 when the attribute is missing or unreadable. A
// value may be a system colour name, three numbers or the name given to a colour element. The
// label is never mapped, so no window is needed.
TEST_F(FontTest, ColoursFromAttributes) {
  Zhandle* label = ZopLabel("l");
  COLORREF c = 0;
  EXPECT_EQ(zopwinColorFromAttr(label, "FGCOLOR_X", &c), 0);
  ZopSetAttribute(label, "FGCOLOR_X", "COLOR_BTNFACE");
  ASSERT_EQ(zopwinColorFromAttr(label, "FGCOLOR_X", &c), 1);
  EXPECT_EQ(c, GetSysColor(COLOR_BTNFACE));
  ZopSetAttribute(label, "FGCOLOR_X", "10 20 30");
  ASSERT_EQ(zopwinColorFromAttr(label, "FGCOLOR_X", &c), 1);
  EXPECT_EQ(c, RGB(10, 20, 30));
  ZopSetHandle("teal", ZopColor(0, 128, 128));
  ZopSetAttribute(label, "FGCOLOR_X", "teal");
  ASSERT_EQ(zopwinColorFromAttr(label, "FGCOLOR_X", &c), 1);
  EXPECT_EQ(c, RGB(0, 128, 128));
  ZopSetAttribute(label, "FGCOLOR_X", "no colour");
  EXPECT_EQ(zopwinColorFromAttr(label, "FGCOLOR_X", &c), 0);
  // The result is the Win32 index for GetSysColor. Names are matched by exact case, and -1 means
  // unknown.
  EXPECT_EQ(zopwinSystemColorIndex("COLOR_BTNHIGHLIGHT"), 20);
  EXPECT_EQ(zopwinSystemColorIndex("color_btnface"), -1);
}

TEST_F(FontTest, BrushCacheSharesBrushesAndFallsBackToSlotZeroWhenFull) {
  int first = zopwinBrushIndex(RGB(1, 2, 3));
  EXPECT_EQ(zopwinBrushIndex(RGB(1, 2, 3)), first);
  // A COLORREF keeps blue in its third byte, so 0x10000 makes these colours (i, 0, 1), all
  // different from the first one. Getting slot i each time needs a cache that held nothing but the
  // first colour.
  for (int i = 1; i < 256; ++i) EXPECT_EQ(zopwinBrushIndex(RGB(i, 0, 0) | 0x10000), i);
  // All 256 slots are taken, so a new colour gets slot 0, whose brush has another colour. The
  // index alone does not tell the caller this.
  EXPECT_EQ(zopwinBrushIndex(RGB(9, 9, 9)), 0);
  EXPECT_EQ(zopwinBrushAt(256), nullptr);
  LOGBRUSH lb{};
  ASSERT_NE(GetObjectA(zopwinBrushAt(5), sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, RGB(5, 0, 1));
}

TEST_F(FontTest, DialogBackgroundShowsItsColour) {
  Zhandle* dialog = ZopDialog(ZopFill());
  ZopSetAttributes(dialog, "BGCOLOR=\"200 10 20\", RASTERSIZE=60x40");
  mapped(dialog);
  ZopShowXY(dialog, 0, 0);
  // Painting may still be pending after the dialog is shown, so it is flushed before the pixels
  // are read.
  ZopFlush();
  PlatPixels px = plat_test_window_pixels(hwnd(dialog));
  // Keeps the sampled column 5 well inside the window.
  ASSERT_GT(px.width, 10);
  EXPECT_EQ(px.at(5, 5), RGB(200, 10, 20));
  // Changing the colour of a dialog already on screen must repaint it, this time with a system
  // colour.
  ZopSetAttribute(dialog, "BGCOLOR", "COLOR_WINDOW");
  ZopFlush();
  EXPECT_EQ(plat_test_window_pixels(hwnd(dialog)).at(5, 5), GetSysColor(COLOR_WINDOW));
}

}  // namespace

namespace {

TEST_F(FontTest, LabelsShowTheirBackgroundAndTextColours) {
  Zhandle* label = ZopLabel("WWWW");
  ZopSetAttributes(label, "BGCOLOR=\"0 0 255\", FGCOLOR=\"0 255 0\", RASTERSIZE=60x30");
  Zhandle* dialog = ZopDialog(label);
  // The dialog is red so that any of it showing through the label is counted as other.
  ZopSetAttribute(dialog, "BGCOLOR", "255 0 0");
  mapped(dialog);
  ZopShowXY(dialog, 0, 0);
  ZopFlush();
  PlatPixels px = plat_test_window_pixels(hwnd(label));
  ASSERT_GT(px.width, 0);
  int blue = 0, green = 0, other = 0;
  for (COLORREF c : px.px) {
    if (c == RGB(0, 0, 255))
      ++blue;
    else if (c == RGB(0, 255, 0))
      ++green;
    else
      ++other;
  }
  EXPECT_GT(blue, 0);
  EXPECT_GT(green, 0);  // the text
  // Each pixel must be exactly one of the two colours, so blended edges on the letters would fail
  // here too.
  EXPECT_EQ(other, 0);
}

}  // namespace
