// Realised fonts: a LOGFONT mapped to a Liberation face (found with fontconfig), sized by the
// LOGFONT height rules, with its TEXTMETRIC and caches of 1-bit hinted and grey-scale glyphs.
#pragma once

#include <win32/gdi.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi {

// Unicode code point of a Windows-1252 byte.
uint32_t cp1252(uint8_t ch);

struct Glyph {
  int width = 0, height = 0;  // bitmap size
  int left = 0, top = 0;      // bitmap offset from the pen position (top: rows above the baseline)
  int advance = 0;            // integer advance in pixels
  int pitch = 0;
  bool grey = false;          // bits: one coverage byte per pixel (0..255) instead of one bit
  std::vector<uint8_t> bits;  // 1 bit per pixel, most significant bit first
  bool on(int x, int y) const { return (bits[(size_t)y * pitch + x / 8] >> (7 - x % 8)) & 1; }
  // Coverage of pixel (x, y), 0..255.
  uint8_t cover(int x, int y) const { return grey ? bits[(size_t)y * pitch + x] : on(x, y) ? 255 : 0; }
};

// A glyph cache by code point: a table for the first 256, a map above.
class GlyphCache {
 public:
  Glyph* find(uint32_t cp) {
    if (cp < 256) return loaded_[cp] ? &low_[cp] : nullptr;
    auto it = high_.find(cp);
    return it == high_.end() ? nullptr : &it->second;
  }
  Glyph& add(uint32_t cp) {
    if (cp < 256) {
      loaded_[cp] = true;
      return low_[cp];
    }
    return high_[cp];
  }

 private:
  Glyph low_[256];
  bool loaded_[256] = {};
  std::unordered_map<uint32_t, Glyph> high_;
};

class RealFont {
 public:
  virtual ~RealFont() = default;
  virtual const TEXTMETRICA& metrics() const = 0;
  // The 1-bit glyph of a code point; its advance is the one text is measured with.
  virtual const Glyph& glyph_of(uint32_t cp) = 0;
  // The grey-scale glyph of a code point, placed at the same advance (1-bit where the font has
  // no outlines).
  virtual const Glyph& smooth_glyph_of(uint32_t cp) { return glyph_of(cp); }
  // The glyph of a Windows-1252 byte.
  const Glyph& glyph(uint8_t ch) { return glyph_of(cp1252(ch)); }
  int underline_pos = 0, underline_thickness = 1;  // rows below the baseline
  int strike_pos = 0;                              // rows above the baseline
  std::string family;                              // the face actually used
};

// The realised font for a LOGFONT (cached; never null: a missing font file falls back to
// a built-in box font so drawing still works).
RealFont& realize(const LOGFONTA& lf);
// Which family a LOGFONT maps to: "Liberation Sans", "Liberation Serif" or "Liberation Mono".
const char* map_family(const LOGFONTA& lf);
// The families whose regular face fontconfig found, in name order.
std::vector<std::string> font_families();
void fonts_reset();

}  // namespace gdi
