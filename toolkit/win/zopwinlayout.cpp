// Layout: the natural-size, current-size and position passes over an element tree, moving the
// native windows to the result, and the character-size and text-width measures.
//
// Own minimum sizes of boxes: an hbox takes only the width of its SIZE or RASTERSIZE (no
// minimum height); a vbox and a zbox read theirs as ordinary width by height.
#include <win32/gdi.h>
#include <win32/user.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"
#include "win/zopwin.h"

// Non-zero lets dialogs, boxes and frames become smaller than their natural size. zopLayoutCompute
// sets it from the dialog's SHRINK just around the current-size pass and clears it afterwards; it
// is global so that the whole recursion sees it.
int zopLayoutShrink = 0;

namespace {

const ZopClassNames& N = zopClassName;

// Class names are compared by address, so className must point to the very string held in
// zopClassName; an equal text stored elsewhere does not match. A null element matches nothing.
bool is(const Zhandle* e, const char* c) { return e && e->className == c; }
bool isBox(const Zhandle* e) { return is(e, N.hbox) || is(e, N.vbox) || is(e, N.zbox); }

// Any bit of the mask is enough here, while currentBoxChildren tests ZOP_EXPAND_H and
// ZOP_EXPAND_FILL_H apart.
bool expandsH(const Zhandle* e) { return (e->expandFlags & ZOP_EXPAND_HORIZONTAL) != 0; }
bool expandsV(const Zhandle* e) { return (e->expandFlags & ZOP_EXPAND_VERTICAL) != 0; }

// An attribute that is not set, a null value, matches no text.
bool exactly(const char* value, const char* text) {
  return value && std::strcmp(value, text) == 0;
}

// Axis sizes of SIZE or RASTERSIZE texts.
struct Keyword {
  // The divisor is applied to the desktop extent plus 1: on a desktop 1920 wide HALF is 1921 / 2 =
  // 960 and EIGHTH is 240.
  const char* name;
  int divisor;
};
constexpr Keyword kKeywords[] = {
    {"FULL", 1}, {"HALF", 2}, {"THIRD", 3}, {"QUARTER", 4}, {"EIGHTH", 8}};

// Sizes, margins and gaps come from scripts and LED files and may be huge; every number the
// layout reads is kept within this many pixels so that its sums cannot overflow.
constexpr long long kLayoutLimit = 1 << 20;
// Takes a long long so that callers can pass the result of wide arithmetic before it is cut to an
// int.
int layoutClamp(long long n) { return static_cast<int>(std::clamp(n, -kLayoutLimit, kLayoutLimit)); }
int layoutInt(Zhandle* element, const char* name) { return layoutClamp(ZopGetInt(element, name)); }

// One axis of a size text: keyword, or a number in pixels or character units. False when the
// text reads as neither.
bool readAxis(Zhandle* element, const char* text, bool characterUnits, bool horizontal,
              int* out) {
  // Keywords come first and ignore characterUnits. The decoration is taken off because layout
  // sizes are client sizes: with 1920 pixels and decorations of 16, HALF gives 960 - 16 = 944, and
  // the whole window is 960 wide again once zopwinApplyLayout adds them back.
  for (const Keyword& k : kKeywords) {
    if (zopStrCaseCompare(text, k.name) == 0) {
      RECT desktop;
      GetWindowRect(GetDesktopWindow(), &desktop);
      int extent = horizontal ? desktop.right - desktop.left : desktop.bottom - desktop.top;
      int frame = horizontal ? zopwinDecorationWidth(element) : zopwinDecorationHeight(element);
      *out = (extent + 1) / k.divisor - frame;
      return true;
    }
  }
  // Sizes from scripts and LED files may be huge: read and scale them wide, then clamp.
  char* end = nullptr;
  // strtoll stops at its own limits on overflow, so even an endless row of digits ends as a value
  // the clamp can handle.
  long long n = std::strtoll(text, &end, 10);
  // No digits were read. Text after a number is ignored.
  if (end == text) return false;
  if (characterUnits) {
    int charWidth = 0, charHeight = 0;
    zopwinGetCharSize(element, &charWidth, &charHeight);
    // Clamped before the multiplication too, so that the product stays far inside a long long.
    n = layoutClamp(n);
    // SIZE counts quarters of the average character width and eighths of the character height:
    // with characters of 7 by 16, 80 across is 80 * 7 / 4 = 140 pixels and 40 down is 40 * 16 / 8
    // = 80.
    n = horizontal ? n * charWidth / 4 : n * charHeight / 8;
  }
  *out = layoutClamp(n);
  return true;
}

// Returns a mask of the axes that could be read: 1 for the width, 2 for the height. An unread axis
// is set to 0, but a null text returns before the outputs are touched, so callers initialise them.
int sizeFromText(Zhandle* element, const char* text, bool characterUnits, int* width,
                 int* height) {
  if (!text) return 0;
  // A copy is needed because the 'x' is overwritten to end the width part. Text beyond 39
  // characters is cut off.
  char work[40];
  std::snprintf(work, sizeof work, "%s", text);
  const char* heightText = "";
  if (char* x = std::strchr(work, 'x')) {
    *x = '\0';
    // Either side may be missing: "200" and "200x" give mask 1, "x40" gives mask 2.
    heightText = x + 1;
  }
  int result = 0, w = 0, h = 0;
  if (readAxis(element, work, characterUnits, true, &w)) result |= 1;
  if (readAxis(element, heightText, characterUnits, false, &h)) result |= 2;
  if (width) *width = (result & 1) ? w : 0;
  if (height) *height = (result & 2) ? h : 0;
  return result;
}

// SIZE or RASTERSIZE of the element's own table.
int ownSizeAttribute(Zhandle* element, int* width, int* height) {
  // RASTERSIZE is in pixels and SIZE in character units. When RASTERSIZE is present SIZE is not
  // looked at, even if the former cannot be read.
  if (const char* raster = zopAttribGetLocal(element, "RASTERSIZE"))
    return sizeFromText(element, raster, false, width, height);
  return sizeFromText(element, zopAttribGetLocal(element, "SIZE"), true, width, height);
}

// The own minimum; a value of 0 or less counts as not given.
struct Minimum {
  // A size that is not given stays 0, so the callers can pass it to std::max without testing the
  // flags.
  int width = 0, height = 0;
  bool hasWidth = false, hasHeight = false;
};

// fromOwnTable matters for dialogs, where zopGetSizeAttribute first asks for a computed
// RASTERSIZE; the own table holds what was set on the element.
Minimum ownMinimum(Zhandle* element, bool fromOwnTable = false) {
  Minimum m;
  int w = 0, h = 0;
  int given = fromOwnTable ? ownSizeAttribute(element, &w, &h)
                           : zopGetSizeAttribute(element, &w, &h);
  m.hasWidth = (given & 1) && w > 0;
  m.hasHeight = (given & 2) && h > 0;
  m.width = m.hasWidth ? w : 0;
  m.height = m.hasHeight ? h : 0;
  return m;
}

// Space on one side; the passes count it twice per axis.
struct Margin {
  int h = 0, v = 0;
};

Margin readMargin(Zhandle* element) {
  Margin m;
  if (const char* text = ZopGetAttribute(element, "MARGIN")) {
    int n[2] = {0, 0};
    // A single number sets the horizontal margin alone; the vertical one needs both, as in "10x5".
    int got = zopReadInts(text, "x", n);
    m.h = got >= 1 ? n[0] : 0;
    if (got == 2) m.v = n[1];
    m.h = layoutClamp(m.h);
    m.v = layoutClamp(m.v);
  }
  return m;
}

int readGap(Zhandle* element) { return layoutInt(element, "GAP"); }

struct CharSize {
  int width = 0, height = 0;
};

// Both values are 0 when no device context could be had, so divisions by them need a test, as in
// naturalList.
CharSize charSize(Zhandle* element) {
  CharSize c;
  zopwinGetCharSize(element, &c.width, &c.height);
  return c;
}

// Frame title allowance: the character height when the frame has its own TITLE.
int frameTitleHeight(Zhandle* frame) {
  return zopAttribGetLocal(frame, "TITLE") ? charSize(frame).height : 0;
}

int countChildren(Zhandle* element) {
  int n = 0;
  for (Zhandle* c = element->firstChild; c; c = c->brother) ++n;
  return n;
}

// The image element registered under the element's IMAGE, or NULL.
Zhandle* imageOf(Zhandle* element) {
  const char* name = ZopGetAttribute(element, "IMAGE");
  Zhandle* image = name ? ZopGetHandle(name) : nullptr;
  // A name registered for an element of another class counts as no image.
  return is(image, N.image) ? image : nullptr;
}

// The mark may sit on the element or on any of its ancestors.
bool mappingInProgress(Zhandle* element) {
  for (Zhandle* e = element; e; e = e->parent)
    if (exactly(zopAttribGetLocal(e, "ZOPWIN_IS_MAPPING"), "YES")) return true;
  return false;
}

// No EXPAND at all means both directions. Whatever is not "YES", "NO" or "HORIZONTAL" ends as
// vertical.
uint32_t expandFromAttribute(Zhandle* element) {
  const char* value = ZopGetAttribute(element, "EXPAND");
  if (!value || std::strcmp(value, "YES") == 0) return ZOP_EXPAND_BOTH;
  if (std::strcmp(value, "NO") == 0) return 0;
  if (std::strcmp(value, "HORIZONTAL") == 0) return ZOP_EXPAND_HORIZONTAL;
  return ZOP_EXPAND_VERTICAL;
}

// ---- natural sizes of the classes -------------------------------------------------------------

void naturalDialog(Zhandle* e) {
  // Read from the own table: the general lookup could return the computed size of the dialog
  // instead of the one asked for.
  Minimum own = ownMinimum(e, true);
  e->naturalWidth = own.width;
  e->naturalHeight = own.height;
  Zhandle* child = e->firstChild;
  if (!child) return;
  // Flags are added here, while boxes and frames mask theirs: the dialog expands wherever its
  // child can.
  e->expandFlags |= static_cast<uint32_t>(zopLayoutNaturalSize(child));
  if (!own.hasWidth && !own.hasHeight) {
    e->naturalWidth = child->naturalWidth;
    e->naturalHeight = child->naturalHeight;
    return;
  }
  // With one axis given, the other keeps at least the dialog's current size: "300x" on a dialog
  // now 200 high stays 200 high unless the child needs more.
  if (!own.hasWidth) e->naturalWidth = std::max(e->currentWidth, child->naturalWidth);
  if (!own.hasHeight) e->naturalHeight = std::max(e->currentHeight, child->naturalHeight);
}

// Children are measured first, since the box's own size and flags are made from theirs.
void naturalBox(Zhandle* e) {
  Margin m = readMargin(e);
  int gap = readGap(e);
  int n = countChildren(e);
  uint32_t childFlags = 0;
  int sum = 0, largestW = 0, largestH = 0;
  for (Zhandle* c = e->firstChild; c; c = c->brother) {
    childFlags |= static_cast<uint32_t>(zopLayoutNaturalSize(c));
    largestW = std::max(largestW, c->naturalWidth);
    largestH = std::max(largestH, c->naturalHeight);
    if (is(e, N.hbox)) sum += c->naturalWidth;
    if (is(e, N.vbox)) sum += c->naturalHeight;
  }
  // A box expands just in directions its own EXPAND allows and at least one child can use, so a
  // box without children does not expand.
  e->expandFlags &= childFlags;
  Minimum own = ownMinimum(e);
  if (is(e, N.hbox)) {
    // Children of 50 and 70 with GAP 10 and a margin of 5 need 120 + 10 + 10 = 140; a larger own
    // width replaces that.
    e->naturalWidth = std::max(sum + (n - 1) * gap + 2 * m.h, own.width);
    e->naturalHeight = largestH + 2 * m.v;
  } else if (is(e, N.vbox)) {
    e->naturalWidth = std::max(largestW + 2 * m.h, own.width);
    e->naturalHeight = std::max(sum + (n - 1) * gap + 2 * m.v, own.height);
  } else {
    // Children of a zbox lie over each other, so the largest one counts per axis, and margin and
    // gap have no part in it.
    e->naturalWidth = std::max(own.width, largestW);
    e->naturalHeight = std::max(own.height, largestH);
  }
}

void naturalFrame(Zhandle* e) {
  Minimum own = ownMinimum(e);
  int t = frameTitleHeight(e);
  int childW = 0, childH = 0;
  if (Zhandle* child = e->firstChild) {
    // The frame expands where both it and its child do. Without a child its own EXPAND stands.
    e->expandFlags &= static_cast<uint32_t>(zopLayoutNaturalSize(child));
    childW = child->naturalWidth;
    childH = child->naturalHeight;
  }
  // The 4 is 2 pixels on each side and must agree with the current-size and position passes: a
  // child of 100 by 50 under a title 16 high gives 104 by 70.
  e->naturalWidth = std::max(own.width, childW + 4);
  e->naturalHeight = std::max(own.height, t + childH + 4);
}

void naturalRadio(Zhandle* e) {
  Zhandle* child = e->firstChild;
  if (!child) {
    // Without a child there is nothing to show, and the flags stay as EXPAND set them.
    e->naturalWidth = e->naturalHeight = 0;
    return;
  }
  e->expandFlags &= static_cast<uint32_t>(zopLayoutNaturalSize(child));
  e->naturalWidth = child->naturalWidth;
  e->naturalHeight = child->naturalHeight;
}

void naturalFill(Zhandle* e) {
  // The nearest hbox or vbox above decides whether the length is a width or a height; the other
  // axis stays 0.
  Zhandle* box = e->parent;
  while (box && !is(box, N.hbox) && !is(box, N.vbox)) box = box->parent;
  e->naturalWidth = e->naturalHeight = 0;
  if (box) {
    bool horizontal = is(box, N.hbox);
    int length = 0;
    bool given = false;
    if (const char* raster = zopAttribGetLocal(e, "RASTERSIZE")) {
      given = zopReadInt(raster, &length);
      length = layoutClamp(length);
    } else if (const char* size = zopAttribGetLocal(e, "SIZE")) {
      given = zopReadInt(size, &length);
      length = layoutClamp(length);
      if (given) {
        CharSize c = charSize(e);
        // The same units as in readAxis: quarters of a character across, eighths down.
        length = horizontal ? length * c.width / 4 : length * c.height / 8;
      }
    }
    // The conditional yields the field itself, so the length goes to one axis only.
    if (given) (horizontal ? e->naturalWidth : e->naturalHeight) = length;
  }
  // EXPAND is dropped for a fill. It becomes elastic just when its direct parent is an hbox or
  // vbox and it has no positive length along it; with a length it is a fixed spacer.
  e->expandFlags = 0;
  if (is(e->parent, N.hbox) && e->naturalWidth <= 0) e->expandFlags |= ZOP_EXPAND_FILL_H;
  if (is(e->parent, N.vbox) && e->naturalHeight <= 0) e->expandFlags |= ZOP_EXPAND_FILL_V;
}

void naturalCanvas(Zhandle* e) {
  Minimum own = ownMinimum(e);
  CharSize c = charSize(e);
  // Without a size a canvas gets two characters each way, so that it does not vanish.
  e->naturalWidth = own.hasWidth ? own.width : 2 * c.width;
  e->naturalHeight = own.hasHeight ? own.height : 2 * c.height;
}

// A missing title measures as 0 instead of being passed on as null.
int textWidth(Zhandle* e, const char* text) {
  int w = 0;
  zopwinGetTextWidth(e, text ? text : "", &w);
  return w;
}

void naturalButton(Zhandle* e) {
  Minimum own = ownMinimum(e);
  CharSize c = charSize(e);
  e->naturalWidth = own.hasWidth ? own.width : textWidth(e, ZopGetAttribute(e, "TITLE")) + 4 * c.width;
  e->naturalHeight = own.hasHeight ? own.height : c.height + 13;
  // A found image replaces both axes, even a size that was given.
  if (Zhandle* image = imageOf(e)) {
    // With IMPRESS next to IMAGE the button is exactly as large as the image. Otherwise an image
    // 32 wide with IMMARGIN 2 gives 32 + 2 * 2 + 4 = 40.
    int m = (ZopGetAttribute(e, "IMAGE") && ZopGetAttribute(e, "IMPRESS"))
                ? 0
                : 2 * layoutInt(e, "IMMARGIN") + 4;
    e->naturalWidth = layoutInt(image, "WIDTH") + m;
    e->naturalHeight = layoutInt(image, "HEIGHT") + m;
  }
}

void naturalToggle(Zhandle* e) {
  Minimum own = ownMinimum(e);
  CharSize c = charSize(e);
  // Decided by the attribute, not by the image found: a name that leads to no image leaves just
  // the margins and does not fall back to the title.
  if (ZopGetAttribute(e, "IMAGE")) {
    Zhandle* image = imageOf(e);
    int m = 2 * layoutInt(e, "IMMARGIN") + 4;
    e->naturalWidth = (image ? layoutInt(image, "WIDTH") : 0) + m;
    e->naturalHeight = (image ? layoutInt(image, "HEIGHT") : 0) + m;
    return;
  }
  e->naturalWidth = own.hasWidth ? own.width : textWidth(e, ZopGetAttribute(e, "TITLE")) + 24;
  e->naturalHeight = own.hasHeight ? own.height : std::max(c.height, 16);
}

// Lines of a label title: newline characters and backslash-n pairs both break.
int labelLines(const char* title) {
  // Starts at 1 because breaks are counted, and n breaks separate n + 1 lines. Reading p[1] stays
  // inside the text, as it is at worst the terminator. The title must not be null.
  int lines = 1;
  for (const char* p = title; *p; ++p)
    if (*p == '\n' || (p[0] == '\\' && p[1] == 'n')) ++lines;
  return lines;
}

void naturalLabel(Zhandle* e) {
  Minimum own = ownMinimum(e);
  CharSize c = charSize(e);
  const char* title = ZopGetAttribute(e, "TITLE");
  if (own.hasWidth) {
    e->naturalWidth = own.width;
  } else {
    int w = 0;
    zopwinGetTextBlockWidth(e, title, &w);
    e->naturalWidth = w + 1;
  }
  if (own.hasHeight)
    e->naturalHeight = own.height;
  else
    e->naturalHeight = title ? labelLines(title) * c.height : 0;
  // An image can only enlarge the label, unlike a button, where it sets the size.
  if (Zhandle* image = imageOf(e)) {
    e->naturalWidth = std::max(e->naturalWidth, layoutInt(image, "WIDTH"));
    e->naturalHeight = std::max(e->naturalHeight, layoutInt(image, "HEIGHT"));
  }
}

void naturalText(Zhandle* e) {
  Minimum own = ownMinimum(e);
  CharSize c = charSize(e);
  const char* value = zopAttribGetLocal(e, "VALUE");
  // The width follows the element's VALUE when there is one, else room for six average characters
  // is taken.
  if (own.hasWidth)
    e->naturalWidth = own.width;
  else
    e->naturalWidth = value ? textWidth(e, value) + 8 : 6 * c.width + 8;
  e->naturalHeight = own.hasHeight ? own.height : c.height + 10;
}

void naturalMultiline(Zhandle* e) {
  // Outside mapping the natural size of the last mapping is kept, so a later layout does not
  // resize the element to a changed VALUE.
  if (!mappingInProgress(e)) return;
  Minimum own = ownMinimum(e);
  CharSize c = charSize(e);
  const char* value = zopAttribGetLocal(e, "VALUE");
  int widest = 0, line = 0, lines = 1;
  if (value && (!own.hasWidth || !own.hasHeight)) {
    for (const char* p = value; *p;) {
      if (*p == '\n' || (p[0] == '\\' && p[1] == 'n')) {
        widest = std::max(widest, line);
        line = 0;
        ++lines;
        p += p[1] ? 2 : 1;
        continue;
      }
      // Columns are counted at the average width, not measured with the font.
      line += c.width;
      // An escaped backslash is two characters in the text but one on the line.
      p += (p[0] == '\\' && p[1] == '\\') ? 2 : 1;
    }
    // The last line has no break behind it and is compared here.
    widest = std::max(widest, line);
  }
  if (own.hasWidth)
    e->naturalWidth = own.width;
  else if (value)
    e->naturalWidth = widest + 2 * c.width + GetSystemMetrics(SM_CXVSCROLL);
  else
    e->naturalWidth = 6 * c.width + 2;
  if (own.hasHeight)
    e->naturalHeight = own.height;
  else if (value)
    e->naturalHeight = lines * c.height + c.height / 2 + 2;
  else
    e->naturalHeight = c.height + c.height / 2 + 2;
}

// The first character must be a digit, so names such as "-1" or "VALUE" are out, and so is "0":
// items count from 1.
bool isItemName(const char* name) {
  int n;
  return name && std::isdigit(static_cast<unsigned char>(name[0])) &&
         zopReadInt(name, &n) && n >= 1;
}

void naturalList(Zhandle* e) {
  // A natural height of -1 on entry asks for the size without the drop-down and edit allowances.
  // It has to be read here, before the function overwrites it.
  bool allowances = e->naturalHeight != -1;
  Minimum own = ownMinimum(e);
  CharSize c = charSize(e);
  int n = 0, widest = 0;
  if (Ztable* table = e->attributes) {
    for (void* key = zopTableFirst(table); key; key = zopTableNext(table)) {
      const char* name = static_cast<const char*>(key);
      if (!isItemName(name)) continue;
      ++n;
      widest = std::max(widest, textWidth(e, zopAttribGetLocal(e, name)));
    }
  }
  // The widest item in whole average characters, rounded down; the 3 added below make up for it.
  // With a width of 7 and an item of 50 pixels: 7 columns, (7 + 3) * 7 = 70.
  int columns = c.width > 0 ? widest / c.width : 0;
  bool dropdown = allowances && exactly(ZopGetAttribute(e, "DROPDOWN"), "YES");
  bool editbox = allowances && exactly(ZopGetAttribute(e, "EDITBOX"), "YES");
  int edge = GetSystemMetrics(SM_CYEDGE);
  if (own.hasWidth) {
    e->naturalWidth = own.width;
  } else {
    e->naturalWidth = (columns + 3) * c.width;
    if (dropdown || editbox) e->naturalWidth += GetSystemMetrics(SM_CXVSCROLL);
  }
  if (own.hasHeight) {
    e->naturalHeight = own.height;
  } else if (dropdown) {
    // A drop-down list takes the height of its closed state; the open height is worked out in
    // zopwinMoveControl.
    e->naturalHeight = c.height + 2 * edge + 4;
  } else {
    // An empty list is given room for three lines.
    e->naturalHeight = (n ? n : 3) * c.height + 2 * edge + 2;
    // The edit line is as high as a text element: c.height + 10.
    if (editbox) e->naturalHeight += c.height + 10;
  }
}

// ---- current sizes ------------------------------------------------------------------------------

void currentBoxChildren(Zhandle* e) {
  // Shares out the box's current size, which the caller must have set already.
  Margin m = readMargin(e);
  int gap = readGap(e);
  if (is(e, N.zbox)) {
    for (Zhandle* c = e->firstChild; c; c = c->brother)
      zopLayoutCurrentSize(c, e->currentWidth, e->currentHeight);
    return;
  }
  const bool horizontal = is(e, N.hbox);
  const uint32_t strong = horizontal ? ZOP_EXPAND_H : ZOP_EXPAND_V;
  const uint32_t filler = horizontal ? ZOP_EXPAND_FILL_H : ZOP_EXPAND_FILL_V;
  int n = 0, sum = 0, strongCount = 0, fillerCount = 0;
  for (Zhandle* c = e->firstChild; c; c = c->brother) {
    ++n;
    sum += horizontal ? c->naturalWidth : c->naturalHeight;
    // Expanding children and fills are counted apart because fills grow only when no expanding
    // child does.
    if (c->expandFlags & strong) ++strongCount;
    if (c->expandFlags & filler) ++fillerCount;
  }
  int length = horizontal ? e->currentWidth - 2 * m.h : e->currentHeight - 2 * m.v;
  // What is left after natural sizes, gaps and margins. It can go below zero under SHRINK, and
  // then the growing children become smaller than natural.
  int free = length - (n - 1) * gap - sum;
  uint32_t growing = 0;
  int share = 0;
  // The box must be able to expand in this direction as well; otherwise the children keep their
  // natural length.
  if ((e->expandFlags & strong) && strongCount) {
    growing = strong;
    // The remainder of the division stays unused at the end of the box: 100 pixels among three
    // children give 33 each and leave 1.
    share = free / strongCount;
  } else if ((e->expandFlags & filler) && fillerCount) {
    growing = filler;
    share = free / fillerCount;
  }
  for (Zhandle* c = e->firstChild; c; c = c->brother) {
    // Across the line each child is offered the full inner size, and its own flags decide whether
    // it takes it.
    int extra = (growing && (c->expandFlags & growing)) ? share : 0;
    if (horizontal)
      zopLayoutCurrentSize(c, c->naturalWidth + extra, e->currentHeight - 2 * m.v);
    else
      zopLayoutCurrentSize(c, e->currentWidth - 2 * m.h, c->naturalHeight + extra);
  }
}

// ---- position of box children -------------------------------------------------------------------

int alignedOffset(int room, int size, int mode) {
  // mode 0 start, 1 centre, 2 end
  return mode == 1 ? (room - size) / 2 : mode == 2 ? room - size : 0;
}

void positionZboxChildren(Zhandle* e, int x, int y) {
  const char* a = zopAttribGetLocal(e, "ALIGNMENT");
  int hmode = 1, vmode = 1;  // centred by default
  auto eq = [a](const char* text) { return exactly(a, text); };
  // One-sided names set one axis and leave the other centred: "NORTH" is top centre, while "NE"
  // sets both.
  if (eq("NORTH") || eq("ATOP")) vmode = 0;
  else if (eq("SOUTH") || eq("ABOTTOM")) vmode = 2;
  else if (eq("WEST") || eq("ALEFT")) hmode = 0;
  else if (eq("EAST") || eq("ARIGHT")) hmode = 2;
  else if (eq("NE")) hmode = 2, vmode = 0;
  else if (eq("SE")) hmode = 2, vmode = 2;
  else if (eq("NW")) hmode = 0, vmode = 0;
  else if (eq("SW")) hmode = 0, vmode = 2;
  // In a box 100 wide a child of 40 starts at 0, 30 or 60 for the modes 0, 1 and 2. A child larger
  // than the box gets a negative offset when centred or aligned to the end.
  for (Zhandle* c = e->firstChild; c; c = c->brother)
    zopLayoutPosition(c, x + alignedOffset(e->currentWidth, c->currentWidth, hmode),
                         y + alignedOffset(e->currentHeight, c->currentHeight, vmode));
}

void positionLineChildren(Zhandle* e, int x, int y) {
  Margin m = readMargin(e);
  int gap = readGap(e);
  const char* a = zopAttribGetLocal(e, "ALIGNMENT");
  if (is(e, N.hbox)) {
    // ALIGNMENT works across the line only: an hbox understands vertical places and a vbox
    // horizontal ones, and other values mean the start.
    int mode = exactly(a, "ACENTER") ? 1 : (exactly(a, "SOUTH") || exactly(a, "ABOTTOM")) ? 2 : 0;
    int cx = x + m.h;
    for (Zhandle* c = e->firstChild; c; c = c->brother) {
      zopLayoutPosition(
          c, cx, y + m.v + alignedOffset(e->currentHeight - 2 * m.v, c->currentHeight, mode));
      // Steps by the current size, so the current-size pass must have run: with margin 5, GAP 10
      // and a first child of 50, the children start at x + 5 and x + 65.
      cx += c->currentWidth + gap;
    }
  } else {
    int mode = exactly(a, "ACENTER") ? 1 : (exactly(a, "EAST") || exactly(a, "ARIGHT")) ? 2 : 0;
    int cy = y + m.v;
    for (Zhandle* c = e->firstChild; c; c = c->brother) {
      zopLayoutPosition(
          c, x + m.h + alignedOffset(e->currentWidth - 2 * m.h, c->currentWidth, mode), cy);
      cy += c->currentHeight + gap;
    }
  }
}

HWND windowOf(Zhandle* e) { return static_cast<HWND>(e->nativeHandle); }

// Runs f with a DC of the element's window (or the screen) holding the element's font.
template <typename F>
void withFontDC(Zhandle* element, F f) {
  // A handle whose window is gone is treated like none, and the screen is measured instead.
  HWND window = element && element->nativeHandle && IsWindow(windowOf(element))
                    ? windowOf(element)
                    : nullptr;
  HDC dc = GetDC(window);
  // f is then not run at all, so callers preset their results.
  if (!dc) return;
  // The pointer returned for HFONT is the font handle itself, not a text.
  HFONT font = element ? reinterpret_cast<HFONT>(ZopGetAttribute(element, "HFONT")) : nullptr;
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  f(dc);
  // The old font goes back before the release so that the element's font does not stay selected in
  // the device context.
  if (previous) SelectObject(dc, previous);
  ReleaseDC(window, dc);
}

}  // namespace

