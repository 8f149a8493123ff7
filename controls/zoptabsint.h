// The tabs control's record and what its files share: the constants of the strip, the pages
// kept in step with the pages box, the visible range and the repaint.
#ifndef ZOPTABSINT_H
#define ZOPTABSINT_H

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "vek.h"
#include "zop.h"

namespace zoptabs {

constexpr char kRecordName[] = "TABS_DATA";
enum { kTop = 0, kBottom = 1, kLeft = 2, kRight = 3 };
constexpr vekColor kUnset = 0xFFFFFFFFu;
constexpr vekColor kGrey = 0x808080;
constexpr vekColor kBlack = 0;
constexpr int kMargin = 10;     // around the pages box; text margin of horizontal tabs
constexpr int kVMargin = 2;     // text margin of vertical tabs
constexpr int kButtons = 51;    // three buttons of 17
constexpr int kButton = 17;
constexpr int kGap = 7;         // between the last cell and the buttons
constexpr int kPartial = 8;     // kept for a partly visible tab at a cut end
constexpr int kExtentLimit = 1 << 20;  // text extents from attributes: far beyond any window
enum { kNext = 1, kList = 2, kPrevious = 3 };

struct Tab {
  Zhandle* page;
  int text;  // the text extent measured at the last natural-size pass
};

struct TabsData {
  int type = kTop;
  vekCanvas* canvas = nullptr;
  vekCanvas* bufferCanvas = nullptr;
  vekImage* bufferImage = nullptr;
  Zhandle* pages = nullptr;
  Zhandle* element = nullptr;
  int current = 0;
  int first = 0, last = -1;
  int press = 0;
  std::vector<Tab> tabs;
  std::vector<int> extents;
  bool buttons = false, partialBefore = false, partialAfter = false, squeezed = false;
  int remaining = 0, beforeExtent = 0, afterExtent = 0;
  int strip = 0;  // the strip's depth across, borders included
  int charHeight = 0;
  long long total = 0;
  int width = 0, height = 0;  // the control's current size
  vekColor background = kUnset, text = kBlack;
  vekColor light = 0xFFFFFF, mid = 0xC0C0C0, dark = 0x808080;
  std::optional<std::string> font, activeFont, inactiveFont;
  bool laying = false;  // the map callback is laying the dialog out
};

inline bool horizontal(const TabsData* d) { return d->type == kTop || d->type == kBottom; }
inline int length(const TabsData* d) { return horizontal(d) ? d->width : d->height; }
inline int count(const TabsData* d) { return static_cast<int>(d->tabs.size()); }
inline bool exactly(const char* value, const char* text) {
  return value && std::strcmp(value, text) == 0;
}

// The pages are the pages box's children: destroyed or moved pages leave the array, and the
// current page stays current while it is there. True when the array changed (zoptabs.cpp).
bool syncPages(TabsData* d);
// A page's TABTITLE (inherited), or three spaces.
const char* titleOf(Zhandle* page);
// Tab extents along the strip, from the text extents and the current tab (zoptabsrange.cpp).
void computeExtents(TabsData* d);
// The tabs shown (first to last), the buttons, the partly shown ends and the room left.
void computeRange(TabsData* d);
// Selects the title font on the active canvas (zoptabsdraw.cpp).
void titleFont(TabsData* d);
// Draws the page box and the strip through the off-screen image, when there is a canvas.
void repaint(TabsData* d);

}  // namespace zoptabs

#endif
