// The colorbar: class methods, attributes, the layout of the preview and the cells, drawing
// through a double buffer, and the mouse callback that selects, swaps and recolours cells.
#include "zopcolorbar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "vek.h"
#include "zopattrib.h"
#include "zopcanvascb.h"
#include "zopclass.h"
#include "zopdraw.h"
#include "zoprecords.h"

namespace {

// Attribute under which each element keeps its record pointer; zopColorbarOpen registers it as a
// pointer attribute.
constexpr char kRecordName[] = "COLORBAR_DATA";
// Marks the transparency colour as unset; getAttr answers null for it.
constexpr vekColor kNoColor = 0xFF000000u;
// The answer of cellAt for a point inside no cell; real indexes start at 0.
constexpr int kNoCell = -9;

struct ColorbarData {
  Zhandle* element = nullptr;
  int width = 0, height = 0;
  // Made on top of canvas, so it must be killed first. All drawing goes here, and it stays null
  // until a resize succeeds in making it.
  vekCanvas* buffer = nullptr;
  vekCanvas* canvas = nullptr;
  vekColor cells[256] = {};  // cells 16 to 255 start black
  int cellCount = 16;
  int partCount = 1;
  int vertical = 1;
  int squared = 1;
  int shadowed = 1;
  vekColor light = 0xFFFFFF, mid = 0xC0C0C0, dark = 0x808080;
  // While nonzero, fullRedraw does nothing, so a run of attribute changes costs no drawing;
  // partialRedraw ignores this flag.
  int bufferize = 0;
  vekColor transparency = kNoColor;
  int showSecondary = 0;
  int previewSize = -9;
  // Both selections are indexes into cells, not colours, so recolouring a cell also changes the
  // preview that shows it. They must stay below cellCount.
  int primary = 0;
  int secondary = 15;
};

// Both x limits come before the y limits, and the brace initialisers rely on that order. Here y
// grows upward.
struct Rect {
  int x1, x2, y1, y2;
};

ColorbarData* recordOf(Zhandle* element) {
  return zopKnownRecord<ColorbarData>(zopAttribGetLocal(element, kRecordName));
}

// At least one cell per part: the part count never exceeds the cell count.
int cellsPerPart(const ColorbarData* d) { return d->cellCount / std::max(d->partCount, 1); }

// Shortens the longer side around its centre and leaves the shorter one alone. For x 0..40 and y
// 0..100 the half sizes are 20 and 50, so y becomes 30..70.
void makeSquare(Rect* r) {
  int cx = (r->x1 + r->x2) / 2, cy = (r->y1 + r->y2) / 2;
  int hw = (r->x2 - r->x1) / 2, hh = (r->y2 - r->y1) / 2;
  if (hw < hh) {
    r->y1 = cy - hw;
    r->y2 = cy + hw;
  } else {
    r->x1 = cx - hh;
    r->x2 = cx + hh;
  }
}

// The preview lies at the bottom of a vertical bar or at the left of a horizontal one. Without a
// fixed size it takes one share out of cells per part plus one: a height of 170 with 16 cells in
// one part gives 170 / 17 = 10.
Rect previewRect(const ColorbarData* d) {
  int cpp = cellsPerPart(d);
  Rect r{0, 0, 0, 0};
  if (d->vertical) {
    r.x2 = d->width;
    r.y2 = d->previewSize > 0 ? d->previewSize : d->height / (cpp + 1);
  } else {
    r.y2 = d->height;
    r.x2 = d->previewSize > 0 ? d->previewSize : d->width / (cpp + 1);
  }
  if (d->squared) makeSquare(&r);
  return r;
}

// Computes a cell's place from the current fields on each call, so drawing and hit testing agree
// and no layout has to be refreshed after a change. Cells fill one part before the next begins:
// with 16 cells in 2 parts there are 8 per part, and cell 10 falls in part 1 at position 2.
Rect cellRect(const ColorbarData* d, int i) {
  int cpp = std::max(cellsPerPart(d), 1);
  Rect p = previewRect(d);
  Rect r;
  if (d->vertical) {
    int cw = d->width / d->partCount, ch = (d->height - p.y2) / cpp;
    if (d->squared) cw = ch = std::min(cw, ch);
    int column = i / cpp, row = i % cpp;
    // Squared cells may not use the full width, so the block of parts is centred. With width 100,
    // 2 parts and cells cut to 20, the offset is (100 - 40) / 2 = 30.
    int offset = (d->width - d->partCount * cw) / 2;
    // Cells start at the preview's upper edge as it stands after squaring.
    r = {column * cw + offset, (column + 1) * cw + offset, row * ch + p.y2, (row + 1) * ch + p.y2};
  } else {
    int ch = d->height / d->partCount, cw = (d->width - p.x2) / cpp;
    if (d->squared) cw = ch = std::min(cw, ch);
    int part = i / cpp, column = i % cpp;
    int offset = (d->height - d->partCount * ch) / 2;
    r = {column * cw + p.x2, (column + 1) * cw + p.x2, part * ch + offset, (part + 1) * ch + offset};
  }
  return r;
}

// The comparisons are strict, so a point on an edge shared by two cells belongs to neither.
int cellAt(const ColorbarData* d, int x, int y) {
  for (int i = 0; i < d->cellCount; ++i) {
    Rect r = cellRect(d, i);
    if (r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2) return i;
  }
  return kNoCell;
}

// Returns -1 for the primary swatch, -2 for the secondary, 1 for the rest of the preview while the
// secondary is shown, and 0 for a miss. The sizes repeat those of drawPreview with its margin of
// 5, so change both together.
int previewAt(const ColorbarData* d, int x, int y) {
  Rect r = previewRect(d);
  if (d->showSecondary) {
    // Each swatch spans two thirds of the space inside the margins. A 40 by 40 preview gives 30 *
    // 2 / 3 + 5 = 25, so the primary covers x 5..25 and y 15..35, the secondary x 15..35 and y
    // 5..25.
    int gx = ((r.x2 - r.x1 - 10) * 2) / 3 + 5, gy = ((r.y2 - r.y1 - 10) * 2) / 3 + 5;
    // The swatches overlap in the middle; the primary is tested first because it is painted on
    // top.
    if (r.x1 + 5 < x && x < r.x1 + gx && r.y2 - gy < y && y < r.y2 - 5) return -1;
    if (r.x2 - gx < x && x < r.x2 - 5 && r.y1 + 5 < y && y < r.y1 + gy) return -2;
    if (r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2) return 1;
    return 0;
  }
  return r.x1 + 5 < x && x < r.x2 - 5 && r.y1 + 5 < y && y < r.y2 - 5 ? -1 : 0;
}

// The corners are given in order around the rectangle, so the outline does not cross itself.
void polygon(int mode, int x1, int x2, int y1, int y2) {
  vekBegin(mode);
  vekVertex(x1, y1);
  vekVertex(x1, y2);
  vekVertex(x2, y2);
  vekVertex(x2, y1);
  vekEnd();
}

// A cell whose colour equals the transparency colour is shown as a two by two grey checkerboard
// instead of a flat fill. Either way a black outline follows.
void swatch(const ColorbarData* d, int x1, int x2, int y1, int y2, int cell) {
  vekInteriorStyle(0);
  vekColor c = d->cells[cell];
  if (c == d->transparency) {
    int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    vekForeground(0xEEEEEE);
    vekBox(x1, mx, y1, my);
    vekBox(mx, x2, my, y2);
    vekForeground(0xCCCCCC);
    vekBox(x1, mx, my, y2);
    vekBox(mx, x2, y1, my);
  } else {
    vekForeground(c);
    polygon(0, x1, x2, y1, y2);
  }
  vekForeground(0);
  polygon(2, x1, x2, y1, y2);
}

void drawCell(const ColorbarData* d, int i) {
  Rect r = cellRect(d, i);
  // The inset of 2 on each side leaves a gap of 4 between neighbouring swatches.
  swatch(d, r.x1 + 2, r.x2 - 2, r.y1 + 2, r.y2 - 2, i);
  if (d->shadowed) zopDrawSunkenRect(r.x1 + 2, r.y1 + 2, r.x2 - 2, r.y2 - 2, d->light, d->mid, d->dark);
}

void drawPreview(const ColorbarData* d) {
  Rect r = previewRect(d);
  // The margin is dropped when a side is under 5, where it would turn the swatch inside out.
  int m = r.x2 - r.x1 < 5 || r.y2 - r.y1 < 5 ? 0 : 5;
  if (d->showSecondary) {
    int dx = ((r.x2 - r.x1 - 2 * m) * 2) / 3 + m, dy = ((r.y2 - r.y1 - 2 * m) * 2) / 3 + m;
    // The secondary is painted first so that the primary covers it where they overlap.
    swatch(d, r.x2 - dx, r.x2 - m, r.y1 + m, r.y1 + dy, d->secondary);
    swatch(d, r.x1 + m, r.x1 + dx, r.y2 - dy, r.y2 - m, d->primary);
  } else {
    swatch(d, r.x1 + m, r.x2 - m, r.y1 + m, r.y2 - m, d->primary);
  }
}

// Does nothing before the first successful resize or while BUFFERIZE is on. It also refreshes the
// frame shades from the element's background, which later partial redraws reuse.
void fullRedraw(ColorbarData* d) {
  if (d->bufferize || !d->buffer) return;
  vekCanvas* previous = vekActiveCanvas();
  if (vekActivate(d->buffer) != VEK_OK) return;
  vekColor face = zopDrawEncodeColor(zopDrawBgColor(d->element));
  zopDrawShadowColors(face, &d->light, &d->mid, &d->dark);
  vekBackground(face);
  vekForeground(face);
  vekClear();
  drawPreview(d);
  for (int i = 0; i < d->cellCount; ++i) drawCell(d, i);
  vekFlush();
  // Drawing can be started from an attribute set while the application draws elsewhere, so its
  // active canvas is put back.
  if (previous) vekActivate(previous);
}

// target: -2 no cell, -1 every cell, else that cell.
void partialRedraw(ColorbarData* d, bool preview, int target) {
  // The background is not cleared here, which works because swatches are repainted in the same
  // places. A change of layout needs fullRedraw.
  if (!d->buffer) return;
  vekCanvas* previous = vekActiveCanvas();
  if (vekActivate(d->buffer) != VEK_OK) return;
  if (preview) drawPreview(d);
  if (target == -1)
    for (int i = 0; i < d->cellCount; ++i) drawCell(d, i);
  else if (target >= 0)
    drawCell(d, target);
  vekFlush();
  if (previous) vekActivate(previous);
}

typedef char* (*CellCallback)(Zhandle* element, int cell);
// which is -1 when the primary is about to change and -2 for the secondary.
typedef int (*SelectCallback)(Zhandle* element, int cell, int which);
typedef int (*SwitchCallback)(Zhandle* element, int primary, int secondary);
typedef int (*ExtendedCallback)(Zhandle* element, int cell);

// The attribute holds the name of a registered function, not a pointer; null means there is
// nothing to call.
Zcallback callbackOf(Zhandle* element, const char* attribute) {
  const char* name = zopAttribGetInherited(element, attribute);
  return name ? ZopGetFunction(name) : nullptr;
}

// Asks CELL_CB for a new colour of the cell; true when the cell took one.
bool askColor(ColorbarData* d, int cell) {
  Zcallback f = callbackOf(d->element, "CELL_CB");
  const char* text = f ? zopCallbackCast<CellCallback>(f)(d->element, cell) : nullptr;
  if (!text) return false;
  d->cells[cell] = zopDrawEncodeColor(text);
  return true;
}

// Without a SELECT_CB each selection is accepted; with one, any answer other than ZOP_DEFAULT
// refuses it.
bool selectAccepted(ColorbarData* d, int cell, int which) {
  Zcallback f = callbackOf(d->element, "SELECT_CB");
  return !f || zopCallbackCast<SelectCallback>(f)(d->element, cell, which) == ZOP_DEFAULT;
}

// The tests run from specific to general: a double click before a plain press of button 1, and
// shift before a plain press of button 3. Reordering them would let the plain case take both.
int onButton(Zhandle* element, int button, int pressed, int x, int y, const char* status) {
  ColorbarData* d = recordOf(element);
  if (!d) return ZOP_IGNORE;
  if (!pressed) return ZOP_IGNORE;
  // The mouse counts y from the top, the layout from the bottom: with height 100, y 0 becomes 99.
  y = d->height - y - 1;
  // The length is checked before the fixed positions in the status text are read, so a short or
  // null text counts as no modifier.
  size_t length = status ? std::strlen(status) : 0;
  bool doubleClick = length > 5 && status[5] == 'D';
  bool shift = length > 0 && status[0] == 'S';
  if (button == '1' && doubleClick) {
    int cell = cellAt(d, x, y);
    if (cell != kNoCell) {
      // The preview is repainted only if it shows the recoloured cell.
      if (askColor(d, cell)) partialRedraw(d, cell == d->primary || cell == d->secondary, cell);
      return ZOP_DEFAULT;
    }
    int hit = previewAt(d, x, y);
    if (hit == 0) return ZOP_DEFAULT;
    if (hit == 1) {
      if (!d->showSecondary) return ZOP_IGNORE;
      Zcallback f = callbackOf(element, "SWITCH_CB");
      if (f && zopCallbackCast<SwitchCallback>(f)(element, d->primary, d->secondary) != ZOP_DEFAULT)
        return ZOP_IGNORE;
      std::swap(d->primary, d->secondary);
      // Swapping changes no cell colour, so the preview alone is repainted.
      partialRedraw(d, true, -2);
      return ZOP_DEFAULT;
    }
    // From here on which is a cell index, so the new colour goes into the cell itself and both the
    // cell and the preview are repainted.
    int which = hit == -1 ? d->primary : d->secondary;
    if (askColor(d, which)) partialRedraw(d, true, which);
    return ZOP_DEFAULT;
  }
  if (button == '1') {
    int cell = cellAt(d, x, y);
    if (cell == kNoCell || !selectAccepted(d, cell, -1)) return ZOP_IGNORE;
    d->primary = cell;
    partialRedraw(d, true, -2);
    return ZOP_DEFAULT;
  }
  if (button == '3' && shift) {
    Zcallback f = callbackOf(element, "EXTENDED_CB");
    int cell = cellAt(d, x, y);
    if (!f || cell == kNoCell) return ZOP_IGNORE;
    // The callback may have recoloured more cells than the one clicked, so all of them are
    // repainted.
    if (zopCallbackCast<ExtendedCallback>(f)(element, cell) == ZOP_DEFAULT) partialRedraw(d, true, -1);
    return ZOP_DEFAULT;
  }
  if (button == '3') {
    if (!d->showSecondary) return ZOP_IGNORE;
    int cell = cellAt(d, x, y);
    if (cell == kNoCell || !selectAccepted(d, cell, -2)) return ZOP_IGNORE;
    d->secondary = cell;
    partialRedraw(d, true, -2);
    return ZOP_DEFAULT;
  }
  return ZOP_DEFAULT;
}

// The element canvas and its double buffer are made once; a failed double buffer is tried
// again at the next resize with the same element canvas.
int onResize(Zhandle* element, int, int) {
  ColorbarData* d = recordOf(element);
  if (!d) return ZOP_IGNORE;
  if (!d->buffer) {
    if (!d->canvas) d->canvas = vekCreateCanvas(vekContextZopCanvas(), element);
    if (d->canvas) d->buffer = vekCreateCanvas(vekContextDoubleBuffer(), d->canvas);
    if (!d->buffer) return ZOP_IGNORE;
  }
  vekCanvas* previous = vekActiveCanvas();
  // If activation fails, the previous size stays in use.
  if (vekActivate(d->buffer) != VEK_OK) return ZOP_DEFAULT;
  vekGetCanvasSize(&d->width, &d->height, nullptr, nullptr);
  if (previous) vekActivate(previous);
  return ZOP_DEFAULT;
}

int onRepaint(Zhandle* element, double, double) {
  ColorbarData* d = recordOf(element);
  if (!d) return ZOP_IGNORE;
  fullRedraw(d);
  return ZOP_DEFAULT;
}

Zhandle* create(Zclass*, void**) {
  Zhandle* element = ZopCanvas("");
  if (!element) return nullptr;
  auto* d = new ColorbarData;
  // The record joins the live set before its pointer is stored on the element.
  zopLiveRecords<ColorbarData>().insert(d);
  d->element = element;
  zopAttribSet(element, "BORDER", "NO");
  zopAttribSet(element, kRecordName, d);
  zopAttribSet(element, "RESIZE_CB", "colorbar_resize");
  zopAttribSet(element, "ACTION", "colorbar_repaint");
  zopAttribSet(element, "BUTTON_CB", "colorbar_button");
  // The callbacks are registered under global names shared by all colorbars; each handler finds
  // its own data through recordOf.
  ZopSetFunction("colorbar_repaint", zopCallbackCast<Zcallback>(static_cast<ZopActionCb>(onRepaint)));
  ZopSetFunction("colorbar_resize", zopCallbackCast<Zcallback>(static_cast<ZopResizeCb>(onResize)));
  ZopSetFunction("colorbar_button", zopCallbackCast<Zcallback>(static_cast<ZopButtonCb>(onButton)));
  static const unsigned char defaults[16][3] = {
      {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
      {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
      {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  // With the initial selections of 0 and 15, the primary starts black and the secondary white.
  for (int i = 0; i < 16; ++i) d->cells[i] = vekEncodeColor(defaults[i][0], defaults[i][1], defaults[i][2]);
  return element;
}

void destroy(Zhandle* element) {
  ColorbarData* d = zopOwnRecord<ColorbarData>(element);
  if (!d) return;
  // The double buffer goes before the element canvas it was made on.
  if (d->buffer) vekKillCanvas(d->buffer);
  if (d->canvas) vekKillCanvas(d->canvas);
  // The attribute is cleared only if it still leads to this record, and before the record is
  // deleted, so later lookups do not find freed memory.
  if (recordOf(element) == d) zopAttribSet(element, kRecordName, nullptr);
  zopLiveRecords<ColorbarData>().erase(d);
  delete d;
}

int readNumber(const char* value) { return zopIntOf(value); }

const char* yesNo(int flag) { return flag ? "YES" : "NO"; }

// Applies a class attribute; false for names the class leaves to the canvas.
bool setClassAttr(ColorbarData* d, const char* name, const char* value) {
  // Null resets TRANSPARENCY; for other names it falls through to the default handling.
  if (!value) {
    if (std::strcmp(name, "TRANSPARENCY") != 0) return false;
    d->transparency = kNoColor;
  } else if (std::strcmp(name, "NUM_CELLS") == 0) {
    int n = readNumber(value);
    // A number out of range is dropped without a redraw, yet true is returned so that the canvas
    // does not receive the attribute.
    if (n < 1 || n > 256) return true;
    d->cellCount = n;
    d->partCount = std::min(d->partCount, n);  // at least one cell per part
    // Selections past the new end move to the last cell: going from 16 cells to 8 turns a
    // secondary of 15 into 7.
    if (d->primary >= n) d->primary = n - 1;
    if (d->secondary >= n) d->secondary = n - 1;
  } else if (std::strcmp(name, "NUM_PARTS") == 0) {
    int n = readNumber(value);
    if (n < 1 || n > d->cellCount) return true;  // a part without cells is refused
    d->partCount = n;
  } else if (std::strcmp(name, "PRIMARY_CELL") == 0 || std::strcmp(name, "SECONDARY_CELL") == 0) {
    int n = readNumber(value);
    if (n < 1 || n > d->cellCount - 1) return true;
    (name[0] == 'P' ? d->primary : d->secondary) = n;
  } else if (std::strncmp(name, "CELL", 4) == 0) {
    int i = -1;
    // The index follows the four letters, so CELL12 addresses cell 12.
    if (!zopReadIntAt(name + 4, 10, &i)) i = -1;
    if (i < 0 || i >= d->cellCount) return true;
    d->cells[i] = zopDrawEncodeColor(value);
  } else if (std::strcmp(name, "ORIENTATION") == 0) {
    // Only the exact text HORIZONTAL turns the bar; anything else means vertical. The flags below
    // likewise treat everything but NO as on.
    d->vertical = std::strcmp(value, "HORIZONTAL") != 0;
  } else if (std::strcmp(name, "SQUARED") == 0) {
    d->squared = std::strcmp(value, "NO") != 0;
  } else if (std::strcmp(name, "SHADOWED") == 0) {
    d->shadowed = std::strcmp(value, "NO") != 0;
  } else if (std::strcmp(name, "SHOW_SECONDARY") == 0) {
    d->showSecondary = std::strcmp(value, "NO") != 0;
  } else if (std::strcmp(name, "SHOW_PREVIEW") == 0) {
    d->previewSize = std::strcmp(value, "NO") == 0 ? 0 : -9;
  } else if (std::strcmp(name, "PREVIEW_SIZE") == 0) {
    int n = readNumber(value);
    if (n < 1) return true;
    d->previewSize = n;
  } else if (std::strcmp(name, "TRANSPARENCY") == 0) {
    d->transparency = zopDrawEncodeColor(value);
  } else if (std::strcmp(name, "BUFFERIZE") == 0) {
    d->bufferize = std::strcmp(value, "NO") != 0;
    // Switching buffering on skips the redraw; switching it off goes on to fullRedraw, which shows
    // the changes gathered meanwhile.
    if (d->bufferize) return true;
  } else {
    return false;
  }
  fullRedraw(d);
  return true;
}

// Names the class does not know, and elements without a record, go to the default setter.
void setAttr(Zhandle* element, const char* name, const char* value) {
  ColorbarData* d = recordOf(element);
  if (!d || !name || !setClassAttr(d, name, value)) zopClassDefaultSetAttr(element, name, value);
}

char* getAttr(Zhandle* element, const char* name) {
  static char buffer[64];  // shared by all colorbars, valid until the next read
  ColorbarData* d = recordOf(element);
  if (!d || !name) return zopClassDefaultGetAttr(element, name);
  // The helpers write into the static buffer, so a caller must copy a result it wants to keep.
  auto put = [](const char* text) {
    std::snprintf(buffer, sizeof buffer, "%s", text);
    return buffer;
  };
  auto number = [](int n) {
    std::snprintf(buffer, sizeof buffer, "%d", n);
    return buffer;
  };
  auto color = [](vekColor c) {
    // Unpacks red, green and blue from high to low byte: 0xC0C0C0 becomes "192 192 192".
    std::snprintf(buffer, sizeof buffer, "%d %d %d", int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF));
    return buffer;
  };
  if (std::strcmp(name, "NUM_CELLS") == 0) return number(d->cellCount);
  if (std::strcmp(name, "NUM_PARTS") == 0) return number(d->partCount);
  if (std::strcmp(name, "PRIMARY_CELL") == 0) return number(d->primary);
  if (std::strcmp(name, "SECONDARY_CELL") == 0) return number(d->secondary);
  if (std::strcmp(name, "ORIENTATION") == 0) return put(d->vertical ? "VERTICAL" : "HORIZONTAL");
  if (std::strcmp(name, "SQUARED") == 0) return put(yesNo(d->squared));
  if (std::strcmp(name, "SHADOWED") == 0) return put(yesNo(d->shadowed));
  if (std::strcmp(name, "SHOW_SECONDARY") == 0) return put(yesNo(d->showSecondary));
  if (std::strcmp(name, "SHOW_PREVIEW") == 0) return put(yesNo(d->previewSize != 0));
  if (std::strcmp(name, "PREVIEW_SIZE") == 0) return number(d->previewSize);
  if (std::strcmp(name, "TRANSPARENCY") == 0)
    return d->transparency == kNoColor ? nullptr : color(d->transparency);
  if (std::strncmp(name, "CELL", 4) == 0) {
    int i = -1;
    if (!zopReadIntAt(name + 4, 10, &i)) i = -1;
    // An index outside the current cells gives null and does not reach the default getter.
    return i >= 0 && i < d->cellCount ? color(d->cells[i]) : nullptr;
  }
  return zopClassDefaultGetAttr(element, name);
}

}  // namespace

// Must run before ZopColorbar, which creates the control by the class name registered here.
void zopColorbarOpen() {
  zopAttribAddPointer(kRecordName);
  Zclass* cls = zopClassCreate("colorbar", nullptr);
  zopClassSetMethods(cls, {.create = create,
                           .destroy = destroy,
                           .setAttr = setAttr,
                           .getAttr = getAttr});
}

Zhandle* ZopColorbar() { return ZopCreate("colorbar"); }
