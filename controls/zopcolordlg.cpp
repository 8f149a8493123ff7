// The colour dialog: its layout, the record that keeps browser, fields and sample consistent,
// the callbacks of the fields, the browser, the sample and the buttons, and the modal call.
#include "zopcolordlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "vek.h"
#include "zop.h"
#include "zopattrib.h"
#include "zopcanvascb.h"
#include "zopcolor.h"
#include "zopcolorbrowser.h"
#include "zopmaskfield.h"
#include "zoprecords.h"

namespace {

// Runs a modal colour choice and keeps the browser, six text fields and a framed sample showing
// one colour. The callbacks of fields and browser find the dialog's record through the element's
// parents, store the new colour, convert it to the other colour model and refresh the other views.
// Setting the browser's "RGB" reports nothing back, so updates do not circle. ZopGetColor owns the
// record from before the content is built until after the dialog is destroyed. zopGetColorOpen has
// to run first, and after the browser's registration, whose shades it reads.
constexpr char kRecordName[] = "_zop_getcolor_context_";
constexpr int kSampleWidth = 80, kSampleHeight = 50;
constexpr int kSampleSize = kSampleWidth * kSampleHeight;

struct Shared {
  vekColor* palette = nullptr;
  int paletteCount = 0;
  unsigned char face[3] = {}, light[3] = {}, dark[3] = {};
  // Starts false and follows the colour planes of the sample's canvas at each repaint.
  bool paletteMode = false;
};
Shared shared;

struct ColorDlgData {
  float hue = 0, lightness = 0, saturation = 0;
  unsigned char red = 0, green = 0, blue = 0;
  // The index plane is filled only in palette mode.
  unsigned char sample[4][kSampleSize] = {};  // red, green, blue, index
  Zhandle* redField = nullptr;
  Zhandle* greenField = nullptr;
  Zhandle* blueField = nullptr;
  Zhandle* hueField = nullptr;
  Zhandle* lumField = nullptr;
  Zhandle* satField = nullptr;
  Zhandle* sampleElement = nullptr;
  Zhandle* browser = nullptr;
  vekCanvas* canvas = nullptr;
  // Scratch space for formatting attribute values; each use overwrites the one before.
  char text[100] = {};
  int ok = 0;
};

// The record of the dialog an element belongs to.
ColorDlgData* recordOf(Zhandle* element) {
  // Starts at the element itself and climbs, because the record hangs on the content box while
  // callbacks come from elements nested inside it. Until ZopGetColor has attached the record this
  // yields null, and the callbacks then do nothing.
  for (Zhandle* e = element; e; e = ZopGetParent(e))
    if (auto* d = zopKnownRecord<ColorDlgData>(zopAttribGetLocal(e, kRecordName))) return d;
  return nullptr;
}

struct Text {
  const char* key;
  const char* portuguese;
  const char* english;
};
constexpr Text kTexts[] = {
    {"red", "Verm", "Red"},     {"green", "Verde", "Green"},
    {"blue", "Azul", "Blue"},   {"hue", "Matiz", "Hue"},
    {"lum", "Lum", "Lum"},      {"ok", "Ok", "Ok"},
    {"sat", "Sat", "Sat"},      {"cancel", "Cancelar", "Cancel"},
    {"colorsel", "Sele\xE7\xE3o de cor", "Color selection"},
};

void hlsFromColour(ColorDlgData* d) {
  zopColorBytesToHls(d->red, d->green, d->blue, &d->hue, &d->lightness, &d->saturation);
}

void colourFromHls(ColorDlgData* d) {
  zopColorHlsToBytes(d->hue, d->lightness, d->saturation, &d->red, &d->green, &d->blue);
}

void setValue(ColorDlgData* d, Zhandle* field, const char* format, double v) {
  std::snprintf(d->text, sizeof d->text, format, v);
  ZopStoreAttribute(field, "VALUE", d->text);
}

void updateRgbFields(ColorDlgData* d) {
  const std::pair<Zhandle*, int> fields[] = {
      {d->redField, d->red}, {d->greenField, d->green}, {d->blueField, d->blue}};
  for (const auto& [field, v] : fields)
    if (ZopGetInt(field, "VALUE") != v) {
      std::snprintf(d->text, sizeof d->text, "%d", v);
      ZopStoreAttribute(field, "VALUE", d->text);
    }
}

void updateHlsFields(ColorDlgData* d) {
  // The field shows whole degrees, cut and not rounded: 52.99 appears as 52, while the record
  // keeps the fraction.
  int hue = static_cast<int>(d->hue);
  if (ZopGetInt(d->hueField, "VALUE") != hue) {
    std::snprintf(d->text, sizeof d->text, "%d", hue);
    ZopStoreAttribute(d->hueField, "VALUE", d->text);
  }
  // Compared as floats but shown with two decimals, so 0.333 is written again as "0.33" at each
  // update; 0.5 in the field is left as it is.
  if (ZopGetFloat(d->lumField, "VALUE") != d->lightness) setValue(d, d->lumField, "%3.2f", d->lightness);
  if (ZopGetFloat(d->satField, "VALUE") != d->saturation)
    setValue(d, d->satField, "%3.2f", d->saturation);
}

void updateBrowser(ColorDlgData* d) {
  // The browser gets bytes only and works out its own hue, lightness and saturation from them.
  std::snprintf(d->text, sizeof d->text, "%3d %3d %3d", d->red, d->green, d->blue);
  ZopStoreAttribute(d->browser, "RGB", d->text);
}

// The colour framed light at the bottom and right, dark at the top and left.
void buildSample(ColorDlgData* d) {
  std::memset(d->sample[0], d->red, kSampleSize);
  std::memset(d->sample[1], d->green, kSampleSize);
  std::memset(d->sample[2], d->blue, kSampleSize);
  auto put = [d](int x, int y, const unsigned char (&c)[3]) {
    for (int k = 0; k < 3; ++k) d->sample[k][y * kSampleWidth + x] = c[k];
  };
  // Row 0 is the bottom, as y grows upwards on the canvas. The later loops win the corners: top
  // left stays dark, while top right and bottom left end up light.
  for (int x = 0; x < kSampleWidth; ++x) put(x, kSampleHeight - 1, shared.dark);
  for (int y = 0; y < kSampleHeight; ++y) {
    put(0, y, shared.dark);
    put(kSampleWidth - 1, y, shared.light);
  }
  for (int x = 0; x < kSampleWidth; ++x) put(x, 0, shared.light);
  if (shared.paletteMode)
    zopColorRgbToMap(kSampleWidth, kSampleHeight, d->sample[0], d->sample[1], d->sample[2],
                     d->sample[3]);
}

void repaintSample(ColorDlgData* d) {
  if (!d->canvas) return;  // not mapped yet: nothing to draw on
  vekCanvas* previous = vekActiveCanvas();
  // Without a successful activation the earlier canvas is left as it was and nothing is drawn.
  if (vekActivate(d->canvas) != VEK_OK) return;
  if (vekGetColorPlanes() < 16) {
    vekPalette(shared.paletteCount, shared.palette, 1);
    // The sample was built without indexes while palette mode was off, so it is built again, after
    // the flag is set, before the index plane is drawn.
    if (!shared.paletteMode) {
      shared.paletteMode = true;
      buildSample(d);
    }
  } else {
    shared.paletteMode = false;
  }
  if (shared.paletteMode)
    vekPutImageRectMap(kSampleWidth, kSampleHeight, d->sample[3], shared.palette, 0, 0,
                       kSampleWidth, kSampleHeight, 0, 0, 0, 0);
  else
    vekPutImageRectRgb(kSampleWidth, kSampleHeight, d->sample[0], d->sample[1], d->sample[2], 0,
                       0, kSampleWidth, kSampleHeight, 0, 0, 0, 0);
  // The typing and browser callbacks also come through here, so whatever canvas was active before
  // gets its place back.
  vekActivate(previous);
}

float floatOf(Zhandle* field) { return ZopGetFloat(field, "VALUE"); }

// A field's float as a finite number in lo..hi (a mask lets "0x5" through, which reads as 5).
float clampedFloat(Zhandle* field, float lo, float hi) {
  float v = floatOf(field);
  // Written so that a NaN, which fails every comparison, gives lo; infinity gives hi.
  return v >= lo ? std::min(v, hi) : lo;
}

int onHlsTyped(Zhandle* field, int) {
  ColorDlgData* d = recordOf(field);
  if (!d) return ZOP_DEFAULT;
  // Reads all three fields, not just the one that called, so the record takes the values as they
  // are shown. The HLS fields themselves are not rewritten and keep the user's text.
  d->hue = clampedFloat(d->hueField, 0, 359);
  d->lightness = clampedFloat(d->lumField, 0, 1);
  d->saturation = clampedFloat(d->satField, 0, 1);
  colourFromHls(d);
  buildSample(d);
  repaintSample(d);
  updateRgbFields(d);
  updateBrowser(d);
  return ZOP_DEFAULT;
}

int onRgbTyped(Zhandle* field, int) {
  ColorDlgData* d = recordOf(field);
  if (!d) return ZOP_DEFAULT;
  auto component = [](Zhandle* f) {
    // Clamped before the cast, which would otherwise wrap: 256 would turn into 0.
    return static_cast<unsigned char>(std::clamp(ZopGetInt(f, "VALUE"), 0, 255));
  };
  d->red = component(d->redField);
  d->green = component(d->greenField);
  d->blue = component(d->blueField);
  hlsFromColour(d);
  buildSample(d);
  repaintSample(d);
  // The RGB fields are the source here and are left alone; only the HLS side and the browser
  // follow.
  updateHlsFields(d);
  updateBrowser(d);
  return ZOP_DEFAULT;
}

int onBrowser(Zhandle* browser, unsigned char red, unsigned char green, unsigned char blue) {
  ColorDlgData* d = recordOf(browser);
  if (!d) return ZOP_DEFAULT;
  d->red = red;
  d->green = green;
  d->blue = blue;
  hlsFromColour(d);
  // Serves both DRAG_CB and CHANGE_CB, so fields and sample follow while the mouse moves. The
  // browser is not set, since it already shows this colour.
  updateRgbFields(d);
  updateHlsFields(d);
  buildSample(d);
  repaintSample(d);
  return ZOP_DEFAULT;
}

int onSampleRepaint(Zhandle* element, double, double) {
  if (ColorDlgData* d = recordOf(element)) repaintSample(d);
  return ZOP_DEFAULT;
}

int onSampleMap(Zhandle* element) {
  ColorDlgData* d = recordOf(element);
  // One canvas per dialog, made at the first map; ZopGetColor kills it.
  if (d && !d->canvas) d->canvas = vekCreateCanvas(vekContextZopCanvas(), element);
  return ZOP_DEFAULT;
}

int onOk(Zhandle* button) {
  // The choice is only noted here; ZOP_CLOSE ends the popup, and ZopGetColor then reads the flag.
  if (ColorDlgData* d = recordOf(button)) d->ok = 1;
  return ZOP_CLOSE;
}

int onCancel(Zhandle* button) {
  if (ColorDlgData* d = recordOf(button)) d->ok = 0;
  return ZOP_CLOSE;
}

Zhandle* fill(const char* size) {
  Zhandle* f = ZopFill();
  // Spacers with a null size stand on both sides of the sample and of the buttons to centre them.
  if (size) ZopSetAttribute(f, "SIZE", size);
  return f;
}

Zhandle* field(const char* callback, const char* pattern) {
  Zhandle* f = ZopText("do_nothing");
  char attributes[160];
  // Enter and loss of focus share one callback, so a value takes effect when it is finished and
  // not at each digit.
  std::snprintf(attributes, sizeof attributes,
                "SIZE = 34x12,K_CR = %s,KILLFOCUS_CB = %s,K_ANY = do_nothing", callback, callback);
  ZopSetAttributes(f, attributes);
  ZopMaskSet(f, pattern, 0, 0);
  return f;
}

Zhandle* row(const char* key, Zhandle* f) {
  Zhandle* label = ZopLabel(zopGetColorText(key));
  ZopSetAttribute(label, "SIZE", "28");
  Zhandle* box = ZopHbox(label, f, nullptr);
  ZopSetAttribute(box, "ALIGNMENT", "ACENTER");
  return box;
}

// The alternatives cover 0 to 99, 100 to 199, 200 to 249 and 250 to 255: "249" fits the fourth,
// "256" fits none.
constexpr char kByte[] = "/d|/d/d|1/d/d|2(0|1|2|3|4)/d|25(0|1|2|3|4|5)";
// Ends at 359: "359" fits the last alternative, "360" fits none.
constexpr char kHue[] = "/d|/d/d|(1|2)/d/d|3(0|1|2|3|4|5)/d";
// At most two decimals, matching the two that updateHlsFields writes: "0.75" fits, "0.755" does
// not.
constexpr char kUnit[] = "0|(0./d)|(0./d/d)|1";

Zhandle* buildContent(ColorDlgData* d) {
  Zhandle* ok = ZopButton(zopGetColorText("ok"), "zop_hls_ok_cb");
  ZopSetAttribute(ok, "SIZE", "45");
  Zhandle* cancel = ZopButton(zopGetColorText("cancel"), "zop_hls_cancel_cb");
  ZopSetAttribute(cancel, "SIZE", "45");
  // ZopGetColor names these two handles as the dialog's buttons for Enter and Esc.
  ZopSetHandle("ZopGetColorOkButton", ok);
  ZopSetHandle("ZopGetColorCancelButton", cancel);
  d->browser = ZopColorBrowser();
  ZopSetAttributes(d->browser, "CHANGE_CB = zop_hls_change_cb,DRAG_CB = zop_hls_drag_cb");
  d->sampleElement = ZopCanvas("zop_c_repaint_cb");
  char attributes[128];
  std::snprintf(attributes, sizeof attributes,
                "RASTERSIZE=%dx%d,BORDER = NO,EXPAND = NO,MAP_CB = zop_c_map_cb", kSampleWidth,
                kSampleHeight);
  ZopSetAttributes(d->sampleElement, attributes);
  // The callback chosen here decides which colour model is the source: the first three fields
  // drive HLS, the last three drive RGB.
  d->redField = field("zop_rgb_k_cr", kByte);
  d->greenField = field("zop_rgb_k_cr", kByte);
  d->blueField = field("zop_rgb_k_cr", kByte);
  d->hueField = field("zop_hls_k_cr", kHue);
  d->lumField = field("zop_hls_k_cr", kUnit);
  d->satField = field("zop_hls_k_cr", kUnit);

  Zhandle* rgbColumn = ZopVbox(row("red", d->redField), fill("2"), row("green", d->greenField),
                               fill("2"), row("blue", d->blueField), nullptr);
  Zhandle* hlsColumn = ZopVbox(row("hue", d->hueField), fill("2"), row("lum", d->lumField),
                               fill("2"), row("sat", d->satField), nullptr);
  Zhandle* fields = ZopHbox(rgbColumn, fill("8"), hlsColumn, fill("5"), nullptr);
  Zhandle* buttons = ZopHbox(fill(nullptr), ok, fill("5"), cancel, fill(nullptr), nullptr);
  Zhandle* sample = ZopHbox(fill(nullptr), d->sampleElement, fill(nullptr), nullptr);
  Zhandle* right = ZopVbox(fields, fill(nullptr), sample, fill(nullptr), buttons, nullptr);
  Zhandle* main = ZopHbox(fill("5"), d->browser, fill("10"), right, nullptr);
  return ZopVbox(fill("5"), main, fill("5"), nullptr);
}

}  // namespace

