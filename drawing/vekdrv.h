/* Driver interface of the Vek drawing library: the driver context, the operation table with its
   69 slots in table order, the canvas record, driver attributes, server images, and the hooks
   between the core and its world, vector-text and simulation layers.

   Driver conventions:
   - A driver keeps one static vekContext and a variable pointing at it; its getter returns the
     variable's address (the context handle).
   - create(canvas, data) builds the driver's record, sets width, height, the millimetre sizes,
     resolution and depth, and stores the record in canvas->driver_canvas; leaving it NULL refuses.
   - init_table(canvas) overwrites slots of canvas->slots with the driver's functions.
   - Except create, init, kill and activate, slots receive no canvas: each driver keeps a
     process-wide pointer to its current record, set by its activate slot and cleared by its
     deactivate slot. Its kill slot clears that pointer too when it names the record being freed.
   - Coordinates reaching a slot are driver pixels: origin added, and y converted to
     height - y - 1 on canvases with invert_y. World slots take world units. */
#ifndef VEKDRV_H
#define VEKDRV_H

#include "vek.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vekSimulation vekSimulation;
typedef struct vekTrueTypeFont vekTrueTypeFont;

/* The operation table, in slot order: X(name, result, (arguments)). */
#define VEK_SLOT_LIST(X)                                                                          \
  X(flush, void, (void))                                                                          \
  X(clear, void, (void))                                                                          \
  X(pixel, void, (int x, int y, vekColor color))                                                  \
  X(mark, void, (int x, int y))                                                                   \
  X(line, void, (int x1, int y1, int x2, int y2))                                                 \
  X(poly, void, (int mode, vekPoint* points, int n))                                              \
  X(rect, void, (int xmin, int xmax, int ymin, int ymax))                                         \
  X(box, void, (int xmin, int xmax, int ymin, int ymax))                                          \
  X(arc, void, (int xc, int yc, int w, int h, double angle1, double angle2))                      \
  X(sector, void, (int xc, int yc, int w, int h, double angle1, double angle2))                   \
  X(text, void, (int x, int y, const char* text))                                                 \
  X(fontdim, void, (int* max_width, int* height, int* ascent, int* descent))                      \
  X(textsize, void, (const char* text, int* width, int* height))                                  \
  X(putimagergb, void,                                                                            \
    (int iw, int ih, const unsigned char* r, const unsigned char* g, const unsigned char* b,      \
     int x, int y, int w, int h, int xmin, int xmax, int ymin, int ymax))                         \
  X(putimagemap, void,                                                                            \
    (int iw, int ih, const unsigned char* index, const vekColor* colors, int x, int y, int w,     \
     int h, int xmin, int xmax, int ymin, int ymax))                                              \
  X(scrollarea, void, (int xmin, int xmax, int ymin, int ymax, int dx, int dy))                   \
  X(vtext, void, (int x, int y, const char* text))                                                \
  X(vtextlines, void, (int x, int y, const char* text))                                           \
  X(wmark, void, (double x, double y))                                                            \
  X(wline, void, (double x1, double y1, double x2, double y2))                                    \
  X(wpoly, void, (int mode, vekWorldPoint* points, int n))                                        \
  X(wrect, void, (double xmin, double xmax, double ymin, double ymax))                            \
  X(wbox, void, (double xmin, double xmax, double ymin, double ymax))                             \
  X(warc, void, (double xc, double yc, double w, double h, double angle1, double angle2))         \
  X(wsector, void, (double xc, double yc, double w, double h, double angle1, double angle2))      \
  X(wtext, void, (double x, double y, const char* text))                                          \
  X(wvtext, void, (double x, double y, const char* text))                                         \
  X(wvtextlines, void, (double x, double y, const char* text))                                    \
  X(clip, int, (int mode))                                                                        \
  X(cliparea, void, (int* xmin, int* xmax, int* ymin, int* ymax))                                 \
  X(backopacity, int, (int opacity))                                                              \
  X(writemode, int, (int mode))                                                                   \
  X(marktype, int, (int type))                                                                    \
  X(marksize, int, (int size))                                                                    \
  X(linestyle, int, (int style))                                                                  \
  X(linewidth, int, (int width))                                                                  \
  X(interiorstyle, int, (int style))                                                              \
  X(hatch, int, (int style))                                                                      \
  X(stipple, void, (int w, int h, const unsigned char* bytes))                                    \
  X(pattern, void, (int w, int h, const vekColor* colors))                                        \
  X(font, void, (int* typeface, int* style, int* size))                                           \
  X(nativefont, void, (char* font))                                                               \
  X(textalignment, int, (int alignment))                                                          \
  X(textorientation, double, (double degrees))                                                    \
  X(palette, void, (int n, const vekColor* colors, int mode))                                     \
  X(background, vekColor, (vekColor color))                                                       \
  X(foreground, vekColor, (vekColor color))                                                       \
  X(putimagergba, void,                                                                           \
    (int iw, int ih, const unsigned char* r, const unsigned char* g, const unsigned char* b,      \
     const unsigned char* a, int x, int y, int w, int h, int xmin, int xmax, int ymin, int ymax)) \
  X(getimagergb, void,                                                                            \
    (unsigned char* r, unsigned char* g, unsigned char* b, int x, int y, int w, int h))           \
  X(createimage, void*, (int w, int h))                                                           \
  X(imageget, void, (void* image, int x, int y))                                                  \
  X(imageput, void, (void* image, int x, int y, int xmin, int xmax, int ymin, int ymax))          \
  X(imagekill, void, (void* image))                                                               \
  X(wwindow, void, (double xmin, double xmax, double ymin, double ymax))                          \
  X(wviewport, void, (int xmin, int xmax, int ymin, int ymax))                                    \
  X(wcliparea, void, (double* xmin, double* xmax, double* ymin, double* ymax))                    \
  X(vfont, vekVectorTextState*, (const char* name))                                               \
  X(vdirection, void, (int x1, int y1, int x2, int y2))                                           \
  X(vtransform, void, (const double* matrix))                                                     \
  X(vtextsize, void, (int w, int h, const char* text))                                            \
  X(vcharsize, int, (int size))                                                                   \
  X(wvdirection, void, (double x1, double y1, double x2, double y2))                              \
  X(wvtextsize, void, (double w, double h, const char* text))                                     \
  X(wvcharsize, double, (double size))                                                            \
  X(kill, void, (void* driver_canvas))                                                            \
  X(activate, int, (void* driver_canvas))                                                         \
  X(update, int, (void))                                                                          \
  X(deactivate, void, (void))                                                                     \
  X(coordmode, void, (int mode))

