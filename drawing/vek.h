/* Public interface of the Vek 2D drawing library: canvases and driver contexts, the one active
   canvas, colours, attributes, primitives, clipping, text, client and server images, bitmaps,
   world coordinates, vector text and RGB-to-map conversion.

   Canvas coordinates are pixels with x to the right and y upwards, (0, 0) the lower-left pixel.
   Image planes hold width x height bytes, row 0 at the bottom. Every drawing call addresses the
   active canvas; with no active canvas the calls draw nothing and return a neutral value. */
#ifndef VEK_H
#define VEK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A packed colour: red in bits 16-23, green 8-15, blue 0-7, and in bits 24-31 the alpha stored
   inverted (0 opaque, 255 fully transparent). */
typedef uint32_t vekColor;

typedef struct vekCanvas vekCanvas;               /* canvas handle held by callers */
typedef struct vekPrivateCanvas vekPrivateCanvas; /* the canvas record (vekdrv.h) */
typedef struct vekContext vekContext;             /* a driver's five-word record (vekdrv.h) */
typedef vekContext** vekContextHandle;            /* address of the variable pointing at it */
typedef struct vekImage vekImage;                 /* server image (vekdrv.h) */
typedef struct vekState vekState;                 /* saved canvas state */
typedef struct vekAttribute vekAttribute;         /* driver attribute (vekdrv.h) */
typedef struct vekVectorTextState vekVectorTextState;

/* Integer pixel points (the layout of the platform's POINT) and world points. */
typedef struct vekPoint {
  int x, y;
} vekPoint;
typedef struct vekWorldPoint {
  double x, y;
} vekWorldPoint;

/* A generic callback pointer of vekRegisterCallback; the driver casts it back to the kind's type. */
typedef void (*vekCallbackFunc)(void);

enum { VEK_OK = 0, VEK_ERROR = -1, VEK_QUERY = -1 };

enum VEK_CLIPMODE { VEK_CLIPOFF = 0, VEK_CLIPAREA = 1, VEK_CLIPPOLYGON = 2 };
enum VEK_POLYMODE { VEK_FILL = 0, VEK_OPEN_LINES = 1, VEK_CLOSED_LINES = 2, VEK_CLIP = 3 };
enum VEK_LINESTYLE {
  VEK_CONTINUOUS = 0,
  VEK_DASHED = 1,
  VEK_DOTTED = 2,
  VEK_DASH_DOT = 3,
  VEK_DASH_DOT_DOT = 4
};
enum VEK_INTERIOR { VEK_SOLID = 0, VEK_HATCH = 1, VEK_STIPPLE = 2, VEK_PATTERN = 3, VEK_HOLLOW = 4 };
enum VEK_HATCHSTYLE {
  VEK_HORIZONTAL = 0,
  VEK_VERTICAL = 1,
  VEK_FDIAGONAL = 2,
  VEK_BDIAGONAL = 3,
  VEK_CROSS = 4,
  VEK_DIAGCROSS = 5
};
enum VEK_ALIGNMENT {
  VEK_NORTH = 0,
  VEK_SOUTH = 1,
  VEK_EAST = 2,
  VEK_WEST = 3,
  VEK_NORTH_EAST = 4,
  VEK_NORTH_WEST = 5,
  VEK_SOUTH_EAST = 6,
  VEK_SOUTH_WEST = 7,
  VEK_CENTER = 8,
  VEK_BASE_LEFT = 9,
  VEK_BASE_CENTER = 10,
  VEK_BASE_RIGHT = 11
};
enum VEK_TYPEFACE { VEK_SYSTEM = 0, VEK_COURIER = 1, VEK_TIMES_ROMAN = 2, VEK_HELVETICA = 3 };
enum VEK_FONTSTYLE { VEK_PLAIN = 0, VEK_BOLD = 1, VEK_ITALIC = 2, VEK_BOLD_ITALIC = 3 };
enum VEK_WRITEMODE { VEK_REPLACE = 0, VEK_XOR = 1, VEK_NOT_XOR = 2 };
enum VEK_OPACITY { VEK_OPAQUE = 0, VEK_TRANSPARENT = 1 };
enum VEK_MARKTYPE {
  VEK_PLUS = 0,
  VEK_STAR = 1,
  VEK_CIRCLE = 2,
  VEK_X = 3,
  VEK_BOX = 4,
  VEK_DIAMOND = 5,
  VEK_HOLLOW_CIRCLE = 6,
  VEK_HOLLOW_BOX = 7,
  VEK_HOLLOW_DIAMOND = 8
};
enum VEK_SIM {
  VEK_SIM_CLIPAREA = 0x1,
  VEK_SIM_CLIPPOLY = 0x2,
  VEK_SIM_TEXT = 0x4,
  VEK_SIM_MARK = 0x8,
  VEK_SIM_LINE = 0x10,
  VEK_SIM_RECT = 0x20,
  VEK_SIM_ARC = 0x40,
  VEK_SIM_POLYLINE = 0x80,
  VEK_SIM_BOX = 0x100,
  VEK_SIM_SECTOR = 0x200,
  VEK_SIM_POLYGON = 0x400,
  VEK_SIM_WD = 0x800,
  VEK_SIM_VECTORTEXT = 0x1000
};