// ---- character and text measures --------------------------------------------------------------

void zopwinGetCharSize(Zhandle* element, int* width, int* height) {
  TEXTMETRICA metrics;
  // Cleared so that both sizes read as 0 if nothing could be measured.
  std::memset(&metrics, 0, sizeof metrics);
  withFontDC(element, [&](HDC dc) { GetTextMetricsA(dc, &metrics); });
  if (width) *width = metrics.tmAveCharWidth;
  if (height) *height = metrics.tmHeight;
}

// Measures the text as one line; zopwinGetTextBlockWidth is the one that breaks it. Null or empty
// text gives 0.
void zopwinGetTextWidth(Zhandle* element, const char* text, int* width) {
  SIZE extent = {0, 0};
  if (text && *text)
    withFontDC(element, [&](HDC dc) {
      GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
    });
  if (width) *width = extent.cx;
}

void zopwinGetTextBlockWidth(Zhandle* element, const char* text, int* width) {
  int widest = 0;
  if (text && *text)
    withFontDC(element, [&](HDC dc) {
      const char* line = text;
      for (;;) {
        // Each round takes the text up to the next newline, or to the end for the last line; the
        // text is not changed.
        const char* end = std::strchr(line, '\n');
        int length = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
        SIZE extent = {0, 0};
        // Empty lines are skipped and count as 0.
        if (length > 0) GetTextExtentPoint32A(dc, line, length, &extent);
        widest = std::max(widest, static_cast<int>(extent.cx));
        if (!end) break;
        line = end + 1;
      }
    });
  if (width) *width = widest;
}