/* Function types of the slots: vekSlot_line and so on. */
#define VEK_SLOT_TYPEDEF(name, result, args) typedef result(*vekSlot_##name) args;
VEK_SLOT_LIST(VEK_SLOT_TYPEDEF)
#undef VEK_SLOT_TYPEDEF

typedef struct vekCanvasSlots {
#define VEK_SLOT_FIELD(name, result, args) vekSlot_##name name;
  VEK_SLOT_LIST(VEK_SLOT_FIELD)
#undef VEK_SLOT_FIELD
} vekCanvasSlots;
#ifdef __cplusplus
static_assert(sizeof(vekCanvasSlots) == 69 * sizeof(void (*)(void)), "the table has 69 slots");
#endif

/* Capability bits of a driver context's first word, and the words the drivers report (the bits
   above these four are reported as they are and mean nothing to the library). */
enum { VEK_CAP_FLUSH = 0x1, VEK_CAP_CLEAR = 0x2, VEK_CAP_PLAY = 0x4, VEK_CAP_Y_UP = 0x8 };
#define VEK_CAPS_GDI 0xFFF7FEB2u      /* toolkit canvases and server images: clear */
#define VEK_CAPS_DBUFFER 0xFFF7FEB3u  /* double buffers: flush and clear */
#define VEK_CAPS_IMAGERGB 0xF3FFFFFAu /* RGB images: clear, y up */
#define VEK_CAPS_CGM 0xF0F6CADDu      /* metafiles: flush, play, y up */

