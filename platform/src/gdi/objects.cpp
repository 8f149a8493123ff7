// GDI object registry: handles, typed lookup, stock objects and live counts.
#include "objects.h"

#include "dc.h"
#include "handle_slot.h"
#include "reset.h"

#include <cstdio>
#include <unordered_map>

namespace gdi {

// Maps handles to shared objects and builds the stock objects on demand. Registering takes a
// handle from the slot table and stores one shared reference in the live map; lookup demands that
// both the slot and the map know the handle. Unregistering gives that one reference up, so an
// object still selected somewhere outlives its handle. Stock objects sit in the live map like
// others, but a second reference and the stock flag keep them until objects_reset empties
// everything.
Object::~Object() = default;

namespace {

struct Registry {
  std::unordered_map<HGDIOBJ, std::shared_ptr<Object>> live;
  // Indexed by stock number; a null slot means that object hasn't been asked for yet.
  std::vector<std::shared_ptr<Object>> stock;
  std::shared_ptr<Bitmap> default_bitmap;
};

Registry& reg() {
  static Registry r;
  // The first use of the registry also signs its reset up with the platform, and the static makes
  // that happen once.
  static const bool hooked = (plat::register_reset(plat::kResetGdi, &gdi::reset), true);
  (void)hooked;
  return r;
}

}  // namespace

HGDIOBJ register_object(std::shared_ptr<Object> obj) {
  HGDIOBJ h = handle_slot_new(obj->type, obj.get());
  // The object must learn its handle before the next line moves the pointer away.
  obj->handle = h;
  reg().live[h] = std::move(obj);
  return h;
}

// Every failure sets the invalid-handle error and returns null. With type 0 any object passes, so
// the caller has to test the type itself before casting.
std::shared_ptr<Object> lookup(HGDIOBJ h, DWORD type) {
  if (!h) {
    set_invalid_handle();
    return nullptr;
  }
  auto& live = reg().live;
  auto it = handle_slot_live(h) ? live.find(h) : live.end();
  if (it == live.end()) {
    set_invalid_handle();
    return nullptr;
  }
  DWORD t = it->second->type;
  // The general types accept their variants, so OBJ_PEN finds extended pens and OBJ_DC finds
  // memory DCs, but not the reverse. lookup_as casts without a check of its own and relies on this
  // test.
  bool match = type == 0 || t == type || (type == OBJ_PEN && t == OBJ_EXTPEN) ||
               (type == OBJ_DC && t == OBJ_MEMDC);
  if (!match) {
    set_invalid_handle();
    return nullptr;
  }
  return it->second;
}

void unregister_object(HGDIOBJ h) {
  auto& live = reg().live;
  auto it = live.find(h);
  if (it == live.end()) return;
  // Holding the reference until the function returns means that, if it is the last one, the
  // destructor runs after the map entry and the slot are gone.
  std::shared_ptr<Object> keep = std::move(it->second);
  live.erase(it);
  handle_slot_free(h);
}

int live_count(DWORD type) {
  int n = 0;
  for (auto& [h, o] : reg().live) {
    if (o->stock) continue;
    DWORD t = o->type;
    // Type 0 counts everything except DCs, which have to be asked for by type. The type matching
    // is otherwise the same as in lookup.
    if (type == 0 ? (t != OBJ_DC && t != OBJ_MEMDC)
                  : (t == type || (type == OBJ_PEN && t == OBJ_EXTPEN) ||
                     (type == OBJ_DC && t == OBJ_MEMDC)))
      n++;
  }
  return n;
}

namespace {

// Builds the object without registering it; stock does that. Numbers with no stock object behind
// them fall through to null.
std::shared_ptr<Object> make_stock(int index) {
  auto solid = [](COLORREF c, bool null_style = false) {
    auto b = std::make_shared<Brush>();
    b->style = null_style ? BS_NULL : BS_SOLID;
    b->color = c;
    return std::static_pointer_cast<Object>(b);
  };
  auto pen = [](int style, COLORREF c) {
    auto p = std::make_shared<Pen>();
    p->style = style;
    p->color = c;
    return std::static_pointer_cast<Object>(p);
  };
  // A positive height is a cell height and a negative one a character height. Face names are cut
  // to fit LF_FACESIZE, including the terminator.
  auto font = [](LONG height, LONG weight, const char* face, BYTE pitch) {
    auto f = std::make_shared<Font>();
    f->lf.lfHeight = height;
    f->lf.lfWeight = weight;
    f->lf.lfCharSet = ANSI_CHARSET;
    f->lf.lfPitchAndFamily = pitch;
    snprintf(f->lf.lfFaceName, LF_FACESIZE, "%s", face);
    return std::static_pointer_cast<Object>(f);
  };
  switch (index) {
    case WHITE_BRUSH: return solid(RGB(255, 255, 255));
    case LTGRAY_BRUSH: return solid(RGB(192, 192, 192));
    case GRAY_BRUSH: return solid(RGB(128, 128, 128));
    case DKGRAY_BRUSH: return solid(RGB(64, 64, 64));
    case BLACK_BRUSH: return solid(RGB(0, 0, 0));
    case NULL_BRUSH: return solid(0, true);
    case WHITE_PEN: return pen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN: return pen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN: return pen(PS_NULL, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return font(16, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN);
    case ANSI_VAR_FONT: return font(-11, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS);
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return font(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_GUI_FONT: return font(-11, FW_NORMAL, "MS Shell Dlg", VARIABLE_PITCH | FF_SWISS);
    case DEFAULT_PALETTE: {
      auto p = std::make_shared<Palette>();
      // Order and count matter: palette.cpp takes the first ten entries for the low end of the
      // system palette and entries 10 to 19 for the high end.
      static const BYTE sys[20][3] = {
          {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
          {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
          {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
          {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      for (auto& c : sys) p->entries.push_back({c[0], c[1], c[2], 0});
      return p;
    }
    case DC_BRUSH: {
      auto b = std::make_shared<Brush>();
      // The brush carries no colour of its own; brush_paint reads the DC's brush colour when it
      // sees this flag.
      b->dc_brush = true;
      return b;
    }
    case DC_PEN: {
      auto p = std::make_shared<Pen>();
      p->ext = false;
      p->dashes.clear();
      p->color = CLR_INVALID;  // the DC's pen colour
      return p;
    }
    default: return nullptr;
  }
}

}  // namespace

// Creates the object on the first request and returns the same one from then on, until a reset.
std::shared_ptr<Object> stock(int index) {
  auto& r = reg();
  if (index < 0 || index > DC_PEN) return nullptr;
  if (r.stock.empty()) r.stock.resize(DC_PEN + 1);
  if (!r.stock[index]) {
    auto o = make_stock(index);
    if (!o) return nullptr;
    // The flag is what makes DeleteObject and live_count pass the object over.
    o->stock = true;
    register_object(o);
    r.stock[index] = o;
  }
  return r.stock[index];
}

// One shared bitmap with a single white pixel. The bitmap creators also return it for zero-sized
// requests.
std::shared_ptr<Bitmap> default_bitmap() {
  auto& r = reg();
  if (!r.default_bitmap) {
    r.default_bitmap = std::make_shared<Bitmap>(1, 1, 1);
    r.default_bitmap->stock = true;
    r.default_bitmap->surf->px[0] = 0xFFFFFF;
    register_object(r.default_bitmap);
  }
  return r.default_bitmap;
}

void objects_reset() {
  auto& r = reg();
  // The map is moved out first, so the registry already looks empty while the objects are being
  // destroyed. The slots are freed before the last references go. Objects held elsewhere survive,
  // but their handles no longer resolve.
  auto live = std::move(r.live);
  r.live.clear();
  r.stock.clear();
  r.default_bitmap.reset();
  for (auto& [h, o] : live) handle_slot_free(h);
  live.clear();
}

}  // namespace gdi