// ---- decorations --------------------------------------------------------------------------------

namespace {
// Any value but 0 counts as yes, whereas zopwinDecorationHeight wants exactly 1 for TOOLBOX.
bool notNo(Zhandle* e, const char* name) { return zopAttribGetBoolean(e, name) != 0; }
bool hasCaption(Zhandle* e) {
  // Any of the three caption buttons brings a caption with it, even without a title.
  return notNo(e, "MAXBOX") || notNo(e, "MINBOX") || notNo(e, "MENUBOX") ||
         ZopGetAttribute(e, "TITLE");
}
}  // namespace

int zopwinDecorationWidth(Zhandle* e) {
  if (!e) return 0;
  // The first match decides: a resizable frame replaces the dialog frame, which replaces the plain
  // border. The result covers both sides.
  if (notNo(e, "RESIZE")) return 2 * GetSystemMetrics(SM_CXFRAME);
  if (hasCaption(e)) return 2 * GetSystemMetrics(SM_CXDLGFRAME);
  if (notNo(e, "BORDER")) return 2 * GetSystemMetrics(SM_CXBORDER);
  return 0;
}

int zopwinDecorationHeight(Zhandle* e) {
  if (!e) return 0;
  int height = 0;
  bool caption = hasCaption(e);
  // Caption, one kind of frame and the menu bar add up. The small caption needs both TOOLBOX and a
  // parent dialog.
  if (caption)
    height += (zopAttribGetBoolean(e, "TOOLBOX") == 1 && ZopGetAttribute(e, "PARENTDIALOG"))
                  ? GetSystemMetrics(SM_CYSMCAPTION)
                  : GetSystemMetrics(SM_CYCAPTION);
  if (notNo(e, "RESIZE"))
    height += 2 * GetSystemMetrics(SM_CYFRAME);
  else if (!caption)
    height += 2 * GetSystemMetrics(SM_CYBORDER);
  else
    height += 2 * GetSystemMetrics(SM_CYDLGFRAME);
  if (ZopGetAttribute(e, "MENU")) height += GetSystemMetrics(SM_CYMENU);
  return height;
}

