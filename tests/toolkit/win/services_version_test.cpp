// The version dialog that opening shows when ZOP_VERSION is set.
#include <cstdlib>
#include <string>

#include "win_fixture.h"

namespace {

class VersionDialogTest : public DriverTest {
 protected:
  // Collected by the scripted action while the dialog is still up, so the tests can check them
  // after ZopOpen has returned.
  std::vector<std::string> texts;
  bool wasModal = false;
  void TearDown() override {
    unsetenv("ZOP_VERSION");
    DriverTest::TearDown();
  }
  // Opens again with ZOP_VERSION set; the scripted action reads the dialog and presses Ok.
  void openWithVersion(const char* language) {
    // Opening is what reads ZOP_VERSION, so the toolkit is closed first. The script has to be
    // queued before ZopOpen, because nothing after that call runs until the dialog has been
    // dismissed.
    ZopClose();
    ZopSetLanguage(language);
    setenv("ZOP_VERSION", "1", 1);
    plat_test_script([this] {
      wasModal = zopwinModalActive();
      HWND ok = nullptr;
      for (HWND w : plat_test_windows()) {
        PlatWindowInfo info = plat_test_window_info(w);
        if (!info.visible) continue;
        texts.push_back(info.text);
        if (info.text == "Ok") ok = w;
      }
      // A failed assertion returns from this lambda only, and then Ok is not clicked.
      ASSERT_NE(ok, nullptr);
      POINT p = centreOf(ok);
      plat_test_click(p.x, p.y);
    });
    ASSERT_EQ(ZopOpen(), 0);
    unsetenv("ZOP_VERSION");
  }
  bool shows(const std::string& text) const {
    for (const std::string& t : texts)
      if (t == text) return true;
    return false;
  }
};

TEST_F(VersionDialogTest, ShowsPortugueseTextsWhenNoLanguageWasSet) {
  openWithVersion(nullptr);
  EXPECT_TRUE(wasModal);
  // The byte E3 is ã in code page 1252. The escape ends at the o, which is not a hex digit.
  EXPECT_TRUE(shows("Vers\xE3o do ZOP/Windows"));
  EXPECT_TRUE(shows("vers\xE3o 2.3.1"));
  EXPECT_TRUE(shows("ZOP/Windows"));
  EXPECT_TRUE(shows("2005/04/18"));
  // Once Ok is pressed, the modal level is back at its empty value of -1 and the dialog has left
  // the visible count.
  EXPECT_EQ(zopwinModalLevel(), -1);
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
  EXPECT_STREQ(ZopGetLanguage(), "PORTUGUESE");
}

TEST_F(VersionDialogTest, ShowsEnglishTextsForEnglish) {
  openWithVersion("ENGLISH");
  EXPECT_TRUE(shows("ZOP/Windows Version"));
  EXPECT_TRUE(shows("version 2.3.1"));
  ZopSetLanguage(nullptr);
}

}  // namespace
