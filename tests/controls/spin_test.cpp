// The spin and the spinbox on the test surface: arrow images, steps from Shift and Ctrl, and the
// control that "SPIN_CB" receives.
#include "../toolkit/win/mapped_fixture.h"

#include <utility>
#include <vector>

#include "zopattrib.h"
#include "zopspin.h"

namespace {

// Filled by onSpin in call order and compared whole, so an extra, missing or reordered call fails
// a test. It is global and outlives each fixture, which is why SetUp clears it.
std::vector<std::pair<Zhandle*, int>> steps;
int onSpin(Zhandle* control, int step) {
  steps.emplace_back(control, step);
  return ZOP_DEFAULT;
}

class SpinTest : public MappedTest {
 protected:
  Zhandle* dialog = nullptr;
  void SetUp() override {
    MappedTest::SetUp();
    zopSpinOpen();
    steps.clear();
    // Registered by name, so a test switches the callback on by setting "SPIN_CB" to "onspin". The
    // pointer must be called back with onSpin's real signature, since the casts hide it from the
    // compiler.
    ZopSetFunction("onspin", reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(onSpin)));
  }
  void TearDown() override {
    // Still null when a test stops before show(). The controls go before zopSpinClose() and the
    // base teardown.
    if (dialog) ZopDestroy(dialog);
    zopSpinClose();
    MappedTest::TearDown();
  }
  void show(Zhandle* content) {
    dialog = mapped(ZopDialog(content));
    // The fixed grey lets the pixel test compare against RGB(192, 192, 192) exactly.
    ZopSetAttribute(dialog, "BGCOLOR", "192 192 192");
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
  }
  // The up (0) or down (1) arrow button of a spin box.
  static Zhandle* arrow(Zhandle* spin, int which) {
    Zhandle* up = ZopGetFirstChild(spin);
    return which ? ZopGetNextChild(spin, up) : up;
  }
  void click(Zhandle* button, int vk = 0) {
    // The modifier goes down before the click and up after it, with a pump between, so it is held
    // while the click is handled. Zero means no modifier.
    if (vk) plat_test_key_down(vk);
    plat_test_pump();
    plat_test_click_client(hwnd(button), 3, 3);
    plat_test_pump();
    if (vk) plat_test_key_up(vk);
    plat_test_pump();
  }
};

TEST_F(SpinTest, ArrowImagesAreBlackTrianglesOnTheBackground) {
  Zhandle* up = ZopGetHandle("zopspin_up_img");
  Zhandle* down = ZopGetHandle("zopspin_down_img");
  ASSERT_NE(up, nullptr);
  ASSERT_NE(down, nullptr);
  EXPECT_STREQ(ZopGetAttribute(up, "WIDTH"), "11");
  EXPECT_STREQ(ZopGetAttribute(up, "HEIGHT"), "7");
  EXPECT_STREQ(ZopGetAttribute(up, "0"), "0 0 0");
  EXPECT_STREQ(ZopGetAttribute(up, "1"), "BGCOLOR");
  Zhandle* spin = ZopSpin();
  show(spin);
  // Inside the button's dark right and bottom edges: black rows of 1, 3, 5, 7 and 9 pixels
  // growing downwards for the up arrow, on the button's grey.
  auto triangle = [](HWND w) {
    PlatPixels p = plat_test_window_pixels(w);
    std::vector<int> rows;
    bool grey = false;
    for (int y = 0; y < p.height - 1; ++y) {
      int black = 0;
      for (int x = 0; x < p.width - 1; ++x) {
        if (p.at(x, y) == RGB(0, 0, 0)) ++black;
        if (p.at(x, y) == RGB(192, 192, 192)) grey = true;
      }
      // Rows without black are dropped, so the result holds just the triangle's widths, wherever
      // it sits in the button.
      if (black) rows.push_back(black);
    }
    EXPECT_TRUE(grey);
    return rows;
  };
  EXPECT_EQ(triangle(hwnd(arrow(spin, 0))), (std::vector<int>{1, 3, 5, 7, 9}));
  EXPECT_EQ(triangle(hwnd(arrow(spin, 1))), (std::vector<int>{9, 7, 5, 3, 1}));
}

TEST_F(SpinTest, SpinboxStepsWithShiftAndCtrl) {
  Zhandle* text = ZopText("");
  Zhandle* box = ZopSpinbox(text);
  ZopSetAttribute(box, "SPIN_CB", "onspin");
  show(box);
  Zhandle* spin = ZopGetNextChild(box, ZopGetFirstChild(box));
  ASSERT_NE(spin, nullptr);
  click(arrow(spin, 0));
  click(arrow(spin, 0), VK_CONTROL);
  click(arrow(spin, 1), VK_SHIFT);
  // click() holds one key, so Shift is pressed here and Ctrl inside the call. Together they give
  // 100, against 10 for Ctrl and 2 for Shift.
  plat_test_key_down(VK_SHIFT);
  click(arrow(spin, 0), VK_CONTROL);
  plat_test_key_up(VK_SHIFT);
  click(arrow(spin, 1));
  using Steps = std::vector<std::pair<Zhandle*, int>>;
  // The control reported is the spinbox, not the inner spin or its arrow. The closing -1 shows
  // that no modifier stays in effect after release.
  EXPECT_EQ(steps, (Steps{{box, 1}, {box, 10}, {box, -2}, {box, 100}, {box, -1}}));
}

TEST_F(SpinTest, OtherButtonsAndMissingCallbacksDoNothing) {
  Zhandle* spin = ZopSpin();
  show(spin);
  click(arrow(spin, 0));  // no SPIN_CB anywhere up the parents
  EXPECT_TRUE(steps.empty());
  ZopSetAttribute(dialog, "SPIN_CB", "onspin");  // inherited from the dialog
  POINT at = plat_test_client_to_screen(hwnd(arrow(spin, 0)), 3, 3);
  // The callback is now reachable through the dialog, so an empty list can only come from the
  // button used.
  plat_test_mouse_down(1, at.x, at.y);
  plat_test_mouse_up(1, at.x, at.y);
  plat_test_pump();
  EXPECT_TRUE(steps.empty());
  click(arrow(spin, 1));
  using Steps = std::vector<std::pair<Zhandle*, int>>;
  // The callback is found on the dialog, yet the control passed is the spin itself.
  EXPECT_EQ(steps, (Steps{{spin, -1}}));
}

TEST_F(SpinTest, ForgedControlNeverReachesTheCallback) {
  EXPECT_TRUE(zopAttribIsPointer("_SPIN_BOX"));
  Zhandle* spin = ZopSpin();
  ZopSetAttribute(spin, "SPIN_CB", "onspin");
  show(spin);
  ZopStoreAttribute(spin, "_SPIN_BOX", "xy");
  click(arrow(spin, 0));
  using Steps = std::vector<std::pair<Zhandle*, int>>;
  // The step still arrives, but the string stored under the pointer attribute is passed on as
  // null.
  EXPECT_EQ(steps, (Steps{{nullptr, 1}}));
}

}  // namespace