// ---- size attribute -----------------------------------------------------------------------------

int zopGetSizeAttribute(Zhandle* element, int* width, int* height) {
  if (!element) return 0;
  // A dialog is asked for its computed RASTERSIZE first; its own table is used when that gives
  // nothing. Other elements go straight to their own table.
  if (element->className == zopClassName.dialog) {
    if (const char* computed = zopMethodGetAttr(element, "RASTERSIZE"))
      return sizeFromText(element, computed, false, width, height);
  }
  return ownSizeAttribute(element, width, height);
}

// ---- the passes ---------------------------------------------------------------------------------

int zopLayoutNaturalSize(Zhandle* e) {
  // Works from the leaves up and returns the expand flags so that the parent can combine them with
  // its own.
  if (!e) return 0;
  // Set afresh at each pass, since the class functions go on to narrow or extend them.
  e->expandFlags = expandFromAttribute(e);
  // A user class replaces the built-in measuring entirely. It may change expandFlags, which are
  // therefore read after the call.
  if (e->userClass) {
    if (e->userClass->setNaturalSize) e->userClass->setNaturalSize(e);
    return static_cast<int>(e->expandFlags);
  }
  const char* c = e->className;
  if (c == N.dialog) naturalDialog(e);
  else if (isBox(e)) naturalBox(e);
  else if (c == N.frame) naturalFrame(e);
  else if (c == N.radio) naturalRadio(e);
  else if (c == N.fill) naturalFill(e);
  else if (c == N.canvas) naturalCanvas(e);
  else if (c == N.button) naturalButton(e);
  else if (c == N.toggle) naturalToggle(e);
  else if (c == N.label) naturalLabel(e);
  else if (c == N.text) naturalText(e);
  else if (c == N.multiline) naturalMultiline(e);
  else if (c == N.list) naturalList(e);
  return static_cast<int>(e->expandFlags);
}

