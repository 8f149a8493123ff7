// Realised fonts: a LOGFONT mapped to a Liberation face (found with fontconfig), sized by the
// LOGFONT height rules, with its TEXTMETRIC and a cache of 1-bit hinted glyphs.
#pragma once

#include <win32/gdi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gdi {

struct Glyph {
  int width = 0, height = 0;  // bitmap size
  int left = 0, top = 0;      // bitmap offset from the pen position (top: rows above the baseline)
  int advance = 0;            // integer advance in pixels
  int pitch = 0;
  std::vector<uint8_t> bits;  // 1 bit per pixel, most significant bit first
  bool on(int x, int y) const { return (bits[(size_t)y * pitch + x / 8] >> (7 - x % 8)) & 1; }
};

class RealFont {
 public:
  virtual ~RealFont() = default;
  virtual const TEXTMETRICA& metrics() const = 0;
  // The glyph of a Windows-1252 byte.
  virtual const Glyph& glyph(uint8_t ch) = 0;
  int underline_pos = 0, underline_thickness = 1;  // rows below the baseline
  int strike_pos = 0;                              // rows above the baseline
  std::string family;                              // the face actually used
};

// The realised font for a LOGFONT (cached; never null: a missing font file falls back to
// a built-in box font so drawing still works).
RealFont& realize(const LOGFONTA& lf);
// Which family a LOGFONT maps to: "Liberation Sans", "Liberation Serif" or "Liberation Mono".
const char* map_family(const LOGFONTA& lf);
// Unicode code point of a Windows-1252 byte.
uint32_t cp1252(uint8_t ch);

void fonts_reset();

}  // namespace gdi
