// Font smoothing: the setting and the blend of grey-scale glyph pixels.
#include "smoothing.h"

#include <cstdlib>
#include <cstring>

#include <win32/testing.h>

#include "display/display.h"
#include "paint.h"
#include "reset.h"

namespace gdi {
namespace {

// Keeps one process-wide smoothing choice, decides from it whether a piece of text gets grey-scale
// glyphs, and blends such glyphs into a surface. An explicit choice wins; while none is made, the
// screen state and the environment are looked at afresh on each query.
enum class Setting { Default, On, Off };
Setting g_setting = Setting::Default;

}  // namespace

bool font_smoothing() {
  if (g_setting != Setting::Default) return g_setting == Setting::On;
  if (!display::on_screen()) return false;
  const char* v = std::getenv("ZOP_FONTSMOOTHING");
  return !(v && std::strcmp(v, "0") == 0);
}

void set_font_smoothing(bool on) { g_setting = on ? Setting::On : Setting::Off; }
void font_smoothing_reset() { g_setting = Setting::Default; }
[[maybe_unused]] const bool kResetHooked = (plat::register_reset(plat::kResetGdi, &font_smoothing_reset), true);

bool smooth_text(const DC& dc, const LOGFONTA& lf) {
  return dc.kind != DcKind::Memory && lf.lfQuality != NONANTIALIASED_QUALITY && screen_bpp() == 32 &&
         font_smoothing();
}

void put_text_pixel(Surface& s, int x, int y, uint32_t color, uint8_t a) {
  // Nothing is blended at full coverage or off 32 bits: coverage is cut at half, so 127 draws
  // nothing and 128 draws the full colour.
  if (a == 255 || s.bpp != 32) {
    if (a >= 128) s.put(x, y, color);
    return;
  }
  const uint32_t d = s.get(x, y);
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t fc = (color >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    // Adding 127 rounds to nearest: colour 100 over 0 with coverage 130 gives 13127 / 255 = 51,
    // not 50.
    out |= ((fc * a + dc * (255 - a) + 127) / 255) << shift;
  }
  s.put(x, y, out);
}

}  // namespace gdi

void plat_test_set_font_smoothing(bool on) { gdi::set_font_smoothing(on); }
