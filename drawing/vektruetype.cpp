// Software TrueType text: a 256-glyph cache rendered through FreeType once per font change (at
// the first text that needs it), the font search (working folder, VEKDIR, the user's fonts folder), placement and drawing.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <win32/kernel.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "veksim.h"
#include "vektruetype.h"

// Finds TrueType files, turns their glyphs into one-byte-per-pixel bitmaps and composes text
// images from them. vekSimFont and vekSimNativeFont translate a font request into a file and a
// size for vekTrueTypeOpen, which checks the font, stores its line metrics and leaves the path
// pending. The measuring and drawing functions go through loaded(), which renders the pending
// glyphs on first use. vekSimText then builds an RGB image from the cached bitmaps and hands it to
// the canvas's putimagergb slot. The functions find their canvas and font through vekSimCanvas and
// vekSimCurrent.
vekTrueTypeFont* vekTrueTypeNew(void) {
  auto* f = static_cast<vekTrueTypeFont*>(std::calloc(1, sizeof(vekTrueTypeFont)));
  if (f) f->not_loaded = 1;
  return f;
}

void vekTrueTypeKill(vekTrueTypeFont* f) {
  if (!f) return;
  std::free(f->pending_path);
  for (auto& g : f->glyphs) std::free(g.bitmap);
  std::free(f);
}