/* Slots of the alternative-context table that stand in for the built-in drivers. */
enum { VEK_ALT_SERVER_IMAGE = 1, VEK_ALT_DOUBLE_BUFFER = 2, VEK_ALT_ZOP_CANVAS = 7 };

/* The handle a built-in driver's getter returns: the alternative context in slot `alternative`
   when alternative contexts are on and one is set there, else the driver's own (`own`). */
vekContextHandle vekDriverContext(vekContext** own, int alternative);

/* The driver context: five words in this order. */
struct vekContext {
  unsigned int caps; /* bit 0 flush, bit 1 clear, bit 2 play, bit 3 y already up */
  void (*create)(vekPrivateCanvas* canvas, const void* data);
  void (*init_table)(vekPrivateCanvas* canvas);
  int (*play)(int xmin, int xmax, int ymin, int ymax, const char* data);
  int (*register_callback)(int kind, vekCallbackFunc function);
};

/* A driver attribute (static in the driver, registered per canvas; the name compares exactly). */
struct vekAttribute {
  const char* name;
  void (*set)(const void* data);
  void* (*get)(void);
};

enum { VEK_MAX_ATTRIBUTES = 100, VEK_NATIVEFONT_SIZE = 512, VEK_CLIPPOLY_STATIC = 100 };

/* The canvas record, zeroed at creation. */
struct vekPrivateCanvas {
  vekCanvasSlots slots;
  int width, height;
  double width_mm, height_mm;
  double xres, yres; /* pixels per millimetre */
  int bpp;
  int invert_y;
  int clip_mode;
  int clip_xmin, clip_xmax, clip_ymin, clip_ymax; /* driver coordinates, inclusive */
  int clip_poly_count, world_clip_poly_count;
  vekPoint* clip_poly;            /* room for count + 1 points */
  vekWorldPoint* world_clip_poly; /* room for count + 1 points */
  vekColor foreground, background;
  int back_opacity;
  int write_mode;
  int mark_type, mark_size;
  int line_style, line_width;
  int interior_style, hatch_style;
  int typeface, font_style, font_size; /* size: positive points, negative pixels */
  int text_alignment;
  double text_orientation;
  char native_font[VEK_NATIVEFONT_SIZE];
  int pattern_w, pattern_h;
  size_t pattern_size; /* cells allocated; 0 while none is defined */
  vekColor* pattern;
  int stipple_w, stipple_h;
  size_t stipple_size; /* bytes allocated; 0 while none is defined */
  unsigned char* stipple;
  int origin_flag, origin_x, origin_y;
  int poly_mode, vertex_count, pixel_capacity, world_capacity;
  vekPoint* vertices;            /* pixel_capacity + 1 points */
  vekWorldPoint* world_vertices; /* world_capacity + 1 points */
  int world_poly;
  int sim_bits;
  int poly_simulated;
  vekSimulation* simulation;
  int coord_mode; /* 0 pixel, 1 world */
  double world_scale;
  double sx, tx, sy, ty;
  double window_xmin, window_xmax, window_ymin, window_ymax;
  int viewport_xmin, viewport_xmax, viewport_ymin, viewport_ymax;
  vekVectorTextState* vector_text;
  vekAttribute* attributes[VEK_MAX_ATTRIBUTES];
  int attribute_count;
  void* driver_canvas;
  vekContextHandle context;
  vekCanvas* handle;
};

/* The public handle: keeps its address for the canvas's life. */
struct vekCanvas {
  vekPrivateCanvas* canvas;
};

/* A server image keeps the slot functions of the canvas that made it. */
struct vekImage {
  int width, height;
  void* driver_image;
  vekSlot_imageget get;
  vekSlot_imageput put;
  vekSlot_imagekill kill;
};

/* ---- Core services for drivers (canvas.cpp) ---- */