/* ---- Version, canvases, contexts ---- */

const char* vekVersion(void);     /* "4.3.3" */
const char* vekVersionDate(void); /* "2004/08/25" */
int vekVersionNumber(void);       /* 403003 */

/* The data is a string for most drivers, or the object a driver draws on (an element, a canvas,
   an image). NULL on a NULL context or when the driver refuses the data. */
vekCanvas* vekCreateCanvas(vekContextHandle context, const void* data);
/* Formats the data string (at most 1023 characters; a longer result gives NULL). */
vekCanvas* vekCreateCanvasF(vekContextHandle context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void vekKillCanvas(vekCanvas* canvas);
int vekActivate(vekCanvas* canvas); /* VEK_OK, or VEK_ERROR (NULL also deactivates) */
vekCanvas* vekActiveCanvas(void);
vekContextHandle vekGetContext(vekCanvas* canvas);
unsigned int vekContextCaps(vekContextHandle context);

/* Driver contexts. */
vekContextHandle vekContextZopCanvas(void);    /* data: the toolkit canvas element (Zhandle*) */
vekContextHandle vekContextDoubleBuffer(void); /* data: the target vekCanvas* */
vekContextHandle vekContextServerImage(void);  /* data: a vekImage* of a GDI-based canvas */
vekContextHandle vekContextImageRgb(void);     /* data: "%dx%d %p %p %p" [-r res] */

/* Driver attributes of the active canvas. */
void vekSetAttribute(const char* name, const void* data);
void vekSetAttributeF(const char* name, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void* vekGetAttribute(const char* name);

int vekPlay(vekContextHandle context, int xmin, int xmax, int ymin, int ymax, const char* data);
int vekRegisterCallback(vekContextHandle context, int kind, vekCallbackFunc function);
int vekCheckBox(int xmin, int xmax, int ymin, int ymax);

/* Alternative contexts (nothing in the program turns them on). */
int vekUseAlternativeContexts(int flag); /* previous flag; -1 only queries */
void vekSetAlternativeContexts(const vekContextHandle table[8]);
vekContextHandle vekGetAlternativeContext(int index);

/* ---- Colours ---- */

vekColor vekEncodeColor(int red, int green, int blue);
void vekDecodeColor(vekColor color, unsigned char* red, unsigned char* green, unsigned char* blue);
vekColor vekEncodeAlpha(vekColor color, int alpha);
int vekDecodeAlpha(vekColor color);
double vekHypot(double a, double b);

/* ---- Canvas geometry ---- */

void vekGetCanvasSize(int* width, int* height, double* width_mm, double* height_mm);
void vekMmToPixel(double mm_x, double mm_y, int* px, int* py);
void vekPixelToMm(int px, int py, double* mm_x, double* mm_y);
void vekOrigin(int x, int y);
void vekInvertYAxis(int* y);
void vekCanvasInvertYAxis(vekCanvas* canvas, int* y);
int vekGetColorPlanes(void);
void vekFlush(void);
void vekClear(void);

/* ---- Attributes: each returns the previous value; VEK_QUERY only queries ---- */

int vekBackOpacity(int opacity);
int vekWriteMode(int mode);
int vekLineStyle(int style);
int vekLineWidth(int width);
int vekMarkType(int type);
int vekMarkSize(int size);
int vekTextAlignment(int alignment);
vekColor vekBackground(vekColor color);
vekColor vekForeground(vekColor color);
double vekTextOrientation(double degrees); /* -1.0 queries */
int vekClip(int mode);
int vekInteriorStyle(int style);
int vekHatch(int style);
void vekStipple(int w, int h, const unsigned char* bytes);
void vekPattern(int w, int h, const vekColor* colors);
unsigned char* vekGetStipple(int* w, int* h);
vekColor* vekGetPattern(int* w, int* h);
void vekFont(int typeface, int style, int size);
void vekGetFont(int* typeface, int* style, int* size);
/* Returns the previous native font string (a static buffer, valid until the next call). */
char* vekNativeFont(const char* font);
void vekPalette(int n, const vekColor* colors, int mode);

/* ---- Primitives ---- */

void vekPixel(int x, int y, vekColor color);
void vekMark(int x, int y);
void vekLine(int x1, int y1, int x2, int y2);
void vekRect(int xmin, int xmax, int ymin, int ymax);
void vekBox(int xmin, int xmax, int ymin, int ymax);
void vekArc(int xc, int yc, int w, int h, double angle1, double angle2);
void vekSector(int xc, int yc, int w, int h, double angle1, double angle2);
void vekText(int x, int y, const char* text);
void vekBegin(int mode);
void vekVertex(int x, int y);
void vekEnd(void);
void vekScrollArea(int xmin, int xmax, int ymin, int ymax, int dx, int dy);
void vekScrollAreaCompat(int xmin, int xmax, int ymin, int ymax, int dx, int dy);

/* ---- Clipping ---- */

void vekClipArea(int xmin, int xmax, int ymin, int ymax);
int vekGetClipArea(int* xmin, int* xmax, int* ymin, int* ymax);
/* Points in a static buffer of 100, or NULL; *count receives the stored count. */
vekPoint* vekGetClipPoly(int* count);

/* ---- Text measurement ---- */

void vekFontDim(int* max_width, int* height, int* ascent, int* descent);
void vekTextSize(const char* text, int* width, int* height);
void vekTextBox(int x, int y, const char* text, int* xmin, int* xmax, int* ymin, int* ymax);

/* ---- Client images (planes of iw x ih bytes; colour tables of 256 entries) ---- */

void vekGetImageRgb(unsigned char* r, unsigned char* g, unsigned char* b, int x, int y, int w,
                    int h);
void vekPutImageRectRgb(int iw, int ih, const unsigned char* r, const unsigned char* g,
                        const unsigned char* b, int x, int y, int w, int h, int xmin, int xmax,
                        int ymin, int ymax);
void vekPutImageRectRgba(int iw, int ih, const unsigned char* r, const unsigned char* g,
                         const unsigned char* b, const unsigned char* a, int x, int y, int w,
                         int h, int xmin, int xmax, int ymin, int ymax);
void vekPutImageRectMap(int iw, int ih, const unsigned char* index, const vekColor* colors, int x,
                        int y, int w, int h, int xmin, int xmax, int ymin, int ymax);
void vekPutImageRgb(int iw, int ih, const unsigned char* r, const unsigned char* g,
                    const unsigned char* b, int x, int y, int w, int h);
void vekPutImageRgba(int iw, int ih, const unsigned char* r, const unsigned char* g,
                     const unsigned char* b, const unsigned char* a, int x, int y, int w, int h);
void vekPutImageMap(int iw, int ih, const unsigned char* index, const vekColor* colors, int x,
                    int y, int w, int h);

/* ---- Server images ---- */

vekImage* vekCreateImage(int w, int h);
void vekGetImage(vekImage* image, int x, int y);
void vekPutImageRect(vekImage* image, int x, int y, int xmin, int xmax, int ymin, int ymax);
void vekPutImage(vekImage* image, int x, int y);
void vekKillImage(vekImage* image);

/* ---- Simulation and state ---- */

int vekSimulate(int bits);
vekState* vekSaveState(void);
void vekRestoreState(vekState* state);

/* ---- Client bitmaps and zoom routines ---- */

enum VEK_BITMAPTYPE { VEK_RGB = 0, VEK_RGBA = -1, VEK_SERVERIMAGE = -2, VEK_MAP = 256 };
enum VEK_BITMAPPLANE {
  VEK_PLANE_RED = 0,
  VEK_PLANE_GREEN = 1,
  VEK_PLANE_BLUE = 2,
  VEK_PLANE_ALPHA = 3,
  VEK_PLANE_INDEX = 4,
  VEK_PLANE_COLORS = 5,
  VEK_PLANE_IMAGE = 6
};

typedef struct vekBitmapData {
  unsigned char* index;
  vekColor* colors; /* 256 entries */
  unsigned char *r, *g, *b;
  unsigned char* a;
  vekImage* image;
  int owns;
  int xmin, xmax, ymin, ymax;
} vekBitmapData;

typedef struct vekBitmap {
  int width, height;
  int type; /* VEK_RGB, VEK_RGBA, VEK_SERVERIMAGE or 256 (map) */
  vekBitmapData* data;
} vekBitmap;

vekBitmap* vekCreateBitmap(int w, int h, int type);
vekBitmap* vekWrapBitmap(int w, int h, int type, void* p1, void* p2, void* p3, void* p4);
void vekDestroyBitmap(vekBitmap* bitmap);
void vekReadBitmap(vekBitmap* bitmap, int x, int y);
void vekBitmapToMap(vekBitmap* source, vekBitmap* destination);
void* vekBitmapPlane(vekBitmap* bitmap, int code);
void vekBitmapSetRegion(vekBitmap* bitmap, int xmin, int xmax, int ymin, int ymax);
void vekDrawBitmap(vekBitmap* bitmap, int x, int y, int w, int h);
void vekZoomTable(int n, int m, int* table);
int vekZoomClip(int extent, int pos, int len, int* out_pos, int* out_len, int source_start,
                int source_len, int* out_source_start, int* out_source_len, int forward);

/* ---- World coordinates ---- */

void wdWindow(double xmin, double xmax, double ymin, double ymax);
void wdGetWindow(double* xmin, double* xmax, double* ymin, double* ymax);
void wdViewport(int xmin, int xmax, int ymin, int ymax);
void wdGetViewport(int* xmin, int* xmax, int* ymin, int* ymax);
void wdWorldToCanvas(double wx, double wy, int* x, int* y);
void wdCanvasToWorld(int x, int y, double* wx, double* wy);
void wdClipArea(double xmin, double xmax, double ymin, double ymax);
int wdGetClipArea(double* xmin, double* xmax, double* ymin, double* ymax);
vekWorldPoint* wdGetClipPoly(int* count);
void wdPixel(double x, double y, vekColor color);
void wdMark(double x, double y);
void wdLine(double x1, double y1, double x2, double y2);
void wdRect(double xmin, double xmax, double ymin, double ymax);
void wdBox(double xmin, double xmax, double ymin, double ymax);
void wdArc(double xc, double yc, double w, double h, double angle1, double angle2);
void wdSector(double xc, double yc, double w, double h, double angle1, double angle2);
void wdText(double x, double y, const char* text);
void wdVertex(double x, double y);
void wdPutImageRect(vekImage* image, double x, double y, int xmin, int xmax, int ymin, int ymax);
void wdPutImageRectRgb(int iw, int ih, const unsigned char* r, const unsigned char* g,
                       const unsigned char* b, double x, double y, double w, double h, int xmin,
                       int xmax, int ymin, int ymax);
void wdPutImageRectRgba(int iw, int ih, const unsigned char* r, const unsigned char* g,
                        const unsigned char* b, const unsigned char* a, double x, double y,
                        double w, double h, int xmin, int xmax, int ymin, int ymax);
void wdPutImageRectMap(int iw, int ih, const unsigned char* index, const vekColor* colors,
                       double x, double y, double w, double h, int xmin, int xmax, int ymin,
                       int ymax);
void wdPutBitmap(vekBitmap* bitmap, double x, double y, double w, double h);
double wdLineWidth(double mm);
double wdMarkSize(double mm);
void wdFont(int typeface, int style, double size_mm);
void wdGetFont(int* typeface, int* style, double* size_mm);
void wdFontDim(double* max_width, double* height, double* ascent, double* descent);
void wdTextSize(const char* text, double* width, double* height);
void wdTextBox(double x, double y, const char* text, double* xmin, double* xmax, double* ymin,
               double* ymax);
void wdPattern(int w, int h, const vekColor* colors, double w_mm, double h_mm);
void wdStipple(int w, int h, const unsigned char* bytes, double w_mm, double h_mm);
int wdUseCanvas(vekCanvas* canvas);

/* ---- Vector text ---- */

vekVectorTextState* vekVectorFont(const char* name);
vekVectorTextState* wdVectorFont(const char* name);
void vekVectorTextDirection(int x1, int y1, int x2, int y2);
void wdVectorTextDirection(double x1, double y1, double x2, double y2);
int vekVectorCharSize(int size);
double wdVectorCharSize(double size);
void vekVectorTextSize(int w, int h, const char* text);
void wdVectorTextSize(double w, double h, const char* text);
double* vekVectorTextTransform(const double* matrix);
double* wdVectorTextTransform(const double* matrix);
void vekGetVectorTextSize(const char* text, int* w, int* h);
void wdGetVectorTextSize(const char* text, double* w, double* h);
void vekGetVectorTextBounds(const char* text, int x, int y, int* rect);
void wdGetVectorTextBounds(const char* text, double x, double y, double* rect);
void vekVectorText(int x, int y, const char* text);
void wdVectorText(double x, double y, const char* text);
void vekMultiLineVectorText(int x, int y, const char* text);
void wdMultiLineVectorText(double x, double y, const char* text);

/* ---- Image-RGB canvases and RGB-to-map ---- */

unsigned char* vekImageRgbRedPlane(vekCanvas* canvas);
unsigned char* vekImageRgbGreenPlane(vekCanvas* canvas);
unsigned char* vekImageRgbBluePlane(vekCanvas* canvas);
void vekRgbToMap(int width, int height, const unsigned char* red, const unsigned char* green,
                 const unsigned char* blue, unsigned char* index, int n, vekColor* palette);

#ifdef __cplusplus
}
#endif

#endif /* VEK_H */