namespace {

constexpr size_t kRegistryValueMax = 512;

bool readable(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The variable is read at the first call and kept for the life of the process, so a later change
// of VEKDIR has no effect here. Without it the folder is the current one.
const std::string& trueTypeDir() {
  static const std::string dir = [] {
    const char* v = std::getenv("VEKDIR");
    return std::string(v ? v : ".");
  }();
  return dir;
}

// The user's fonts folder from the registry with slashes for backslashes; false when it
// cannot be read or does not fit.
bool fontsFolder(std::string* out) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  char buf[kRegistryValueMax];
  DWORD size = sizeof buf, type = 0;
  // On input size is the room in buf. A longer value makes the query fail, so a path is never cut
  // short.
  LONG rc = RegQueryValueExA(key, "Fonts", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || size == 0 || size > sizeof buf) return false;
  // A registry string need not end in a zero byte, so the length search stops at the size
  // returned.
  out->assign(buf, strnlen(buf, size));
  std::replace(out->begin(), out->end(), '\\', '/');
  return true;
}

bool findFont(const char* file, std::string* path) {
  // The name is tried as given first, so a full path works and a file in the working folder wins
  // over one of the same name in VEKDIR or the fonts folder.
  if (readable(file)) return *path = file, true;
  std::string p = trueTypeDir() + "/" + file;
  if (readable(p)) return *path = p, true;
  std::string folder;  // an unreadable folder leaves the empty one: the path starts with "/"
  fontsFolder(&folder);
  p = folder + "/" + file;
  if (readable(p)) return *path = p, true;
  return false;
}

// The Unicode (or Windows symbol-less) charmap when the face has one, made current.
FT_CharMap chooseCharmap(FT_Face face) {
  FT_CharMap chosen = nullptr;
  // The first match wins. A null result makes render() compute glyph indices from the character
  // code instead.
  for (int i = 0; i < face->num_charmaps; i++) {
    FT_CharMap m = face->charmaps[i];
    if ((m->platform_id == 3 && m->encoding_id == 1) || (m->platform_id == 0 && m->encoding_id == 0)) {
      chosen = m;
      break;
    }
  }
  if (chosen) FT_Set_Charmap(face, chosen);
  return chosen;
}

// The line metrics; max_width from the header, widened later by the glyphs.
void metrics(vekTrueTypeFont* font, FT_Face face) {
  long long units = face->units_per_EM;
  // The table pointer is null when the font has no such table, and the face's general values then
  // stand in with a line gap of 0.
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  long long asc = hhea ? hhea->Ascender : face->ascender;
  long long desc = hhea ? hhea->Descender : face->descender;
  long long gap = hhea ? hhea->Line_Gap : 0;
  long long maxAdvance = hhea ? hhea->advance_Width_Max : face->max_advance_width;
  // These pixel sizes are valid because withFace sets the character size before it runs its
  // callback.
  long long yppem = face->size->metrics.y_ppem, xppem = face->size->metrics.x_ppem;
  font->ascent = vekTrunc(static_cast<double>(asc) * yppem / units + 0.5);
  font->descent = vekTrunc(static_cast<double>(desc) * yppem / units + 0.5);
  // The descender is negative, so subtracting it adds to the height. With ascender 1854, gap 67,
  // descender -434, 2048 units and 16 pixels per em: 2355 * 16 / 2048 gives 18.
  int height = vekSatInt64((asc + gap - desc) * yppem / units);
  font->line_height = height;
  font->max_width = vekSatInt64(maxAdvance * xppem / units);
}

void render(vekTrueTypeFont* font, FT_Face face) {
  FT_CharMap chosen = chooseCharmap(face);
  metrics(font, face);
  const int height = font->line_height;
  // Scratch space for one packed glyph at a time; it grows when a larger glyph needs it.
  std::vector<unsigned char> raster(2000);
  for (int c = 0; c < 256; c++) {
    vekTrueTypeGlyph& g = font->glyphs[c];
    // The bitmap pointer and capacity are left alone on purpose: the memory of the previous font's
    // glyph is reused below.
    g.has_bitmap = 0, g.advance = 0, g.width = g.rows = 0, g.bearing_x = g.row_offset = 0;
    // Without a charmap the glyph index is the code minus 31: 'A' (65) becomes 34 and a space
    // becomes 1. Codes up to 31, and results beyond the face's last glyph, take glyph 0.
    FT_UInt index;
    if (chosen)
      index = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
    else
      index = static_cast<FT_UInt>(std::max(c - 31, 0)) < static_cast<FT_UInt>(face->num_glyphs)
                  ? static_cast<FT_UInt>(std::max(c - 31, 0))
                  : 0;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    // FreeType measures in 1/64 pixel. The advance is stored before the checks that may skip the
    // bitmap, so a glyph without an image, such as a space, still moves the pen.
    long long advance = slot->metrics.horiAdvance / 64;
    g.advance = advance >= 0 && advance < (1 << 16) ? static_cast<int>(advance) : 0;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // The box is widened to whole pixels: an xMin of -10 goes down to -64 and an xMax of 130 goes
    // up to 192, which is 4 pixels in total.
    box.xMin &= ~63, box.yMin &= ~63;
    box.xMax = (box.xMax + 63) & ~63, box.yMax = (box.yMax + 63) & ~63;
    long long w = (box.xMax - box.xMin) / 64, rows = (box.yMax - box.yMin) / 64;
    // Rounds the width up to a multiple of 4, so 5 columns become 8.
    w = (w + 3) & ~3LL;
    if (w <= 0 || rows <= 0 || w > 4096 || rows > 4096) continue;
    // Packed rows take one bit per pixel, rounded up to bytes: 12 columns need 2 bytes.
    size_t pitch = static_cast<size_t>((w + 7) / 8), bytes = pitch * static_cast<size_t>(rows);
    if (raster.size() < bytes) raster.resize(bytes);
    // The buffer still holds the previous glyph, and FreeType draws into it without clearing it
    // first.
    std::fill(raster.begin(), raster.begin() + static_cast<long>(bytes), 0);
    FT_Bitmap bm{};
    bm.rows = static_cast<unsigned>(rows);
    bm.width = static_cast<unsigned>(w);
    bm.pitch = -static_cast<int>(pitch);  // rows from the bottom up
    bm.buffer = raster.data();
    bm.num_grays = 2;
    bm.pixel_mode = FT_PIXEL_MODE_MONO;
    // Moves the lower left corner of the box to the origin, because the bitmap covers coordinates
    // from 0 upwards.
    FT_Outline_Translate(&slot->outline, -box.xMin, -box.yMin);
    if (FT_Outline_Get_Bitmap(face->glyph->library, &slot->outline, &bm) != 0) continue;
    size_t need = static_cast<size_t>(w) * static_cast<size_t>(rows);
    // The buffer grows but does not shrink, and capacity records its real size for the next font.
    if (static_cast<size_t>(g.capacity) < need) {
      auto* p = static_cast<unsigned char*>(std::realloc(g.bitmap, need));
      if (!p) continue;  // the glyph stays empty
      g.bitmap = p, g.capacity = static_cast<int>(need);
    }
    // One byte per pixel, most significant bit first.
    for (long long r = 0; r < rows; r++)
      for (long long x = 0; x < w; x++)
        g.bitmap[r * w + x] = (raster[static_cast<size_t>(r) * pitch + x / 8] >> (7 - x % 8)) & 1;
    g.width = static_cast<int>(w), g.rows = static_cast<int>(rows);
    // Rows count from the bottom of the text image, where the baseline lies line_height - ascent
    // rows up. With height 18, ascent 14 and a box reaching 3 pixels below the baseline, the first
    // row is 18 - 14 - 3 = 1.
    g.row_offset = height - font->ascent + static_cast<int>(box.yMin / 64);
    g.bearing_x = static_cast<int>(slot->metrics.horiBearingX / 64);
    // Set once the bitmap and its measures are complete; every earlier exit leaves the glyph
    // without an image.
    g.has_bitmap = 1;
    font->max_width = std::max(font->max_width, g.width);
  }
}

// Opens the face at the size and runs `use` on it: false when FreeType does not take it.
template <class Use>
bool withFace(const char* path, long points, FT_UInt dx, FT_UInt dy, Use use) {
  // The library and the face live for this call alone, so the callback must copy what it needs and
  // keep no pointer into the face.
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return false;
  FT_Face face;
  bool ok = false;
  if (FT_New_Face(lib, path, 0, &face) == 0) {
    // The metrics divide by units_per_EM, so a face with 0 there is refused. The size is passed in
    // 1/64 point, and the width of 0 means the same as the height.
    if (face->units_per_EM > 0 && FT_IS_SCALABLE(face) &&
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points) * 64, dx, dy) == 0) {
      use(face);
      ok = true;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return ok;
}

}  // namespace

