// Device contexts and object lifetime: selection, deletion, stale handles, live counts, clip
// regions, SaveDC, and window DCs on a surface described by a stand-in window manager.
#include "gdi_fixture.h"

#include <win32/kernel.h>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Inherits the reset before and after each test, so the live counts checked below start from zero
// and no handle carries over.
class Dc : public GdiTest {};

TEST_F(Dc, SelectObjectReturnsThePreviousObject) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN p1 = CreatePen(PS_SOLID, 1, kRed), p2 = CreatePen(PS_DOT, 1, kWhite);
  // The first selection into a new DC returns its default pen, which is kept so that it can go
  // back in before the cleanup.
  HGDIOBJ stock_pen = SelectObject(dc, p1);
  EXPECT_EQ(stock_pen, GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, p2), (HGDIOBJ)p1);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), (HGDIOBJ)p2);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(GetObjectType(GetCurrentObject(dc, OBJ_BITMAP)), (DWORD)OBJ_BITMAP);
  // p1 was displaced by the second selection, but p2 is still in the DC. Putting the stock pen
  // back frees it, so both deletions below act on unselected pens.
  SelectObject(dc, stock_pen);
  DeleteObject(p1);
  DeleteObject(p2);
  DeleteDC(dc);
}

TEST_F(Dc, DeleteDcDeselectsAndStaleHandlesFailHarmlessly) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 2, kRed);
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(dc, bm);
  SelectObject(dc, pen);
  SelectObject(dc, font);
  EXPECT_FALSE(DeleteObject(bm));  // still selected
  // An assertion, not an expectation, because everything after it relies on dc being a dead
  // handle.
  ASSERT_TRUE(DeleteDC(dc));
  // everything the DC held survives it and can be deleted now
  EXPECT_EQ(SelectObject(dc, pen), nullptr);
  // Clears the thread's last error, so that the code read below can only come from the SetBkColor
  // call.
  SetLastError(0);
  EXPECT_EQ(SetBkColor(dc, kRed), CLR_INVALID);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_FALSE(LineTo(dc, 3, 3));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(font));
  // The first deletion succeeded just above, so this one meets a handle that no longer names an
  // object; its type then reads as 0.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u);
  EXPECT_EQ(plat_test_gdi_objects(0), 0);
}

TEST_F(Dc, WrongKindsOfHandlesAreRefused) {
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  // Each call here passes a live handle of a kind the function does not accept, so the refusal
  // must come from checking the kind and not just from looking the handle up.
  EXPECT_EQ(GetTextColor((HDC)pen), CLR_INVALID);
  EXPECT_EQ(CreatePatternBrush((HBITMAP)pen), nullptr);
  EXPECT_EQ(SelectObject(dc, (HGDIOBJ)dc), nullptr);
  // DeleteObject refuses a DC and leaves it alive, which is why the cleanup still needs DeleteDC.
  EXPECT_FALSE(DeleteObject((HGDIOBJ)dc));
  // A number that no create call returned. The cast through uintptr_t widens it to pointer size
  // before it becomes a handle.
  EXPECT_EQ(SelectObject(dc, (HGDIOBJ)(uintptr_t)0x12345678), nullptr);
  DeleteObject(pen);
  DeleteDC(dc);
}

TEST_F(Dc, ABitmapLivesInOneDcAtATime) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(2, 2, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(a, bm);
  // Bitmap selection is exclusive: while a holds bm, b gets null back and keeps its own bitmap.
  EXPECT_EQ(SelectObject(b, bm), nullptr);
  SelectObject(a, old);
  EXPECT_NE(SelectObject(b, bm), nullptr);
  // bm is still selected into b, and a selected bitmap cannot be deleted, so b has to go before
  // DeleteObject(bm).
  DeleteDC(b);
  DeleteDC(a);
  DeleteObject(bm);
}

