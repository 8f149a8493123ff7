// Unmapping: destroying elements takes their native windows, window classes and menus with them,
// children before parents, and a shown dialog that goes away stops counting as shown.
#include <algorithm>
#include <string>

#include "mapped_fixture.h"

namespace {

class UnmapTest : public MappedTest {
 protected:
  static std::string className(HWND w) {
    char name[256] = {0};
    GetClassNameA(w, name, 255);
    return name;
  }
  static bool registered(const std::string& name) {
    WNDCLASSA wc;
    // GetClassInfoA fails for a class that isn't registered, so its result answers the question
    // and the filled structure is ignored.
    return GetClassInfoA(zopwinInstance, name.c_str(), &wc) != 0;
  }
};

TEST_F(UnmapTest, DestroyingADialogDestroysItsWindowsChildrenFirst) {
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* text = ZopText(nullptr);
  Zhandle* canvas = ZopCanvas(nullptr);
  ZopSetAttribute(canvas, "RASTERSIZE", "40x40");
  Zhandle* dialog = mapped(ZopDialog(ZopVbox(button, text, canvas, nullptr)));
  // Handles and class names are copied out now, because after ZopDestroy the elements are gone and
  // can't be asked.
  HWND windows[] = {hwnd(button), hwnd(text), hwnd(canvas), hwnd(dialog)};
  std::string dialogClass = className(hwnd(dialog)), canvasClass = className(hwnd(canvas));
  ASSERT_TRUE(registered(dialogClass));
  ASSERT_TRUE(registered(canvasClass));
  // Counted with all four windows alive. The vbox has none of its own, which is why the difference
  // below is 4 and not 5.
  int before = plat_test_live_windows();

  // The trace covers the destruction alone, so the WM_DESTROY messages in it belong to this
  // dialog.
  plat_test_trace_start();
  ZopDestroy(dialog);
  plat_test_trace_stop();
  for (HWND w : windows) EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(plat_test_live_windows(), before - 4);
  EXPECT_FALSE(registered(dialogClass));
  EXPECT_FALSE(registered(canvasClass));
  // The lookup from window to element must forget the window too, or a later message could lead to
  // a freed element.
  EXPECT_EQ(zopwinElementFromWindow(windows[0]), nullptr);
  // Each control's WM_DESTROY comes before the dialog's.
  std::vector<HWND> order;
  for (const PlatTraceEntry& m : plat_test_trace())
    if (m.message == WM_DESTROY) order.push_back(m.hwnd);
  // Gives a window's position in the destruction order, or the length of the list if it isn't
  // there.
  auto at = [&](HWND w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  ASSERT_EQ(order.size(), 4u);
  EXPECT_LT(at(windows[0]), at(windows[3]));
  EXPECT_LT(at(windows[2]), at(windows[3]));
  // A canvas made afterwards registers a class name of its own again.
  Zhandle* next = ZopCanvas(nullptr);
  mapped(ZopDialog(next));
  // Each canvas has its own class, which lets a cursor or background be changed for one canvas
  // alone. A new canvas therefore gets a new name with the same ZOPCnv prefix.
  EXPECT_NE(className(hwnd(next)), canvasClass);
  EXPECT_EQ(className(hwnd(next)).rfind("ZOPCnv", 0), 0u);
}

TEST_F(UnmapTest, TheClassBrushOfADialogSurvivesItsClass) {
  // The dialog's brush comes from the brush cache and serves the next dialog of that colour.
  Zhandle* first = ZopDialog(ZopFill());
  ZopSetAttribute(first, "BGCOLOR", "10 20 30");
  mapped(first);
  HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(hwnd(first), GCLP_HBRBACKGROUND));
  ZopDestroy(first);
  // A class background can also be a system colour number plus one instead of a brush handle. Such
  // small values name no GDI object, so there is nothing to query.
  if (brush && reinterpret_cast<uintptr_t>(brush) > 64) {
    LOGBRUSH info{};
    // GetObjectA returns 0 for a handle that has been deleted. Unregistering the class must leave
    // the brush alone, because the cache still hands it out.
    EXPECT_NE(GetObjectA(brush, sizeof info, &info), 0) << "the cached brush was deleted";
  }
  Zhandle* second = ZopDialog(ZopFill());
  ZopSetAttribute(second, "BGCOLOR", "10 20 30");
  mapped(second);
  // The same colour gives the very same handle, which shows that the brush was taken from the
  // cache and not created anew.
  EXPECT_EQ(reinterpret_cast<HBRUSH>(GetClassLongPtrA(hwnd(second), GCLP_HBRBACKGROUND)), brush);
}

TEST_F(UnmapTest, DestroyingAShownDialogLowersTheVisibleCount) {
  Zhandle* kept = mapped(ZopDialog(ZopButton("k", nullptr)));
  Zhandle* gone = mapped(ZopDialog(ZopButton("g", nullptr)));
  ZopShowXY(kept, 0, 0);
  ZopShowXY(gone, 0, 0);
  EXPECT_EQ(zopwinGetVisibleCount(), 2);
  // Destroyed while shown, without ZopHide first, so the destruction itself has to lower the
  // count.
  ZopDestroy(gone);
  EXPECT_EQ(zopwinGetVisibleCount(), 1);
  // A hidden dialog did not count, so destroying it changes nothing.
  Zhandle* hidden = mapped(ZopDialog(ZopButton("h", nullptr)));
  ZopDestroy(hidden);
  EXPECT_EQ(zopwinGetVisibleCount(), 1);
  ZopHide(kept);
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
}

Zhandle* doomedDialog = nullptr;
int destroyDialog(Zhandle*) {
  // Runs from a timer inside the popup's own modal loop, so the dialog goes away while ZopPopup is
  // still waiting on it.
  ZopDestroy(doomedDialog);
  // Lets the test see that the callback really ran.
  doomedDialog = nullptr;
  return ZOP_DEFAULT;
}

TEST_F(UnmapTest, ATimerThatDestroysTheModalDialogEndsItsPopup) {
  // A shown owner is needed because the popup disables it. The test ends by checking that it was
  // enabled again.
  Zhandle* owner = mapped(ZopDialog(ZopButton("o", nullptr)));
  ZopShowXY(owner, 0, 0);
  doomedDialog = ZopDialog(ZopButton("d", nullptr));
  ZopSetFunction("destroy_dialog", destroyDialog);
  Zhandle* timer = ZopTimer();
  ZopSetAttributes(timer, "TIME=100, ACTION_CB=destroy_dialog");
  ZopSetAttribute(timer, "RUN", "YES");
  // Returns only when the dialog has ended, here by its destruction after 100 on the timer. No
  // button is pressed to close it.
  EXPECT_EQ(ZopPopup(doomedDialog, 0, 0), 0);
  // The timer would go on firing with doomedDialog now null, so it is stopped before anything else
  // runs.
  ZopSetAttribute(timer, "RUN", "NO");
  EXPECT_EQ(doomedDialog, nullptr);
  EXPECT_EQ(zopwinModalLevel(), -1);
  EXPECT_EQ(zopwinModalActive(), 0);
  EXPECT_EQ(zopwinGetVisibleCount(), 1);
  // The owner is usable again.
  EXPECT_TRUE(IsWindowEnabled(hwnd(owner)));
  EXPECT_TRUE(failures.empty());
}

TEST_F(UnmapTest, DestroyingTheOnlyShownDialogLetsTheMainLoopEnd) {
  Zhandle* dialog = mapped(ZopDialog(ZopButton("x", nullptr)));
  ZopShowXY(dialog, 0, 0);
  // Runs once the loop is going. The pointer is captured by value, so it doesn't depend on the
  // local variable.
  plat_test_script([dialog] { ZopDestroy(dialog); });
  EXPECT_EQ(ZopMainLoop(), 0);
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
  EXPECT_TRUE(failures.empty());
}

TEST_F(UnmapTest, MenusAndImagesReleaseTheirNativeObjects) {
  Zhandle* item = ZopItem("i", nullptr);
  Zhandle* menu = ZopMenu(item, nullptr);
  // A menu can be mapped on its own, without a dialog. It then has only its element to release it.
  ZopMap(menu);
  HMENU native = static_cast<HMENU>(menu->nativeHandle);
  ASSERT_TRUE(IsMenu(native));
  ZopDestroy(menu);
  EXPECT_FALSE(IsMenu(native));

  // One byte for each pixel, so a 2 by 2 image takes four.
  unsigned char pixels[4] = {0, 1, 1, 0};
  Zhandle* image = ZopImage(2, 2, pixels);
  ZopMap(image);
  ASSERT_NE(image->nativeHandle, nullptr);
  // Taken before the cached bitmap is created. That adds one, so coming back to this number means
  // that destroying the image deleted the bitmap it had been given.
  int bitmaps = plat_test_gdi_objects(OBJ_BITMAP);
  HBITMAP cached = CreateBitmap(2, 2, 1, 32, nullptr);
  // Stores the bare handle in the attribute, in the place where the image keeps a bitmap made from
  // itself.
  ZopSetAttribute(image, "ZOPWIN_HBITMAP", cached);
  ZopDestroy(image);
  EXPECT_EQ(plat_test_gdi_objects(OBJ_BITMAP), bitmaps);
}

}  // namespace