// 1 when the font was taken, 0 when no file was found, -1 on an engine error; the previous
// glyphs (or the font waiting to be rendered) stay unless it succeeds.
int vekTrueTypeOpen(vekTrueTypeFont* font, const char* file, int points, double xres, double yres) {
  if (!font || !file || !*file || points <= 0 || points > 4096) return 0;
  std::string path;
  if (!findFont(file, &path)) return 0;
  // Pixels per millimetre times 25.4 gives dots per inch: 3.78 becomes 96. The clamp keeps the
  // conversion to an unsigned integer in range.
  FT_UInt dx = static_cast<FT_UInt>(std::clamp(xres * 25.4, 1.0, 10000.0));
  FT_UInt dy = static_cast<FT_UInt>(std::clamp(yres * 25.4, 1.0, 10000.0));
  char* kept = static_cast<char*>(std::malloc(path.size() + 1));
  if (!kept) return -1;
  std::memcpy(kept, path.c_str(), path.size() + 1);
  // Measuring into a separate structure leaves the caller's font untouched when FreeType refuses
  // the file.
  vekTrueTypeFont probe{};  // the line metrics, known at once
  if (!withFace(path.c_str(), points, dx, dy, [&](FT_Face face) { metrics(&probe, face); })) {
    std::free(kept);
    return -1;
  }
  // Nothing can fail from here on. A font that was opened but not yet rendered is simply replaced,
  // without its glyphs having been made.
  std::free(font->pending_path);
  font->pending_path = kept;
  font->pending_points = points, font->pending_dx = dx, font->pending_dy = dy;
  font->line_height = probe.line_height, font->max_width = probe.max_width;
  font->ascent = probe.ascent, font->descent = probe.descent;
  font->not_loaded = 0;
  return 1;
}

void vekTrueTypeReady(vekTrueTypeFont* font) {
  if (!font || !font->pending_path) return;
  char* path = font->pending_path;
  // Cleared before rendering, so an opened font gets one attempt and a failure is not repeated at
  // every text call.
  font->pending_path = nullptr;
  withFace(path, font->pending_points, font->pending_dx, font->pending_dy,
           [&](FT_Face face) { render(font, face); });
  std::free(path);
}