// Works from the root down: w and h are what the parent offers, and the element decides what it
// takes. The natural-size pass must have filled the natural sizes and flags.
void zopLayoutCurrentSize(Zhandle* e, int w, int h) {
  if (!e) return;
  if (e->userClass) {
    if (e->userClass->setCurrentSize) e->userClass->setCurrentSize(e, w, h);
    return;
  }
  const char* c = e->className;
  if (c == N.button || c == N.canvas || c == N.fill || c == N.label || c == N.list ||
      c == N.multiline || c == N.text || c == N.toggle) {
    // Each axis stands alone: a control that expands horizontally takes the offered width but
    // keeps its natural height.
    e->currentWidth = expandsH(e) ? w : e->naturalWidth;
    e->currentHeight = expandsV(e) ? h : e->naturalHeight;
  } else if (c == N.dialog) {
    // Without SHRINK an offer of 0 ends as the natural size, which zopLayoutCompute uses for axes
    // that are not given.
    e->currentWidth = zopLayoutShrink ? w : std::max(w, e->naturalWidth);
    e->currentHeight = zopLayoutShrink ? h : std::max(h, e->naturalHeight);
    if (e->firstChild) zopLayoutCurrentSize(e->firstChild, e->currentWidth, e->currentHeight);
  } else if (isBox(e)) {
    if (zopLayoutShrink) {
      e->currentWidth = expandsH(e) ? w : e->naturalWidth;
      e->currentHeight = expandsV(e) ? h : e->naturalHeight;
    } else {
      e->currentWidth = expandsH(e) ? std::max(e->naturalWidth, w) : e->naturalWidth;
      e->currentHeight = expandsV(e) ? std::max(e->naturalHeight, h) : e->naturalHeight;
    }
    // Comes last because the children share the size just settled.
    currentBoxChildren(e);
  } else if (c == N.frame) {
    int t = frameTitleHeight(e);
    int childW = 0, childH = 0;
    if (Zhandle* child = e->firstChild) {
      // The child goes first, as the frame's size is built around what the child took; title and
      // border are taken off the offer.
      zopLayoutCurrentSize(child, w - 4, h - t - 4);
      childW = child->currentWidth;
      childH = child->currentHeight;
    }
    if (zopLayoutShrink) {
      e->currentWidth = expandsH(e) ? childW + 4 : e->naturalWidth;
      e->currentHeight = expandsV(e) ? t + childH + 4 : e->naturalHeight;
    } else {
      e->currentWidth = std::max(e->naturalWidth, childW + 4);
      e->currentHeight = std::max(e->naturalHeight, t + childH + 4);
    }
  } else if (c == N.radio) {
    if (Zhandle* child = e->firstChild) {
      zopLayoutCurrentSize(child, w, h);
      e->currentWidth = child->currentWidth;
      e->currentHeight = child->currentHeight;
    }
  }
}

