// Fonts: the predefined font names and their native font texts, the process-wide cache of
// native fonts shared by every element of one description, and the WINFONT and FONT setters.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/zopwinattr.h"

namespace {

// Turns font texts such as "Times New Roman:BOLD:12" into native fonts and gives them to controls.
// A FONT or WINFONT value is stored under both names, split into face, style words and size, and
// looked up in a process-wide cache that creates the font on a miss. zopwinSetFontAttr leads into
// zopwinSetWinFont, which calls zopwinSetFont and through it zopwinUseFont. The cache owns the
// fonts while controls use them, so zopwinFontCacheFree belongs after the last such control.
const ZopClassNames& N = zopClassName;

struct FontName {
  char name[50];
  char text[70];
};

// The normal style keeps an empty middle field so that the size stays third: COURIER at 10 gives
// "Courier::10", "Courier:ITALIC:10" and "Courier:BOLD:10".
#define ZOP_FONT_ROW(family, face, size)                                                       \
  {#family "_NORMAL_" #size, face "::" #size}, {#family "_ITALIC_" #size, face ":ITALIC:" #size}, \
      {#family "_BOLD_" #size, face ":BOLD:" #size}
#define ZOP_FONT_FAMILY(family, face)                                                          \
  ZOP_FONT_ROW(family, face, 8), ZOP_FONT_ROW(family, face, 10), ZOP_FONT_ROW(family, face, 12), \
      ZOP_FONT_ROW(family, face, 14)

constexpr FontName kFontNames[] = {
    ZOP_FONT_FAMILY(HELVETICA, "Helvetica"),
    ZOP_FONT_FAMILY(COURIER, "Courier"),
    ZOP_FONT_FAMILY(TIMES, "Times New Roman"),
};
static_assert(sizeof kFontNames / sizeof kFontNames[0] == 36);
#undef ZOP_FONT_FAMILY
#undef ZOP_FONT_ROW

// Fits FontEntry::face with its terminator, so a face accepted here is cached uncut and matches
// again later.
constexpr size_t kFaceMax = 33;
constexpr size_t kStyleMax = sizeof "BOLD,ITALIC,UNDERLINE,STRIKEOUT:999" - 1;

struct FontEntry {
  char face[36];
  int size;
  int bold, italic, underline, strikeout;
  HFONT font;
};

FontEntry* cache = nullptr;
int cacheCount = 0;
int cacheCapacity = 0;

// Class names are compared by address, so className must be the very pointer held in zopClassName.
bool takesFont(const Zhandle* e) {
  const char* c = e->className;
  return c == N.button || c == N.canvas || c == N.dialog || c == N.label || c == N.list ||
         c == N.text || c == N.toggle || c == N.multiline || c == N.frame;
}

// Capacity runs 2, 4, 8 and so on. The old block is freed only after the copy, so a failed
// allocation leaves the cache usable.
bool grow() {
  int capacity = cacheCapacity ? cacheCapacity * 2 : 2;
  auto* bigger = static_cast<FontEntry*>(std::malloc(sizeof(FontEntry) * capacity));
  if (!bigger) return false;
  if (cacheCount) std::memcpy(bigger, cache, sizeof(FontEntry) * cacheCount);
  std::free(cache);
  cache = bigger;
  cacheCapacity = capacity;
  return true;
}

// size * dpi / 72, rounded half away from zero.
int pointsToPixels(int size, int dpi) {
  // Widened first so that a huge size cannot overflow. Size 10 at 96 dpi: (960 + 36) / 72 = 13.
  long long product = static_cast<long long>(size) * dpi;
  return static_cast<int>(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}

bool mapping(Zhandle* e) { return zopAttribGetInherited(e, "ZOPWIN_IS_MAPPING") != nullptr; }

}  // namespace

// The match is exact and case-sensitive; the result points into the static table and stays valid.
const char* ZopMapFont(const char* name) {
  if (!name) return nullptr;
  for (const FontName& row : kFontNames)
    if (std::strcmp(row.name, name) == 0) return row.text;
  return nullptr;
}

const char* ZopUnMapFont(const char* font) {
  if (!font) return nullptr;
  for (const FontName& row : kFontNames)
    if (std::strcmp(row.text, font) == 0) return row.name;
  return nullptr;
}

void zopwinStoreFontNames(Zhandle* element, const char* font) {
  if (!element || !font) return;
  // What gets stored is the native text, not the predefined name that was passed in.
  if (const char* mapped = ZopMapFont(font)) {
    zopAttribSet(element, "WINFONT", mapped);
    zopAttribSet(element, "FONT", mapped);
    return;
  }
  std::string copy = font;  // the text may be the table's own value
  zopAttribStore(element, "WINFONT", copy.c_str());
  zopAttribStore(element, "FONT", copy.c_str());
}

// Calls back into zopwinSetWinFont with a value that is not null, so the two functions cannot
// recurse further.
void zopwinDefaultFont(Zhandle* element) {
  const char* font = ZopGetGlobal("WIN_DEFAULTFONT");
  if (!font) return;
  std::string copy = font;
  zopwinStoreFontNames(element, copy.c_str());
  zopwinSetWinFont(element, "WINFONT", copy.c_str());
  // The default is no FONT of the element's own: a FONT set later on an ancestor reaches it.
  zopAttribSet(element, "FONT", nullptr);
}

void zopwinSetWinFont(Zhandle* e, const char*, const char* value) {
  if (!e || !takesFont(e) || !zopwinWindowOf(e)) return;
  // Copied before the store below, which may replace the attribute text that value points to.
  std::string text = value ? value : "";
  zopwinStoreFontNames(e, value);
  if (!value) {
    zopwinDefaultFont(e);
    return;
  }
  // "Courier:BOLD,ITALIC:12" splits into "Courier" and "BOLD,ITALIC:12"; without a colon the whole
  // text is the face.
  size_t colon = text.find(':');
  std::string face = text.substr(0, colon);
  if (face.size() > kFaceMax) return;
  std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
  if (rest.size() > kStyleMax) return;
  int bold = 0, italic = 0, underline = 0, strikeout = 0;
  size_t at = 0;
  // For "BOLD,ITALIC:12" the index goes 0, 5, 11 and stops on the colon before the size. Unknown
  // words are skipped.
  while (at < rest.size() && rest[at] != ':') {
    size_t end = rest.find_first_of(",:", at);
    if (end == std::string::npos) end = rest.size();
    std::string word = rest.substr(at, end - at);
    if (word == "BOLD") bold = 1;
    if (word == "ITALIC") italic = 1;
    if (word == "UNDERLINE") underline = 1;
    if (word == "STRIKEOUT") strikeout = 1;
    at = end < rest.size() && rest[end] == ',' ? end + 1 : end;
  }
  int size = 9;
  if (at < rest.size()) {
    const char* sizeText = rest.c_str() + at + 1;
    // A size that does not read as a number keeps the 9-point default.
    if (*sizeText && !zopReadInt(sizeText, &size)) size = 9;
  }
  zopwinSetFont(e, face.c_str(), size, bold, italic, underline, strikeout);
  // A new font can change the sizes of controls, so the dialog is laid out again, except while it
  // is being mapped.
  if (!mapping(e)) zopwinRelayoutDialog(ZopGetDialog(e));
}

void zopwinSetFont(Zhandle* e, const char* face, int size, int bold, int italic, int underline,
                   int strikeout) {
  // The flags are compared as numbers, so callers should pass 0 or 1 to share entries.
  for (int i = 0; i < cacheCount; ++i) {
    const FontEntry& f = cache[i];
    if (std::strcmp(f.face, face) == 0 && f.size == size && f.bold == bold &&
        f.italic == italic && f.underline == underline && f.strikeout == strikeout) {
      zopwinUseFont(e, f.font);
      return;
    }
  }
  // Room is secured before the font exists, so a created font has a slot that will own it.
  if (cacheCount == cacheCapacity && !grow()) return;
  HWND window = zopwinWindowOf(e);
  HDC dc = window ? GetDC(window) : nullptr;
  if (!dc) return;
  int height = pointsToPixels(size, GetDeviceCaps(dc, LOGPIXELSY));
  ReleaseDC(window, dc);
  // CreateFontA reads a zero height as a request for a default height.
  if (height == 0) return;
  // A negative height selects by character height instead of cell height: 12 points at 96 dpi
  // passes -16.
  HFONT font = CreateFontA(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, italic, underline,
                           strikeout, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
  if (!font) return;
  FontEntry& entry = cache[cacheCount++];
  std::memset(&entry, 0, sizeof entry);
  std::snprintf(entry.face, sizeof entry.face, "%s", face);
  entry.size = size;
  entry.bold = bold;
  entry.italic = italic;
  entry.underline = underline;
  entry.strikeout = strikeout;
  entry.font = font;
  zopwinUseFont(e, font);
}

// The attribute is set even without a window; the control only borrows the font.
void zopwinUseFont(Zhandle* e, HFONT font) {
  ZopSetAttribute(e, "HFONT", font);
  if (HWND window = zopwinWindowOf(e))
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void zopwinSetFontAttr(Zhandle* e, const char*, const char* value) {
  if (!e) return;
  zopwinStoreFontNames(e, value);
  const char* c = e->className;
  if (!zopwinWindowOf(e) || c == N.fill || c == N.hbox || c == N.vbox) return;
  if (!value) {
    zopwinDefaultFont(e);
    return;
  }
  zopwinStoreFontNames(e, value);
  // Read back instead of using value, because the store has turned a name like "COURIER_BOLD_10"
  // into "Courier:BOLD:10", the form the parser splits.
  const char* stored = zopAttribGetLocal(e, "WINFONT");
  if (!stored) return;
  std::string copy = stored;
  zopwinSetWinFont(e, "WINFONT", copy.c_str());
}

void zopwinApplyFont(Zhandle* e) {
  if (const char* font = zopAttribGetInherited(e, "FONT")) {
    // Copied because the setter rewrites the attribute this text may come from.
    std::string copy = font;
    zopwinSetFontAttr(e, "FONT", copy.c_str());
  }
}

void zopwinApplyWinFont(Zhandle* e) {
  if (const char* font = zopAttribGetInherited(e, "WINFONT")) {
    std::string copy = font;
    zopwinSetWinFont(e, "WINFONT", copy.c_str());
  } else {
    zopwinDefaultFont(e);
  }
}

// Leaves an empty cache behind, so a later request starts afresh.
void zopwinFontCacheFree() {
  for (int i = 0; i < cacheCount; ++i) DeleteObject(cache[i].font);
  std::free(cache);
  cache = nullptr;
  cacheCount = cacheCapacity = 0;
}