const char* zopGetColorText(const char* key) {
  if (!key) return nullptr;
  const char* language = ZopGetLanguage();
  // A null language counts as not English and gives the Portuguese text.
  bool english = language && std::strcmp(language, "ENGLISH") == 0;
  for (const Text& t : kTexts)
    if (std::strcmp(t.key, key) == 0) return english ? t.english : t.portuguese;
  return nullptr;
}

void zopGetColorOpen() {
  zopAttribAddPointer(kRecordName);
  zopColorGetPalette(&shared.palette, &shared.paletteCount);
  vekColor* extra = nullptr;
  int count = 0;
  zopColorGetExtraColors(&extra, &count);
  // Indexes 0, 1 and 2 are face, light and dark, as zopColorBrowserOpen stored them; without that
  // call there would be no colours to decode.
  vekDecodeColor(extra[0], &shared.face[0], &shared.face[1], &shared.face[2]);
  vekDecodeColor(extra[1], &shared.light[0], &shared.light[1], &shared.light[2]);
  vekDecodeColor(extra[2], &shared.dark[0], &shared.dark[1], &shared.dark[2]);
  ZopSetFunction("zop_hls_k_cr", zopCallbackCast<Zcallback>(onHlsTyped));
  ZopSetFunction("zop_rgb_k_cr", zopCallbackCast<Zcallback>(onRgbTyped));
  ZopSetFunction("zop_hls_drag_cb", zopCallbackCast<Zcallback>(static_cast<ZopColorBrowserCb>(onBrowser)));
  ZopSetFunction("zop_hls_change_cb", zopCallbackCast<Zcallback>(static_cast<ZopColorBrowserCb>(onBrowser)));
  ZopSetFunction("zop_c_repaint_cb", zopCallbackCast<Zcallback>(static_cast<ZopActionCb>(onSampleRepaint)));
  ZopSetFunction("zop_c_map_cb", onSampleMap);
  ZopSetFunction("zop_hls_ok_cb", onOk);
  ZopSetFunction("zop_hls_cancel_cb", onCancel);
}