void zopLayoutPosition(Zhandle* e, int x, int y) {
  if (!e) return;
  // Stored before a user class is called, so its method finds them set. Positions add up along the
  // tree and are not relative to the parent box.
  e->x = x;
  e->y = y;
  if (e->userClass) {
    if (e->userClass->setPosition) e->userClass->setPosition(e, x, y);
    return;
  }
  const char* c = e->className;
  if ((c == N.dialog || c == N.radio) && e->firstChild)
    zopLayoutPosition(e->firstChild, x, y);
  else if (c == N.frame && e->firstChild)
    zopLayoutPosition(e->firstChild, x + 2, y + frameTitleHeight(e) + 2);
  else if (c == N.hbox || c == N.vbox)
    positionLineChildren(e, x, y);
  else if (c == N.zbox)
    positionZboxChildren(e, x, y);
}

// The three passes depend on this order: natural sizes and flags feed the current sizes, which
// feed the positions. Native windows are not moved until zopwinApplyLayout. Returns 1 for a null
// element, else 0.
int zopLayoutCompute(Zhandle* e) {
  if (!e) return 1;
  if (e->className == N.dialog) {
    zopLayoutNaturalSize(e);
    int w = 0, h = 0;
    int given = zopGetSizeAttribute(e, &w, &h);
    // The mask tells which axes are given; the value comes from the natural size, where the own
    // size has already been worked in.
    w = (given & 1) ? e->naturalWidth : 0;
    h = (given & 2) ? e->naturalHeight : 0;
    zopLayoutShrink = exactly(ZopGetAttribute(e, "SHRINK"), "YES");
    zopLayoutCurrentSize(e, w, h);
    zopLayoutShrink = 0;
    zopLayoutPosition(e, 0, 0);
    return 0;
  }
  // Any other element is laid out again in the place it holds: its current size is offered back
  // and its position reused.
  int w = e->currentWidth, h = e->currentHeight, x = e->x, y = e->y;
  zopLayoutNaturalSize(e);
  zopLayoutCurrentSize(e, w, h);
  zopLayoutPosition(e, x, y);
  return 0;
}

