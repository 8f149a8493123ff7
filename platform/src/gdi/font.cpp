// Realised fonts over FreeType: face mapping, LOGFONT height rules, TEXTMETRIC from the OS/2
// and hhea tables, 1-bit hinted glyphs and grey-scale ones at the same advances.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstring>
#include <map>
#include <memory>

namespace gdi {

// Turns a LOGFONT into a cached font object that yields text metrics and glyph bitmaps. realize
// maps the face name to one of three Liberation families, takes the file fontconfig reported for
// the style and wraps it in an FtFont, or uses a BoxFont when none can be opened. They share the
// FontSystem behind fs(), which owns the FreeType library, the file table and the realised fonts
// until the process ends. Glyphs are rendered on first request and kept per font. cp1252 gives the
// code point of a text byte; only 0x80 to 0x9F go through its table.
uint32_t cp1252(uint8_t ch) {
  static constexpr uint16_t k80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return ch >= 0x80 && ch < 0xA0 ? k80[ch - 0x80] : ch;
}

namespace {

std::string lower(const char* s) {
  std::string out;
  for (; s && *s; s++) out += (char)std::tolower((unsigned char)*s);
  return out;
}

}  // namespace

const char* map_family(const LOGFONTA& lf) {
  // One byte longer than lfFaceName and zero-filled, so a name that uses all LF_FACESIZE
  // characters still ends in a terminator.
  char face[LF_FACESIZE + 1] = {};
  std::copy_n(lf.lfFaceName, LF_FACESIZE, face);
  std::string f = lower(face);
  static const std::pair<const char*, const char*> names[] = {
      {"ms sans serif", "Liberation Sans"},    {"microsoft sans serif", "Liberation Sans"},
      {"ms shell dlg", "Liberation Sans"},     {"ms shell dlg 2", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},        {"helv", "Liberation Sans"},
      {"arial", "Liberation Sans"},            {"tahoma", "Liberation Sans"},
      {"system", "Liberation Sans"},           {"liberation sans", "Liberation Sans"},
      {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
      {"times roman", "Liberation Serif"},     {"tms rmn", "Liberation Serif"},
      {"liberation serif", "Liberation Serif"}, {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},          {"liberation mono", "Liberation Mono"},
  };
  for (auto& [name, fam] : names)
    if (f == name) return fam;
  // An unlisted name is judged by the family in the high four bits. The pitch in the low two bits
  // counts only when no name was given, so an unlisted name with FIXED_PITCH and no family still
  // gets Liberation Sans.
  switch (lf.lfPitchAndFamily & 0xF0) {
    case FF_ROMAN: return "Liberation Serif";
    case FF_MODERN: return "Liberation Mono";
    case FF_SWISS: return "Liberation Sans";
    default: break;
  }
  if (f.empty() && (lf.lfPitchAndFamily & 3) == FIXED_PITCH) return "Liberation Mono";
  return "Liberation Sans";
}

namespace {

// Declared ahead because the FontSystem constructor calls it. It must not go through fs(), whose
// static object is still being built at that moment.
std::string lookup_file(const char* family, bool bold, bool italic);

// FreeType, and the font files of the three families looked up once with fontconfig (which is
// shut down right after, so that it keeps nothing).
struct FontSystem {
  FT_Library lib = nullptr;
  std::map<std::string, std::string> files;  // "family|bold|italic" -> path ("" when missing)
  std::map<std::string, std::unique_ptr<RealFont>> realized;
  // The last font asked for: text drawing asks for the same one over and over.
  LOGFONTA last_lf{};
  // Borrowed from realized, whose entries are not erased before the destructor runs, so the
  // pointer stays valid between calls.
  RealFont* last = nullptr;
  FontSystem() {
    // A failure is not fatal: realize checks lib and uses a BoxFont when it is null. If fontconfig
    // fails instead, files stays empty and every lookup yields an empty path, with the same
    // outcome.
    if (FT_Init_FreeType(&lib)) lib = nullptr;
    if (!FcInit()) return;
    // Bit 0 of style is bold and bit 1 italic, so 3 stands for bold italic.
    for (const char* fam : {"Liberation Sans", "Liberation Serif", "Liberation Mono"})
      for (int style = 0; style < 4; style++)
        files[key(fam, style & 1, style & 2)] = lookup_file(fam, style & 1, style & 2);
    FcFini();
  }
  ~FontSystem() {
    // The fonts must go first: each FtFont destructor calls FT_Done_Face, which needs the library
    // still alive.
    realized.clear();
    if (lib) FT_Done_FreeType(lib);
  }
  static std::string key(const char* family, bool bold, bool italic) {
    return std::string(family) + (bold ? "|b" : "|r") + (italic ? "i" : "n");
  }
};

FontSystem& fs() {
  static FontSystem f;
  return f;
}

std::string lookup_file(const char* family, bool bold, bool italic) {
  std::string path;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  // fontconfig answers with the nearest font it has, even from another family or style. The checks
  // below turn such a substitute into an empty path, which lets realize try the regular face.
  if (FcPattern* m = FcFontMatch(nullptr, pat, &res)) {
    FcChar8* file = nullptr;
    FcChar8* got = nullptr;
    int weight = 0, slant = 0;
    // only the family itself counts, in the style asked for
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(m, FC_FAMILY, 0, &got) == FcResultMatch &&
        lower(reinterpret_cast<const char*>(got)) == lower(family) &&
        FcPatternGetInteger(m, FC_WEIGHT, 0, &weight) == FcResultMatch &&
        FcPatternGetInteger(m, FC_SLANT, 0, &slant) == FcResultMatch &&
        (weight >= FC_WEIGHT_DEMIBOLD) == bold && (slant != FC_SLANT_ROMAN) == italic)
      path = reinterpret_cast<const char*>(file);
    // The strings file and got belong to this pattern, so path had to be copied before it is
    // destroyed.
    FcPatternDestroy(m);
  }
  FcPatternDestroy(pat);
  return path;
}

std::string find_file(const char* family, bool bold, bool italic) {
  auto& f = fs();
  auto it = f.files.find(FontSystem::key(family, bold, italic));
  return it == f.files.end() ? std::string() : it->second;
}

}  // namespace

std::vector<std::string> font_families() {
  std::vector<std::string> out;
  for (const char* fam : {"Liberation Mono", "Liberation Sans", "Liberation Serif"})
    if (!find_file(fam, false, false).empty()) out.push_back(fam);
  return out;
}

namespace {

// Rounds to the nearest integer, halves away from zero; b must not be 0.
int round_div(long long a, long long b) { return (int)std::llround((double)a / (double)b); }

// Owns the FT_Face passed in and releases it in the destructor. The face has a single glyph slot,
// so each load overwrites the previous glyph, and bitmaps are copied into the caches before the
// next one.
class FtFont : public RealFont {
 public:
  FtFont(FT_Face face, const LOGFONTA& lf, bool synth_bold, bool synth_italic)
      : face_(face), bold_(synth_bold) {
    TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    TT_HoriHeader* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    TT_Postscript* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    long upem = face->units_per_EM ? face->units_per_EM : 2048;
    long win_a = os2 ? os2->usWinAscent : face->ascender;
    long win_d = os2 ? os2->usWinDescent : -face->descender;
    // With no usable heights in the tables the em is split 4 to 1: for 2048 units, ascent 1638 and
    // descent 410.
    if (win_a + win_d <= 0) win_d = upem - (win_a = upem * 4 / 5);
    long height = lf.lfHeight;
    int ppem, asc, desc;
    if (height == 0) height = -12;
    // A negative height sets the em size and the cell follows from it. With 2048 units per em,
    // win_a 1854 and win_d 434, a height of -16 gives ppem 16, ascent 14 and descent 3, so the
    // cell is 17 rows.
    if (height < 0) {  // em height
      ppem = (int)std::min<long>(-height, 2000);
      asc = round_div(win_a * ppem, upem);
      desc = round_div(win_d * ppem, upem);
    } else {  // cell height
      // A positive height fixes the whole cell and the em is derived. With the same font, 16 gives
      // ppem 14 and ascent 13; descent is the remainder, 3, so that rounding cannot make the two
      // miss the requested height.
      long cell = std::min<long>(height, 2000);
      ppem = std::max(1, round_div(cell * upem, win_a + win_d));
      asc = round_div(win_a * cell, win_a + win_d);
      desc = (int)cell - asc;
    }
    ppem_ = std::max(1, ppem);
    FT_Set_Pixel_Sizes(face_, 0, (FT_UInt)ppem_);
    // Combines a rotation by the escapement, in tenths of a degree (900 is a quarter turn), with a
    // rightward shear of 0.2 for a synthetic italic. The matrix is in 16.16 fixed point, hence the
    // factor 65536. FreeType applies it to outlines as they are loaded; the metrics below stay
    // those of upright text.
    if (lf.lfEscapement || synth_italic) {
      double a = lf.lfEscapement * 3.14159265358979323846 / 1800.0;
      double c = std::cos(a), s = std::sin(a), sh = synth_italic ? 0.2 : 0.0;
      FT_Matrix m;
      m.xx = (FT_Fixed)std::lround(c * 65536);
      m.xy = (FT_Fixed)std::lround((c * sh - s) * 65536);
      m.yx = (FT_Fixed)std::lround(s * 65536);
      m.yy = (FT_Fixed)std::lround((s * sh + c) * 65536);
      FT_Set_Transform(face_, &m, nullptr);
    }
    TEXTMETRICA& tm = tm_;
    tm.tmAscent = asc;
    tm.tmDescent = desc;
    tm.tmHeight = asc + desc;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - ppem_);
    // The part of the hhea line spacing that the Windows ascent and descent do not already cover;
    // a negative result becomes 0 below.
    long gap = hhea ? hhea->Line_Gap - ((win_a + win_d) - (hhea->Ascender - hhea->Descender)) : 0;
    tm.tmExternalLeading = std::max(0, round_div(gap * ppem_, upem));
    tm.tmAveCharWidth = os2 && os2->xAvgCharWidth > 0 ? round_div((long)os2->xAvgCharWidth * ppem_, upem)
                                                        : std::max(1, ppem_ / 2);
    // Matches the extra pixel that glyph_of adds to each synthetic bold advance.
    if (bold_) tm.tmAveCharWidth++;
    tm.tmMaxCharWidth = std::max<int>(round_div((long)(face->bbox.xMax - face->bbox.xMin) * ppem_, upem), 1);
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    bool fixed = FT_IS_FIXED_WIDTH(face);
    BYTE family = (BYTE)(lf.lfPitchAndFamily & 0xF0);
    // Despite its name, TMPF_FIXED_PITCH set in a TEXTMETRIC means variable pitch, so it is left
    // out for fixed-width faces.
    tm.tmPitchAndFamily = (BYTE)((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | family);
    tm.tmCharSet = ANSI_CHARSET;
    // The font table gives a negative position for a line below the baseline, so the sign is
    // turned; at least 1 keeps the line off the baseline row.
    underline_pos = post ? std::max(1, -round_div((long)post->underlinePosition * ppem_, upem)) : 1;
    underline_thickness = post ? std::max(1, round_div((long)post->underlineThickness * ppem_, upem)) : 1;
    strike_pos = os2 && os2->yStrikeoutPosition > 0 ? round_div((long)os2->yStrikeoutPosition * ppem_, upem)
                                                     : asc / 3;
    family_ = face->family_name ? face->family_name : "";
    this->family = family_;
  }
  ~FtFont() override { FT_Done_Face(face_); }
  const TEXTMETRICA& metrics() const override { return tm_; }
  const Glyph& glyph_of(uint32_t cp) override {
    if (Glyph* g = mono_.find(cp)) return *g;
    // Added before loading, so a glyph that fails to load or render is cached as it stands and not
    // tried again.
    Glyph& g = mono_.add(cp);
    FT_UInt idx = FT_Get_Char_Index(face_, cp);
    if (FT_Load_Glyph(face_, idx, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = face_->glyph;
    // Outline units are 1/64 pixel, so 64 thickens the strokes by one pixel; the advance grows by
    // one to match.
    if (bold_) FT_Outline_Embolden(&slot->outline, 64);
    // the untransformed hinted advance, in whole pixels
    g.advance = (int)((slot->metrics.horiAdvance + 32) >> 6) + (bold_ ? 1 : 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    copy_bitmap(slot, g, false);
    return g;
  }
  const Glyph& smooth_glyph_of(uint32_t cp) override {
    if (Glyph* g = grey_.find(cp)) return *g;
    // Must run before the load below, because glyph_of may load into the same glyph slot. Using
    // its advance keeps grey text exactly as wide as the one-bit text it is measured with.
    const int advance = glyph_of(cp).advance;
    Glyph& g = grey_.add(cp);
    g.advance = advance;
    FT_UInt idx = FT_Get_Char_Index(face_, cp);
    // Hinted as the one-bit glyph is, so that the shape sits where its advance expects it.
    if (FT_Load_Glyph(face_, idx, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = face_->glyph;
    if (bold_) FT_Outline_Embolden(&slot->outline, 64);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    copy_bitmap(slot, g, true);
    return g;
  }

 private:
  // Packs the rows tightly: one byte per pixel for grey, otherwise 8 pixels per byte, so a
  // 10-pixel one-bit row takes 2 bytes. FreeType's own rows may be longer, so its pitch is used
  // only to step through the source.
  static void copy_bitmap(FT_GlyphSlot slot, Glyph& g, bool grey) {
    const FT_Bitmap& b = slot->bitmap;
    g.width = (int)b.width;
    g.height = (int)b.rows;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.grey = grey;
    g.pitch = grey ? g.width : (g.width + 7) / 8;
    g.bits.assign((size_t)g.pitch * g.height, 0);
    for (int y = 0; y < g.height; y++) {
      const unsigned char* row = b.buffer + (ptrdiff_t)y * b.pitch;
      std::copy_n(row, g.pitch, g.bits.begin() + (ptrdiff_t)y * g.pitch);
    }
  }

  FT_Face face_;
  bool bold_;
  int ppem_ = 1;
  TEXTMETRICA tm_{};
  std::string family_;
  GlyphCache mono_, grey_;
};

// Used only when no font file can be opened: solid boxes with plain metrics.
class BoxFont : public RealFont {
 public:
  explicit BoxFont(const LOGFONTA& lf) {
    // A negative height is an em height and is enlarged by 8/7 to a cell: -14 gives 16 rows, split
    // into ascent 12 and descent 4. A zero height gives 14.
    int h = lf.lfHeight < 0 ? -lf.lfHeight * 8 / 7 : lf.lfHeight > 0 ? lf.lfHeight : 14;
    tm_.tmHeight = std::max(h, 2);
    tm_.tmAscent = tm_.tmHeight * 4 / 5;
    tm_.tmDescent = tm_.tmHeight - tm_.tmAscent;
    tm_.tmAveCharWidth = std::max(1, tm_.tmHeight / 2);
    tm_.tmMaxCharWidth = tm_.tmHeight;
    tm_.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm_.tmFirstChar = 0x20;
    tm_.tmLastChar = 0xFF;
    tm_.tmBreakChar = 0x20;
    tm_.tmCharSet = ANSI_CHARSET;
    tm_.tmDigitizedAspectX = tm_.tmDigitizedAspectY = 96;
    family = "box";
  }
  const TEXTMETRICA& metrics() const override { return tm_; }
  const Glyph& glyph_of(uint32_t cp) override {
    if (Glyph* g = glyphs_.find(cp)) return *g;
    Glyph& g = glyphs_.add(cp);
    g.advance = tm_.tmAveCharWidth;
    // A space keeps its advance but has no bitmap, so it shows as a gap between boxes.
    if (cp == ' ') return g;
    // One pixel narrower than the advance, so neighbouring boxes do not touch.
    g.width = std::max(1, g.advance - 1);
    g.height = tm_.tmAscent;
    g.top = tm_.tmAscent;
    g.pitch = (g.width + 7) / 8;
    g.bits.assign((size_t)g.pitch * g.height, 0xFF);
    return g;
  }

 private:
  TEXTMETRICA tm_{};
  GlyphCache glyphs_;
};

}  // namespace

RealFont& realize(const LOGFONTA& lf) {
  auto& f = fs();
  // Compares the raw bytes, including any after the end of the face name. A false mismatch only
  // costs the lookup by key below.
  if (f.last && std::memcmp(&f.last_lf, &lf, sizeof lf) == 0) return *f.last;
  bool bold = lf.lfWeight >= 600;
  bool italic = lf.lfItalic != 0;
  const char* family = map_family(lf);
  char key[128];
  snprintf(key, sizeof key, "%s|%d|%d|%d|%ld|%ld", family, bold, italic, lf.lfHeight, (long)lf.lfEscapement,
           (long)lf.lfWeight);
  auto it = f.realized.find(key);
  if (it != f.realized.end()) {
    f.last_lf = lf;
    f.last = it->second.get();
    return *f.last;
  }
  std::unique_ptr<RealFont> rf;
  std::string path = find_file(family, bold, italic);
  bool synth_bold = false, synth_italic = false;
  // When the styled file is missing, the regular one is used and every requested style is
  // imitated, so a bold italic request gets both effects.
  if (path.empty() && (bold || italic)) {
    path = find_file(family, false, false);
    synth_bold = bold;
    synth_italic = italic;
  }
  FT_Face face = nullptr;
  if (f.lib && !path.empty() && FT_New_Face(f.lib, path.c_str(), 0, &face) == 0)
    rf = std::make_unique<FtFont>(face, lf, synth_bold, synth_italic);
  else
    rf = std::make_unique<BoxFont>(lf);
  // Taken before the move; the object itself stays where it is on the heap, so the reference
  // remains good after the map takes ownership.
  RealFont& out = *rf;
  f.realized[key] = std::move(rf);
  f.last_lf = lf;
  f.last = &out;
  return out;
}

void fonts_reset() {}

}  // namespace gdi
