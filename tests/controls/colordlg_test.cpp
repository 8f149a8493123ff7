// The colour dialog on the test surface, with the user's answers scripted: its texts, the
// initial colour in browser, fields and sample, typing in the fields, the browser's drags, and
// the ways it ends.
#include "../toolkit/win/mapped_fixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zopcolorbrowser.h"
#include "zopcolordlg.h"
#include "zopmaskfield.h"

namespace {

// Drives the modal colour dialog from start to end. Because ZopGetColor returns only when the
// dialog has ended, a test hands its user actions to run() as a function, which the test surface
// calls while the dialog is up. That function finds the controls afresh, types, clicks or drags,
// copies what it wants to check into locals of the test, and ends the dialog. The test then
// compares those copies, the return value and the colour left in rgb.
class ColorDialogTest : public MappedTest {
 protected:
  // Borrowed handles, good only while the dialog is up; it destroys its controls when it ends.
  struct Parts {
    Zhandle* dialog = nullptr;
    Zhandle* ok = nullptr;
    Zhandle* cancel = nullptr;
    Zhandle* browser = nullptr;
    Zhandle* sample = nullptr;
    std::vector<Zhandle*> fields;  // red, green, blue, hue, lightness, saturation
  };
  // Both the initial colour and the place for the answer, so a second run in one test starts from
  // what the first left.
  unsigned char rgb[3] = {255, 0, 0};

  void SetUp() override {
    MappedTest::SetUp();
    // Stored before the browser opens, because the frame shades come from this colour: 192 gives
    // the dark 128 and light 223 expected below.
    ZopStoreGlobal("DLGBGCOLOR", "192 192 192");
    zopMaskOpen();
    zopColorBrowserOpen();
    zopGetColorOpen();
  }
  // Walks the tree parent first and children in order, so the index of a field follows the
  // dialog's layout; moving a text field there renumbers it here.
  static void collect(Zhandle* e, Parts* p) {
    const char* type = ZopGetType(e);
    if (std::strcmp(type, "text") == 0) p->fields.push_back(e);
    if (std::strcmp(type, "colorbrowser") == 0) p->browser = e;
    if (std::strcmp(type, "canvas") == 0) p->sample = e;
    for (Zhandle* c = ZopGetFirstChild(e); c; c = ZopGetNextChild(e, c)) collect(c, p);
  }
  static Parts parts() {
    Parts p;
    // The buttons' global names are the way in, since ZopGetColor hands out no handle of its
    // dialog.
    p.ok = ZopGetHandle("ZopGetColorOkButton");
    p.cancel = ZopGetHandle("ZopGetColorCancelButton");
    p.dialog = ZopGetDialog(p.ok);
    collect(p.dialog, &p);
    return p;
  }
  static std::string value(Zhandle* e) {
    // A std::string cannot be built from null, so a missing value gets a text of its own.
    const char* v = ZopGetAttribute(e, "VALUE");
    return v ? v : "(none)";
  }
  static std::vector<std::string> values(const Parts& p) {
    std::vector<std::string> out;
    for (Zhandle* f : p.fields) out.push_back(value(f));
    return out;
  }
  // Sends real key presses, so the field's mask applies, after emptying the field. The new text is
  // not confirmed yet: the caller must move the focus or press Enter.
  static void typeInto(Zhandle* field, const char* text) {
    SetFocus(hwnd(field));
    ZopSetAttribute(field, "VALUE", "");
    plat_test_type(text);
    plat_test_pump();
  }
  static void click(Zhandle* e, int x = 5, int y = 5) {
    plat_test_click_client(hwnd(e), x, y);
    plat_test_pump();
  }
  // Runs the dialog with one scripted turn of the user; the turn must end it.
  int run(std::function<void(const Parts&)> turn) {
    // parts() is called inside the script, not before it, because the dialog does not exist until
    // ZopGetColor runs.
    plat_test_script([turn] { turn(parts()); });
    // 1 means OK; the other ways to end give 0.
    return ZopGetColor(ZOP_CENTER, ZOP_CENTER, &rgb[0], &rgb[1], &rgb[2]);
  }
  std::string colour() const {
    return std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]);
  }
};