// ---- moving the native windows ------------------------------------------------------------------

void zopwinMoveControl(Zhandle* e) {
  HWND window = windowOf(e);
  // An element without a native window has nothing to move yet.
  if (!window) return;
  if (is(e, N.list) && exactly(ZopGetAttribute(e, "DROPDOWN"), "YES")) {
    int visible = layoutInt(e, "VISIBLE_ITEMS");
    // The height given to a combo box includes its open list. With characters 16 high, five
    // VISIBLE_ITEMS give (5 + 2) * 16 + 7 = 119, and none given gives 10 * 16 + 7 = 167.
    int height = (visible > 0 ? visible + 2 : 10) * charSize(e).height + 7;
    RECT open = {0, 0, 0, 0};
    SendMessageA(window, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open));
    // When the open list has the wanted size already, the window is moved without being resized.
    if (e->currentWidth == open.right - open.left && height == open.bottom - open.top)
      SetWindowPos(window, nullptr, e->x, e->y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    else
      MoveWindow(window, e->x, e->y, e->currentWidth, height, FALSE);
    return;
  }
  // Moved without repainting; zopwinApplyLayout invalidates the dialog once everything is in
  // place.
  MoveWindow(window, e->x, e->y, e->currentWidth, e->currentHeight, FALSE);
}