namespace {

vekTrueTypeFont* currentFont() {
  return vekSimCurrent ? vekSimCurrent->truetype : nullptr;
}

// A font to measure or draw with, its glyphs rendered.
bool loaded(vekTrueTypeFont* f) {
  if (!f || f->not_loaded) return false;
  vekTrueTypeReady(f);
  return true;
}

int textWidth(const vekTrueTypeFont* f, const char* text) {
  long long w = 0;
  // The bytes are read as unsigned, because a negative char would index before the glyph table.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
    w += f->glyphs[*p].advance;
  return vekSatInt64(w);
}

}  // namespace

void vekSimFont(int* typeface, int* style, int* size) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c || !typeface || !style || !size) return;
  vekTrueTypeFont* font = vekSimEnsureTrueType(c);
  static const char* const kFaces[4] = {"cour", "cour", "times", "arial"};
  static const char* const kStyles[4] = {"", "bd", "i", "bi"};
  // Out-of-range values fall back to plain Courier. Typeface 3 with style 1 gives "arialbd.ttf".
  const char* face = *typeface >= 0 && *typeface < 4 ? kFaces[*typeface] : "cour";
  const char* suffix = *style >= 0 && *style < 4 ? kStyles[*style] : "";
  std::string file = std::string(face) + suffix + ".ttf";
  int points = *size;
  // A negative size is a height in pixels and is converted through millimetres to points: -16 at
  // 3.78 pixels per millimetre is 4.23 mm, and times 2.84 that gives 12. INT_MIN is handled apart
  // because its negation overflows.
  if (points < 0) {
    double mmx, mmy;
    vekPixelToMm(0, points == INT_MIN ? INT_MAX : -points, &mmx, &mmy);
    points = vekTrunc(mmy * 2.84);
  }
  vekTrueTypeOpen(font, file.c_str(), points, c->xres, c->yres);
  // A font that is still not loaded means no open has succeeded so far, so the caller gets the
  // canvas's current values back.
  if (!font || font->not_loaded) {
    *typeface = c->typeface, *style = c->font_style, *size = c->font_size;
  }
}

void vekSimNativeFont(char* text) {
  vekPrivateCanvas* c = vekSimCanvas;
  if (!c || !text) return;
  // The text has the form "file,size": "arial.ttf,12" asks for arial.ttf at 12 points. Without a
  // positive size the request is ignored and the font stays.
  const char* comma = std::strchr(text, ',');
  size_t len = comma ? static_cast<size_t>(comma - text) : std::strlen(text);
  if (len == 0 || len > 1023) return;  // no file, or a name too long to be one
  std::string file(text, len);
  long size = 0;
  if (comma) {
    char* end;
    size = std::strtol(comma + 1, &end, 10);
    if (end == comma + 1) size = 0;
  }
  if (size <= 0 || size > 4096) return;
  vekTrueTypeOpen(vekSimEnsureTrueType(c), file.c_str(), static_cast<int>(size), c->xres, c->yres);
}

void vekSimFontDim(int* max_width, int* height, int* ascent, int* descent) {
  vekTrueTypeFont* f = currentFont();
  if (!loaded(f)) return;
  if (max_width) *max_width = f->max_width;
  if (height) *height = f->line_height;
  if (ascent) *ascent = f->ascent;
  // The stored descent is negative, while the caller receives it as a positive distance.
  if (descent) *descent = -f->descent;
}

void vekSimTextSize(const char* text, int* width, int* height) {
  vekTrueTypeFont* f = currentFont();
  if (!loaded(f) || !text) return;
  if (width) *width = textWidth(f, text);
  if (height) *height = f->line_height;
}