int ZopGetColor(int x, int y, unsigned char* red, unsigned char* green, unsigned char* blue) {
  if (!red || !green || !blue) return 0;
  auto* d = new (std::nothrow) ColorDlgData;
  if (!d) return 0;
  // Entered before the content exists, and so before any callback can ask for the record.
  zopLiveRecords<ColorDlgData>().insert(d);
  Zhandle* content = buildContent(d);
  zopAttribSet(content, kRecordName, d);
  Zhandle* dialog = ZopDialog(content);
  ZopSetAttribute(dialog, "TITLE", zopGetColorText("colorsel"));
  ZopSetAttribute(dialog, "RESIZE", "NO");
  ZopSetAttribute(dialog, "MAXBOX", "NO");
  ZopSetAttribute(dialog, "DEFAULTENTER", "ZopGetColorOkButton");
  ZopSetAttribute(dialog, "DEFAULTESC", "ZopGetColorCancelButton");
  ZopStoreAttribute(dialog, "PARENTDIALOG", ZopGetGlobal("PARENTDIALOG"));
  ZopMap(dialog);

  // Goes straight to the browser from the caller's bytes, as the record's own colour is still
  // black at this point.
  std::snprintf(d->text, sizeof d->text, "%3d %3d %3d", *red, *green, *blue);
  ZopStoreAttribute(d->browser, "RGB", d->text);
  const std::pair<Zhandle*, const char*> initial[] = {
      {d->hueField, "0"}, {d->lumField, "0.0"}, {d->satField, "0.0"},
      {d->redField, "0"}, {d->greenField, "0"}, {d->blueField, "0"}};
  // Gives each field a number to be compared with, so the two updates below rewrite only what
  // differs: for 255, 0, 0 the green and blue fields keep this "0".
  for (const auto& [f, v] : initial) ZopSetAttribute(f, "VALUE", v);
  d->red = *red;
  d->green = *green;
  d->blue = *blue;
  hlsFromColour(d);
  updateHlsFields(d);
  updateRgbFields(d);
  buildSample(d);
  // Closing the window by other means than the two buttons leaves this 0 and counts as Cancel.
  d->ok = 0;

  // Returns only when the dialog is closed; the callbacks have changed the record in the meantime.
  ZopPopup(dialog, x, y);

  int result = d->ok;
  if (result) {
    *red = d->red;
    *green = d->green;
    *blue = d->blue;
  }
  if (d->canvas) vekKillCanvas(d->canvas);
  // A repaint arriving while the dialog is being destroyed finds no canvas and returns.
  d->canvas = nullptr;
  ZopDestroy(dialog);
  // The record goes last, so a callback run during the destruction, such as a field losing focus,
  // still finds it valid.
  zopLiveRecords<ColorDlgData>().erase(d);
  delete d;
  return result;
}