TEST_F(Dc, AFontCanSitInSeveralDcsAndSurvivesDeletionWhileSelected) {
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  HFONT f = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Times New Roman");
  SelectObject(a, f);
  SelectObject(b, f);
  TEXTMETRICA before, after;
  GetTextMetricsA(b, &before);
  EXPECT_TRUE(DeleteObject(f));
  GetTextMetricsA(b, &after);  // the DC keeps drawing with it until it selects another
  EXPECT_EQ(before.tmHeight, after.tmHeight);
  // The count drops as soon as DeleteObject succeeds, although both DCs still hold the font. It
  // counts live handles, not fonts in use.
  EXPECT_EQ(plat_test_gdi_objects(OBJ_FONT), 0);
  DeleteDC(a);
  DeleteDC(b);
}

TEST_F(Dc, LiveCountsFollowCreationAndDeletion) {
  EXPECT_EQ(plat_test_gdi_objects(0), 0);
  HBRUSH b1 = CreateSolidBrush(kRed), b2 = CreateHatchBrush(HS_CROSS, kRed);
  HRGN r = CreateRectRgn(0, 0, 2, 2);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(plat_test_gdi_objects(OBJ_BRUSH), 2);
  EXPECT_EQ(plat_test_gdi_objects(OBJ_REGION), 1);
  EXPECT_EQ(plat_test_gdi_objects(OBJ_DC), 1);
  // Type 0 asks for a total that leaves DCs out: two brushes and one region make 3, while the DC
  // counted just above is not included.
  EXPECT_EQ(plat_test_gdi_objects(0), 3);
  GetStockObject(GRAY_BRUSH);
  EXPECT_EQ(plat_test_gdi_objects(OBJ_BRUSH), 2);
  EXPECT_TRUE(DeleteObject(GetStockObject(GRAY_BRUSH)));  // stock objects ignore it
  EXPECT_EQ(GetObjectType(GetStockObject(GRAY_BRUSH)), (DWORD)OBJ_BRUSH);
  DeleteObject(b1);
  DeleteObject(b2);
  DeleteObject(r);
  DeleteDC(dc);
  EXPECT_EQ(plat_test_gdi_objects(0), 0);
  // Checked on its own because a leaked DC would not show in the type 0 total.
  EXPECT_EQ(plat_test_gdi_objects(OBJ_DC), 0);
}

TEST_F(Dc, GetObjectDescribesWhatWasCreated) {
  HPEN pen = CreatePen(PS_DASH, 1, kRed);
  LOGPEN lp;
  // GetObjectA returns the number of bytes written. The assertion stops the test before it reads a
  // structure that was not filled.
  ASSERT_EQ(GetObjectA(pen, sizeof lp, &lp), (int)sizeof lp);
  EXPECT_EQ(lp.lopnStyle, (UINT)PS_DASH);
  EXPECT_EQ(lp.lopnColor, kRed);
  HFONT f = CreateFontA(-15, 0, 0, 0, FW_BOLD, 1, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, 0, 0, FF_SWISS, "Arial");
  LOGFONTA lf;
  ASSERT_EQ(GetObjectA(f, sizeof lf, &lf), (int)sizeof lf);
  // The height comes back with its sign. In GDI a negative value asks for a character height and a
  // positive one for a cell height, so the sign carries meaning.
  EXPECT_EQ(lf.lfHeight, -15);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  DWORD dashes[2] = {4, 2};
  LOGBRUSH lb{BS_SOLID, kWhite, 0};
  // The 2 is the number of entries in dashes, which PS_USERSTYLE needs. Pens made this way report
  // OBJ_EXTPEN, so code that tests only for OBJ_PEN would miss them.
  HPEN ext = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, &lb, 2, dashes);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(GetObjectType(ext), (DWORD)OBJ_EXTPEN);
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 2, &lb, 0, nullptr), nullptr);  // cosmetic: width 1
  DeleteObject(pen);
  DeleteObject(f);
  DeleteObject(ext);
}