void vekSimTextPosition(int* xi, int* yi, int x, int y, int w) {
  vekPrivateCanvas* c = vekSimCanvas;
  vekTrueTypeFont* f = currentFont();
  if (!c || !loaded(f)) {
    *xi = x, *yi = y;
    return;
  }
  // The result is the lower left corner of the text image. With invert_y set y grows downwards, so
  // the same shift changes sign: with H = 18 and y = 100 centred text starts at 109, otherwise at
  // 91.
  long long H = f->line_height, A = f->ascent;
  bool inv = c->invert_y != 0;
  long long X = x, Y = y;
  switch (c->text_alignment) {
    case VEK_NORTH: case VEK_SOUTH: case VEK_CENTER: case VEK_BASE_CENTER: X = x - w / 2; break;
    case VEK_EAST: case VEK_NORTH_EAST: case VEK_SOUTH_EAST: case VEK_BASE_RIGHT: X = x - w; break;
    default: break;
  }
  switch (c->text_alignment) {
    case VEK_NORTH: case VEK_NORTH_EAST: case VEK_NORTH_WEST: Y = inv ? y + H : y - H; break;
    case VEK_SOUTH: case VEK_SOUTH_EAST: case VEK_SOUTH_WEST: Y = y; break;
    case VEK_EAST: case VEK_WEST: case VEK_CENTER: Y = inv ? y + H / 2 : y - H / 2; break;
    default: Y = inv ? y + H - A : y + A - H; break;  // base left, centre, right
  }
  *xi = vekSatInt64(X), *yi = vekSatInt64(Y);
}

void vekSimText(int x, int y, const char* text) {
  vekPrivateCanvas* c = vekSimCanvas;
  vekTrueTypeFont* f = currentFont();
  if (!c || !loaded(f) || !text || !*text || !c->slots.putimagergb) return;
  long long W = textWidth(f, text), H = f->line_height;
  // The product is formed in 64 bits and limited to 67,108,864 pixels, so the three planes below
  // stay within 192 MiB.
  if (W <= 0 || H <= 0 || W * H > (1LL << 26)) return;
  size_t n = static_cast<size_t>(W * H);
  std::vector<unsigned char> planes;
  try {
    planes.resize(3 * n);
  } catch (const std::bad_alloc&) {
    return;
  }
  // One allocation holds the three colour planes one after another, n bytes apiece.
  unsigned char *r = planes.data(), *g = r + n, *b = g + n;
  int xi, yi;
  vekSimTextPosition(&xi, &yi, x, y, static_cast<int>(W));
  // The image written at the end covers the whole text rectangle. For transparent text it
  // therefore starts from the pixels already on the canvas; otherwise, or when they cannot be read
  // back, it starts from the background colour.
  if (c->back_opacity == VEK_TRANSPARENT && c->slots.getimagergb) {
    c->slots.getimagergb(r, g, b, xi, yi, static_cast<int>(W), static_cast<int>(H));
  } else {
    unsigned char br, bg, bb;
    vekDecodeColor(c->background, &br, &bg, &bb);
    std::memset(r, br, n), std::memset(g, bg, n), std::memset(b, bb, n);
  }
  int mode = vekWriteMode(VEK_REPLACE);
  unsigned char fr, fg, fb;
  vekDecodeColor(c->foreground, &fr, &fg, &fb);
  long long pen = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    const vekTrueTypeGlyph& gl = f->glyphs[*p];
    if (gl.has_bitmap) {
      long long gx = pen + gl.bearing_x;
      for (int row = 0; row < gl.rows; row++) {
        long long ty = gl.row_offset + row;
        // Glyph pixels may fall outside the line's height or the summed advances, for instance
        // with a negative bearing. They are dropped here and below, so the planes are not written
        // out of bounds.
        if (ty < 0 || ty >= H) continue;
        for (int col = 0; col < gl.width; col++) {
          long long tx = gx + col;
          if (tx < 0 || tx >= W || !gl.bitmap[static_cast<size_t>(row) * gl.width + col]) continue;
          size_t at = static_cast<size_t>(ty * W + tx);
          r[at] = fr, g[at] = fg, b[at] = fb;
        }
      }
    }
    pen += gl.advance;
  }
  vekWriteMode(mode);
  // The target size equals the image size and the ranges span the whole image, so the pixels are
  // placed unscaled.
  c->slots.putimagergb(static_cast<int>(W), static_cast<int>(H), r, g, b, xi, yi,
                       static_cast<int>(W), static_cast<int>(H), 0, static_cast<int>(W) - 1, 0,
                       static_cast<int>(H) - 1);
}