vekPrivateCanvas* vekActivePrivateCanvas(void);
/* Replaces a record of the same name in place, else appends; beyond 100 records it is ignored. */
void vekRegisterAttribute(vekPrivateCanvas* canvas, vekAttribute* attribute);
vekAttribute* vekFindAttribute(vekPrivateCanvas* canvas, const char* name, int* index);
/* Fills a slot table with the defaults (no-ops, identities, the software mark and rectangle,
   the estimated font metrics). */
void vekDefaultSlots(vekCanvasSlots* slots);
/* Sends every stored attribute to the canvas's slots as creation does (background through
   marksize); the canvas must be the active one. */
void vekPushAttributes(vekPrivateCanvas* canvas);

/* ---- World layer (world.cpp) ---- */

void wdActivate(vekPrivateCanvas* canvas); /* told about every change of the active canvas */
void wdNotifyCoordMode(int mode);          /* 0 pixel, 1 world, -1 world transform changed */
void wdResetTransform(vekPrivateCanvas* canvas);
void wdUpdateTransform(vekPrivateCanvas* canvas);

/* ---- Vector-text layer ---- */

vekVectorTextState* vekVectorTextNew(vekPrivateCanvas* canvas); /* NULL on allocation failure */
void vekVectorTextReset(vekVectorTextState* state);
void vekVectorTextKill(vekVectorTextState* state);
void vekVectorTextActivate(vekPrivateCanvas* canvas); /* NULL when none is active */

/* ---- Simulation layer ----
   The core calls: vekSimCreate/vekSimKill from canvas creation and killing, vekSimActivate from
   every activation change, and from vekSimulate (after rebuilding the table with the defaults and
   the driver's init table, and after calling the driver's clip slot with 0 when a clip bit is set)
   vekSimInstallSlots, which sets the software slots of each bit and empties their world twins
   (for a clip bit: clip and cliparea back to the default stubs, wcliparea emptied); the core then
   copies or re-sends the clip polygon, selects the font and finally calls vekSimSyncLine. */

vekSimulation* vekSimCreate(vekPrivateCanvas* canvas); /* NULL on allocation failure */
void vekSimKill(vekSimulation* simulation);
void vekSimActivate(vekPrivateCanvas* canvas);
void vekSimInstallSlots(vekPrivateCanvas* canvas, int bits);
void vekSimSyncLine(vekPrivateCanvas* canvas);
vekTrueTypeFont* vekSimEnsureTrueType(vekPrivateCanvas* canvas);

/* Software slots (slot signatures; they work on the active canvas). */
void vekSimMark(int x, int y);
void vekSimRect(int xmin, int xmax, int ymin, int ymax);
void vekSimLine(int x1, int y1, int x2, int y2);
void vekSimBox(int xmin, int xmax, int ymin, int ymax);
void vekSimPoly(int mode, vekPoint* points, int n);
void vekSimArc(int xc, int yc, int w, int h, double angle1, double angle2);
void vekSimSector(int xc, int yc, int w, int h, double angle1, double angle2);
void vekSimText(int x, int y, const char* text);
void vekSimFont(int* typeface, int* style, int* size);
void vekSimNativeFont(char* font);
void vekSimFontDim(int* max_width, int* height, int* ascent, int* descent);
void vekSimTextSize(const char* text, int* width, int* height);

/* Software clipping against the active canvas's clip rectangle and the simulation's polygon. */
int vekSimPointInRect(int x, int y);
int vekSimPointInPolygon(int x, int y);
int vekSimClipLine(int* x1, int* y1, int* x2, int* y2);
int vekSimClipBox(int* xmin, int* xmax, int* ymin, int* ymax);
void vekSimClipLinePoly(int x1, int y1, int x2, int y2);
int vekSimClipText(int x, int y, const char* text);
/* 1 when the simulation holds a clip polygon. */
int vekSimHasClipPoly(void);

/* Estimated font metrics: the default fontdim and textsize slots. */
void vekDefaultFontDim(int* max_width, int* height, int* ascent, int* descent);
void vekDefaultTextSize(const char* text, int* width, int* height);

#ifdef __cplusplus
}
#endif

#endif /* VEKDRV_H */