TEST_F(Dc, SelectClipRgnCopiesTheRegion) {
  Canvas cv(10, 10);
  HRGN r = CreateRectRgn(2, 2, 5, 5);
  EXPECT_EQ(SelectClipRgn(cv.dc, r), SIMPLEREGION);
  SetRectRgn(r, 0, 0, 10, 10);  // changes nothing for the DC
  DeleteObject(r);
  RECT box;
  EXPECT_EQ(GetClipBox(cv.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{2, 2, 5, 5}));
  PatBlt(cv.dc, 0, 0, 10, 10, WHITENESS);
  // The clip is lifted before the pixels are read. GetPixel answers CLR_INVALID outside the clip,
  // and bounds() would take that for a painted pixel.
  SelectClipRgn(cv.dc, nullptr);
  EXPECT_EQ(cv.bounds(), (RECT{2, 2, 5, 5}));
  // With no clip region set, the exclusion starts from the whole 10x10 bitmap. Removing rows 0 to
  // 4 leaves one rectangle, {0, 5, 10, 10}, hence SIMPLEREGION.
  ExcludeClipRect(cv.dc, 0, 0, 10, 5);
  EXPECT_EQ(GetClipBox(cv.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{0, 5, 10, 10}));
  // GetClipRgn fills a region that already exists, so an empty one is made first. It returns 1
  // when the DC has a clip region and 0 when it has none.
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(cv.dc, got), 1);
  EXPECT_TRUE(PtInRegion(got, 3, 7));
  SelectClipRgn(cv.dc, nullptr);
  EXPECT_EQ(GetClipRgn(cv.dc, got), 0);
  DeleteObject(got);
}