void zopwinApplyLayout(Zhandle* e) {
  if (!e) return;
  const char* c = e->className;
  if (c == N.dialog) {
    HWND window = windowOf(e);
    if (window) {
      // Set only while SetWindowPos runs; the messages it causes are handled before it returns, so
      // they can see the mark.
      zopAttribSet(e, "ZOPWIN_NOT_WM_SIZE", "YES");
      // Layout sizes are client sizes, so the decorations are added to get the outer size.
      SetWindowPos(window, nullptr, 0, 0, e->currentWidth + zopwinDecorationWidth(e),
                   e->currentHeight + zopwinDecorationHeight(e),
                   SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER |
                       SWP_NOSENDCHANGING);
      zopAttribSet(e, "ZOPWIN_NOT_WM_SIZE", nullptr);
    }
    if (e->firstChild) zopwinApplyLayout(e->firstChild);
    if (!zopHandleIsAlive(e)) return;  // a RESIZE_CB run by a move destroyed the dialog
    if (window) {
      InvalidateRect(window, nullptr, TRUE);
      // Invalidating a window that clips its children does not repaint them, so they are
      // invalidated as well and painted at once.
      if (zopAttribGetBoolean(e, "CLIPCHILDREN") != 0)
        RedrawWindow(window, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
  } else if (isBox(e) || c == N.radio) {
    // Moving a canvas runs its RESIZE_CB, which may destroy any element of the dialog.
    for (Zhandle* child = e->firstChild; child;) {
      zopwinApplyLayout(child);
      // Tested before child->brother is read: a destroyed child has no valid link, and the brother
      // of one moved elsewhere would lead into another parent's list.
      if (!zopHandleIsAlive(e) || !zopHandleIsAlive(child) || child->parent != e) return;
      child = child->brother;
    }
  } else if (c == N.frame) {
    // The frame's window is moved before its child, and the frame is tested again before its child
    // is followed.
    zopwinMoveControl(e);
    if (e->firstChild && zopHandleIsAlive(e)) zopwinApplyLayout(e->firstChild);
  } else if (c == N.button || c == N.toggle || c == N.label || c == N.list ||
             c == N.multiline || c == N.text) {
    zopwinMoveControl(e);
  } else if (c == N.canvas) {
    // A canvas is repainted by its own move, unlike the other controls.
    if (HWND window = windowOf(e))
      MoveWindow(window, e->x, e->y, e->currentWidth, e->currentHeight, TRUE);
  }
}