TEST_F(ColorDialogTest, TextsFollowTheLanguage) {
  std::string title, ok, cancel;
  auto look = [&](const Parts& p) {
    char text[64];
    GetWindowTextA(hwnd(p.dialog), text, sizeof text);
    title = text;
    GetWindowTextA(hwnd(p.ok), text, sizeof text);
    ok = text;
    GetWindowTextA(hwnd(p.cancel), text, sizeof text);
    cancel = text;
    click(p.cancel);
  };
  EXPECT_EQ(run(look), 0);
  // The expected bytes are Latin-1, one per accented letter, not UTF-8.
  EXPECT_EQ(title, "Sele\xE7\xE3o de cor");
  EXPECT_EQ(ok, "Ok");
  EXPECT_EQ(cancel, "Cancelar");
  // The next run builds a new dialog, which picks up the language.
  ZopSetLanguage("ENGLISH");
  EXPECT_EQ(run(look), 0);
  EXPECT_EQ(title, "Color selection");
  EXPECT_EQ(cancel, "Cancel");
  EXPECT_STREQ(zopGetColorText("lum"), "Lum");
  EXPECT_EQ(zopGetColorText("Red"), nullptr);  // keys compare exactly
}

TEST_F(ColorDialogTest, InitialColourInBrowserFieldsAndSample) {
  std::vector<std::string> shown;
  std::string browser;
  PlatPixels sample;
  EXPECT_EQ(run([&](const Parts& p) {
              // Everything is copied before the click on OK, after which the controls are gone.
              shown = values(p);
              browser = ZopGetAttribute(p.browser, "RGB");
              sample = plat_test_window_pixels(hwnd(p.sample));
              click(p.ok);
            }),
            1);
  EXPECT_EQ(shown, (std::vector<std::string>{"255", "0", "0", "0", "0.50", "1.00"}));
  EXPECT_EQ(browser, "255 0 0");
  ASSERT_EQ(sample.width, 80);
  ASSERT_EQ(sample.height, 50);
  EXPECT_EQ(sample.at(40, 25), RGB(255, 0, 0));
  // Window pixels count rows from the top, unlike the renderers' planes.
  EXPECT_EQ(sample.at(40, 0), RGB(128, 128, 128));   // top row dark
  EXPECT_EQ(sample.at(0, 25), RGB(128, 128, 128));   // left column dark
  EXPECT_EQ(sample.at(79, 25), RGB(223, 223, 223));  // right column light
  EXPECT_EQ(sample.at(40, 49), RGB(223, 223, 223));  // bottom row light
  EXPECT_EQ(colour(), "255 0 0");
}

TEST_F(ColorDialogTest, TypedLightnessMakesBlack) {
  std::vector<std::string> shown;
  COLORREF centre = 0;
  EXPECT_EQ(run([&](const Parts& p) {
              typeInto(p.fields[4], "0");
              ZopSetFocus(p.fields[5]);  // leaving the field confirms it
              plat_test_pump();
              shown = values(p);
              centre = plat_test_window_pixels(hwnd(p.sample)).at(40, 25);
              click(p.cancel);
            }),
            0);
  // The lightness field keeps "0" as typed, and saturation keeps 1.00 although black by itself
  // would have none.
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "0", "0", "0", "0", "1.00"}));
  EXPECT_EQ(centre, RGB(0, 0, 0));
  EXPECT_EQ(colour(), "255 0 0");
  // Enter confirms the field, then presses OK.
  EXPECT_EQ(run([&](const Parts& p) {
              typeInto(p.fields[4], "0");
              plat_test_key(VK_RETURN);  // left to the dialog's own loop
            }),
            1);
  // Black rather than red shows that Enter confirmed the field before OK took the colour.
  EXPECT_EQ(colour(), "0 0 0");
}

TEST_F(ColorDialogTest, TypedRgbMakesGrey) {
  std::vector<std::string> shown;
  std::string browser;
  EXPECT_EQ(run([&](const Parts& p) {
              for (int i = 0; i < 3; ++i) {
                typeInto(p.fields[i], "128");
                // After blue, (2 + 1) % 3 leads back to red, so the last field is left and
                // confirmed too.
                ZopSetFocus(p.fields[(i + 1) % 3]);  // leaving a field confirms it too
                plat_test_pump();
              }
              shown = values(p);
              browser = ZopGetAttribute(p.browser, "RGB");
              click(p.ok);
            }),
            1);
  // Lightness is 128 / 255 = 0.502, shown with two decimals.
  EXPECT_EQ(shown, (std::vector<std::string>{"128", "128", "128", "0", "0.50", "0.00"}));
  EXPECT_EQ(browser, "128 128 128");
  EXPECT_EQ(colour(), "128 128 128");
}