TEST_F(Dc, SaveDcRestoresAttributesObjectsAndClip) {
  Canvas cv(10, 10);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SetTextColor(cv.dc, kRed);
  int level = SaveDC(cv.dc);
  EXPECT_EQ(level, 1);
  SelectObject(cv.dc, pen);
  SetTextColor(cv.dc, kWhite);
  IntersectClipRect(cv.dc, 0, 0, 1, 1);
  SetViewportOrgEx(cv.dc, 3, 3, nullptr);
  // -1 names the most recent save. Restoring it also removes it from the stack, so asking for
  // level 1 afterwards fails.
  ASSERT_TRUE(RestoreDC(cv.dc, -1));
  EXPECT_EQ(GetTextColor(cv.dc), kRed);
  EXPECT_EQ(GetCurrentObject(cv.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  RECT box;
  GetClipBox(cv.dc, &box);
  // GetClipBox answers in logical units, so this covers the viewport too: an origin left at (3, 3)
  // would give {-3, -3, 7, 7}.
  EXPECT_EQ(box, (RECT{0, 0, 10, 10}));
  EXPECT_FALSE(RestoreDC(cv.dc, 1));
  // The restore put the black pen back in the DC, so pen is no longer selected here.
  DeleteObject(pen);
}

TEST_F(Dc, ViewportOriginOffsetsDrawing) {
  Canvas cv(10, 10);
  SetViewportOrgEx(cv.dc, 4, 3, nullptr);
  SetPixelV(cv.dc, 1, 1, kWhite);
  // at() reads through the same DC and its mapping, so the origin goes back to zero first. The
  // pixel set at (1, 1) is then found at (1 + 4, 1 + 3) = (5, 4).
  SetViewportOrgEx(cv.dc, 0, 0, nullptr);
  EXPECT_EQ(cv.at(5, 4), kWhite);
  EXPECT_EQ(cv.count(kWhite), 1);
}

// ---- window DCs ---------------------------------------------------------------------------------

struct FakeWindows {
  // The state is static because provide() is registered as a plain function address with no
  // context argument. WindowDc::SetUp sets all four fields before each test.
  static inline gdi::Surface* surface = nullptr;
  static inline POINT client{0, 0};
  static inline std::vector<RECT> visible;
  static inline bool alive = true;
  // Returning false means that the window is gone, and out is then left untouched. Otherwise whole
  // selects between the full 40x30 window at (0, 0) and the 30x20 client area at client. The
  // visible list is in surface coordinates in both cases.
  static bool provide(HWND, bool whole, gdi::WindowGeometry* out) {
    if (!alive) return false;
    out->surface = surface;
    out->origin = whole ? POINT{0, 0} : client;
    out->visible = visible;
    out->extent = whole ? SIZE{40, 30} : SIZE{30, 20};
    return true;
  }
};

class WindowDc : public GdiTest {
 protected:
  // provide() never looks at this value; it only has to come back unchanged from WindowFromDC.
  HWND hwnd = reinterpret_cast<HWND>(uintptr_t{0x10010});
  void SetUp() override {
    GdiTest::SetUp();
    FakeWindows::surface = gdi::surface_create(40, 30, RGB(0, 0, 0));
    FakeWindows::client = POINT{5, 8};
    // The client area in surface coordinates: origin (5, 8) plus 30x20 gives right 35 and bottom
    // 28.
    FakeWindows::visible = {RECT{5, 8, 35, 28}};
    FakeWindows::alive = true;
    gdi::set_window_geometry_provider(&FakeWindows::provide);
  }
  void TearDown() override {
    // The provider is removed before the surface is destroyed, so no geometry query can hand out a
    // dangling surface pointer.
    gdi::set_window_geometry_provider(nullptr);
    gdi::surface_destroy(FakeWindows::surface);
    GdiTest::TearDown();
  }
};

TEST_F(WindowDc, DrawsAtTheClientOriginClippedToTheVisibleArea) {
  HDC dc = gdi::window_dc_create(hwnd, false, false);
  HBRUSH br = CreateSolidBrush(kRed);
  // Reaches past the client area on all four sides, so the red can only stop at its edges through
  // clipping.
  RECT all{-10, -10, 100, 100};
  FillRect(dc, &all, br);
  PlatPixels client = plat_test_window_pixels(hwnd);
  EXPECT_EQ(client.width, 30);
  EXPECT_EQ(client.height, 20);
  EXPECT_EQ(client.at(0, 0), kRed);
  PlatPixels whole = plat_test_window_pixels(hwnd, true);
  EXPECT_EQ(whole.at(4, 8), RGB(0, 0, 0));  // non-client area untouched
  // Client (0, 0) is surface (5, 8). Column 4 lies just left of it, and column 35 is the first one
  // past the right edge.
  EXPECT_EQ(whole.at(5, 8), kRed);
  EXPECT_EQ(whole.at(35, 8), RGB(0, 0, 0));
  EXPECT_EQ(WindowFromDC(dc), hwnd);
  EXPECT_TRUE(gdi::window_dc_release(dc));
  EXPECT_EQ(GetObjectType(dc), 0u);  // a common DC is gone after release
  DeleteObject(br);
}

TEST_F(WindowDc, OwnDcKeepsItsStateAcrossReleaseAndFollowsMoves) {
  HDC dc = gdi::window_dc_create(hwnd, false, true);
  HPEN pen = CreatePen(PS_SOLID, 1, kWhite);
  SelectObject(dc, pen);
  SetBkColor(dc, kRed);
  EXPECT_TRUE(gdi::window_dc_release(dc));
  EXPECT_EQ(GetBkColor(dc), kRed);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), (HGDIOBJ)pen);
  // The fields change first and geometry_changed() follows, so a query made in response sees the
  // new position.
  FakeWindows::client = POINT{0, 0};  // the window moved on its surface
  FakeWindows::visible = {RECT{0, 0, 40, 30}};
  gdi::geometry_changed();
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 3, 0);
  PlatPixels whole = plat_test_window_pixels(hwnd, true);
  EXPECT_EQ(whole.at(0, 0), kWhite);
  // The line to x = 3 leaves out its end, so x = 2 is its last pixel. With the old origin the line
  // would have started at surface (5, 8).
  EXPECT_EQ(whole.at(2, 0), kWhite);
  FakeWindows::alive = false;  // destroyed: drawing does nothing, nothing crashes
  gdi::geometry_changed();
  // The DC handle is still valid, so the call reports success with nothing to draw on. A deleted
  // DC would return FALSE instead.
  EXPECT_TRUE(LineTo(dc, 9, 9));
  // Releasing an own DC keeps it alive, so it needs this explicit destroy, which also comes before
  // the deletion of the pen selected into it.
  gdi::window_dc_destroy(dc);
  EXPECT_EQ(GetObjectType(dc), 0u);
  DeleteObject(pen);
}