TEST_F(ColorDialogTest, TheMaskRefusesWhatIsNoByte) {
  std::vector<std::string> shown;
  EXPECT_EQ(run([&](const Parts& p) {
              typeInto(p.fields[0], "256");  // the 6 cannot follow 25
              // 36 is accepted but the 0 is not, as hues end at 359; the mask drops the offending
              // key, not the whole text.
              typeInto(p.fields[3], "360");
              shown = values(p);
              click(p.cancel);
            }),
            0);
  EXPECT_EQ(shown[0], "25");
  EXPECT_EQ(shown[3], "36");
  EXPECT_EQ(colour(), "255 0 0");
}

TEST_F(ColorDialogTest, BrowserUpdatesFieldsAndSample) {
  std::vector<std::string> during, after;
  COLORREF centre = 0;
  EXPECT_EQ(run([&](const Parts& p) {
              POINT s = plat_test_client_to_screen(hwnd(p.browser), 5, 90);  // hue 180
              plat_test_mouse_down(0, s.x, s.y);
              plat_test_pump();
              // Client rows grow downwards, so y 175 is below the centre at 90, which makes the
              // hue 270 and not 90.
              s = plat_test_client_to_screen(hwnd(p.browser), 90, 175);  // hue 270
              plat_test_mouse_move(s.x, s.y);
              plat_test_pump();
              // Read with the button still down: the fields must follow the drag, not just the
              // release.
              during = values(p);
              s = plat_test_client_to_screen(hwnd(p.browser), 5, 90);
              plat_test_mouse_up(0, s.x, s.y);
              plat_test_pump();
              after = values(p);
              centre = plat_test_window_pixels(hwnd(p.sample)).at(40, 25);
              click(p.ok);
            }),
            1);
  // Hue 269.99998 in floats, truncated in the field.
  EXPECT_EQ(during, (std::vector<std::string>{"127", "0", "255", "269", "0.50", "1.00"}));
  EXPECT_EQ(after, (std::vector<std::string>{"0", "254", "255", "180", "0.50", "1.00"}));
  EXPECT_EQ(centre, RGB(0, 254, 255));
  EXPECT_EQ(colour(), "0 254 255");
}

TEST_F(ColorDialogTest, EveryOtherEndLeavesTheColour) {
  struct {
    const char* how;
    std::function<void(const Parts&)> end;
  } cases[] = {
      {"cancel", [](const Parts& p) { click(p.cancel); }},
      {"escape",
       [](const Parts& p) {
         // Leaving the green field confirms the typed 77, so Escape has a changed colour to
         // discard.
         ZopSetFocus(p.fields[0]);
         plat_test_pump();
         plat_test_key(VK_ESCAPE);  // left to the dialog's own loop
       }},
      {"close box",
       [](const Parts& p) { SendMessageA(hwnd(p.dialog), WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run([&](const Parts& p) {
                typeInto(p.fields[1], "77");
                c.end(p);
              }),
              0)
        << c.how;
    EXPECT_EQ(colour(), "255 0 0") << c.how;
    // A dialog left open with nothing more scripted also returns 0, but records a failure; this
    // check tells that from a real cancel.
    EXPECT_TRUE(failures.empty()) << c.how;
    failures.clear();
  }
  // A name that outlived its dialog would lead parts() to dead controls.
  EXPECT_EQ(ZopGetHandle("ZopGetColorOkButton"), nullptr);  // destroyed with the dialog
}

TEST_F(ColorDialogTest, NothingScriptedFailsInsteadOfWaiting) {
  EXPECT_EQ(ZopGetColor(10, 10, &rgb[0], &rgb[1], &rgb[2]), 0);
  ASSERT_EQ(failures.size(), 1u);
  // The failure was expected, so it is taken off the list before the test ends.
  failures.clear();
  EXPECT_EQ(colour(), "255 0 0");
}

}  // namespace