TEST_F(WindowDc, PaintRegionRestrictsOutputBesideTheClipRegion) {
  HDC dc = gdi::window_dc_create(hwnd, false, true);
  HRGN update = CreateRectRgn(0, 0, 4, 4);
  gdi::dc_set_paint_region(dc, update);
  SelectClipRgn(dc, nullptr);  // does not lift the paint restriction
  // Asks for the whole client area, but only the 4x4 paint region may change: x = 3 turns white
  // and x = 4 stays black.
  PatBlt(dc, 0, 0, 30, 20, WHITENESS);
  gdi::dc_set_paint_region(dc, nullptr);
  PlatPixels client = plat_test_window_pixels(hwnd);
  EXPECT_EQ(client.at(3, 3), kWhite);
  EXPECT_EQ(client.at(4, 3), RGB(0, 0, 0));
  // The same call once the paint region is lifted now reaches (20, 10), so the restriction left
  // nothing behind in the DC.
  PatBlt(dc, 0, 0, 30, 20, WHITENESS);
  EXPECT_EQ(plat_test_window_pixels(hwnd).at(20, 10), kWhite);
  DeleteObject(update);
  gdi::window_dc_destroy(dc);
}

TEST_F(WindowDc, PngDumpWritesAReadableFile) {
  HDC dc = gdi::window_dc_create(hwnd, false, false);
  PatBlt(dc, 0, 0, 30, 20, WHITENESS);
  // The drawing lives on the window's surface, so it can still be read after the DC is released.
  gdi::window_dc_release(dc);
  std::string path = ::testing::TempDir() + "gdi_dump.png";
  ASSERT_TRUE(plat_test_write_png(plat_test_window_pixels(hwnd), path.c_str()));
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8];
  ASSERT_EQ(fread(sig, 1, 8, f), 8u);
  fclose(f);
  // A PNG file opens with an 8-byte signature whose second to fourth bytes spell PNG.
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  remove(path.c_str());
  EXPECT_FALSE(plat_test_write_png(plat_test_window_pixels(hwnd), "/nonexistent-dir/x.png"));
  EXPECT_FALSE(plat_test_write_png(PlatPixels{}, path.c_str()));
}

TEST_F(Dc, ScreenDcReportsTheDisplay) {
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1024);
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  // The depth changes while the DC is open, and the same handle reports the new values, so they
  // are not fixed when the DC is created.
  plat_test_set_screen_bpp(8);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
  EXPECT_EQ(GetDeviceCaps(dc, NUMRESERVED), 20);
  DeleteDC(dc);
}

TEST_F(Dc, PaletteOfSixteenColoursAfterTheTenSystemEntries) {
  plat_test_set_screen_bpp(8);
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  PALETTEENTRY sys[10];
  ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 10, sys), 10u);
  EXPECT_EQ(sys[1].peRed, 128);
  EXPECT_EQ(sys[9].peBlue, 240);
  // LOGPALETTE already contains one entry, so room for 26 more leaves one spare. The byte vector
  // supplies the variable-length tail.
  std::vector<BYTE> buf(sizeof(LOGPALETTE) + 26 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 26;
  for (int i = 0; i < 10; i++) lp->palPalEntry[i] = sys[i];
  // Entries 10 to 25 get the reds 3, 19, 35 and so on up to 243. PC_NOCOLLAPSE asks for a slot of
  // their own instead of a match with an existing system colour.
  for (int i = 0; i < 16; i++) lp->palPalEntry[10 + i] = PALETTEENTRY{(BYTE)(i * 16 + 3), 7, 9, PC_NOCOLLAPSE};
  HPALETTE pal = CreatePalette(lp);
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  EXPECT_GT(RealizePalette(dc), 0u);
  PALETTEENTRY back[26];
  EXPECT_EQ(GetPaletteEntries(pal, 0, 26, back), 26u);
  EXPECT_EQ(back[10].peRed, 3);
  EXPECT_EQ(back[25].peFlags, PC_NOCOLLAPSE);
  WORD count = 0;
  // For a palette, GetObject yields just a WORD with the number of entries.
  GetObjectA(pal, sizeof count, &count);
  EXPECT_EQ(count, 26);
  // colours snap to the realised palette or the static colours
  EXPECT_EQ(GetNearestColor(dc, RGB(20, 8, 8)), RGB(19, 7, 9));
  // Entry 10 + i has red 16 * i + 3, so i = 1 gives (19, 7, 9), one step away in each channel, at
  // index 11.
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(20, 8, 8)), 11u);
  // Takes pal out of the DC before it is deleted.
  SelectPalette(dc, old, FALSE);
  DeleteObject(pal);
  DeleteDC(dc);
}

}  // namespace
