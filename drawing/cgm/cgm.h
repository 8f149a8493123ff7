/* Public interface of the CGM metafile support: the writer's element functions, the CGM driver
   context and the kinds of client callback the driver registers. C linkage, so that programs
   outside the library can link it. */
#ifndef CGM_H
#define CGM_H

#include <stdio.h>

#include "vek.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- CGM driver ---- */

/* Data string: "file [WxH] [resolution] [-t] [-pN]" (millimetres, pixels per millimetre,
   clear text, VDC integer precision 8, 16, 24 or 32). */
vekContextHandle vekContextCgm(void);

/* Client callbacks, registered with vekRegisterCallback(vekContextCgm(), kind, (vekCallbackFunc)f);
   every one receives the context handle first and answers nonzero to stop a play. */
enum {
  CGM_CB_SIZE = 0,      /* picture size */
  CGM_CB_PROGRESS = 1,  /* progress */
  CGM_CB_SCALE = 2,     /* scaling mode */
  CGM_CB_VDC = 3,       /* VDC extent */
  CGM_CB_BEGPICT = 4,   /* begin picture */
  CGM_CB_BEGPICTB = 5,  /* begin picture body */
  CGM_CB_BEGMTFILE = 6, /* begin metafile */
  CGM_CB_COUNT = 7
};
typedef int (*cgmSizeCallback)(vekContextHandle, int width, int height, double mm_width, double mm_height);
typedef int (*cgmProgressCallback)(vekContextHandle, double percent);
/* Scaling mode: the callee may set *client_scaled to 1 (metric placement) and change *factor. */
typedef int (*cgmScaleCallback)(vekContextHandle, short mode, short* client_scaled, double* factor);
typedef int (*cgmVdcCallback)(vekContextHandle, short type, double* x1, double* y1, double* x2, double* y2);
typedef int (*cgmBeginPictureCallback)(vekContextHandle, const char* name);
typedef int (*cgmBeginPictureBodyCallback)(vekContextHandle, double one_x, double one_y, double x_scale,
                                           double y_scale, double x_pixels_per_mm, double y_pixels_per_mm,
                                           int client_scaled, double wx1, double wy1, double wx2, double wy2);
typedef int (*cgmBeginMetafileCallback)(vekContextHandle, int* xmin, int* ymin, int* xmax, int* ymax);

/* Plays a metafile (either encoding) onto the active canvas, fitting its VDC extent into the
   rectangle; -1 when the file cannot be opened, there is no active canvas or a play is running,
   else 0 however the play ended. */
int cgmPlay(const char* file_name, int xmin, int xmax, int ymin, int ymax);
/* Nonzero when the file starts with the binary BEGIN METAFILE command. */
int cgmIsBinary(const char* file_name);
/* Why the last play ended: 1 END METAFILE, 2 end of the file, 3 bad framing, 4 a callback. */
int cgmLastEndReason(void);

/* The registered callback of a kind, NULL when none. */
vekCallbackFunc cgmCallback(int kind);

/* ---- Writer ---- */

typedef struct cgmWriter cgmWriter;

enum { CGM_BINARY = 1, CGM_CLEAR_TEXT = 2 };

/* Colours: three components 0.0 to 1.0 in the direct colour selection mode, else colour[0] is
   the colour index. Points are x, y pairs. */
cgmWriter* cgmBeginMetafile(const char* file_name, int encoding, const char* description);
void cgmEndMetafile(cgmWriter* w);
void cgmBeginPicture(cgmWriter* w, const char* name);
void cgmBeginPictureBody(cgmWriter* w);
void cgmEndPicture(cgmWriter* w);
/* The writer's stream position and seeks, for elements rewritten in place. */
long long cgmTell(cgmWriter* w);
void cgmSeek(cgmWriter* w, long long position);
void cgmFlush(cgmWriter* w);
int cgmEncoding(const cgmWriter* w);

void cgmMetafileVersion(cgmWriter* w, int n);
void cgmMetafileDescription(cgmWriter* w, const char* text);
void cgmVdcType(cgmWriter* w, int type);
void cgmIntegerPrecision(cgmWriter* w, int bits);
void cgmRealPrecision(cgmWriter* w, int code);
void cgmIndexPrecision(cgmWriter* w, int bits);
void cgmColourPrecision(cgmWriter* w, int bits);
void cgmColourIndexPrecision(cgmWriter* w, int bits);
void cgmMaximumColourIndex(cgmWriter* w, unsigned long n);
void cgmColourValueExtent(cgmWriter* w, const double* minimum, const double* maximum);
void cgmMetafileElementList(cgmWriter* w, int n, const int* classes, const int* ids);
void cgmBeginMetafileDefaults(cgmWriter* w);
void cgmEndMetafileDefaults(cgmWriter* w);
void cgmFontList(cgmWriter* w, const char* const* names);

void cgmScalingMode(cgmWriter* w, int mode, float factor);
void cgmColourSelectionMode(cgmWriter* w, int mode);
void cgmLineWidthSpecificationMode(cgmWriter* w, int mode);
void cgmMarkerSizeSpecificationMode(cgmWriter* w, int mode);
void cgmEdgeWidthSpecificationMode(cgmWriter* w, int mode);
void cgmVdcExtent(cgmWriter* w, double x1, double y1, double x2, double y2);
void cgmBackgroundColour(cgmWriter* w, const double* rgb);

void cgmVdcIntegerPrecision(cgmWriter* w, int bits);
void cgmVdcRealPrecision(cgmWriter* w, int code);
void cgmAuxiliaryColour(cgmWriter* w, const double* colour);
void cgmTransparency(cgmWriter* w, int on);
void cgmClipRectangle(cgmWriter* w, double x1, double y1, double x2, double y2);
void cgmClipIndicator(cgmWriter* w, int on);

void cgmPolyline(cgmWriter* w, int n, const double* points);
void cgmPolymarker(cgmWriter* w, int n, const double* points);
void cgmText(cgmWriter* w, int final_flag, double x, double y, const char* text);
void cgmPolygon(cgmWriter* w, int n, const double* points);
/* Cells row by row: three doubles each in direct mode, one index each in indexed mode. */
void cgmCellArray(cgmWriter* w, const double* p, const double* q, const double* r, int nx, int ny,
                  int bits, const double* colours);
void cgmRectangle(cgmWriter* w, const double* points);
void cgmEllipticalArc(cgmWriter* w, const double* centre, const double* cd1, const double* cd2,
                      double dx1, double dy1, double dx2, double dy2);
void cgmEllipticalArcClose(cgmWriter* w, const double* centre, const double* cd1, const double* cd2,
                           double dx1, double dy1, double dx2, double dy2, int close_type);

void cgmLineBundleIndex(cgmWriter* w, int index);
void cgmLineType(cgmWriter* w, int index);
void cgmMarkerBundleIndex(cgmWriter* w, int index);
void cgmMarkerType(cgmWriter* w, int index);
void cgmTextBundleIndex(cgmWriter* w, int index);
void cgmTextFontIndex(cgmWriter* w, int index);
void cgmFillBundleIndex(cgmWriter* w, int index);
void cgmHatchIndex(cgmWriter* w, int index);
void cgmPatternIndex(cgmWriter* w, int index);
void cgmLineWidth(cgmWriter* w, double width);
void cgmMarkerSize(cgmWriter* w, double size);
void cgmEdgeWidth(cgmWriter* w, double width);
void cgmLineColour(cgmWriter* w, const double* colour);
void cgmMarkerColour(cgmWriter* w, const double* colour);
void cgmTextColour(cgmWriter* w, const double* colour);
void cgmFillColour(cgmWriter* w, const double* colour);
void cgmEdgeColour(cgmWriter* w, const double* colour);
void cgmTextPrecision(cgmWriter* w, int precision);
void cgmCharacterExpansionFactor(cgmWriter* w, double value);
void cgmCharacterSpacing(cgmWriter* w, double value);
void cgmCharacterHeight(cgmWriter* w, double height);
void cgmCharacterOrientation(cgmWriter* w, double upx, double upy, double basex, double basey);
void cgmTextPath(cgmWriter* w, int path);
void cgmTextAlignment(cgmWriter* w, int horizontal, int vertical, double cont_h, double cont_v);
void cgmInteriorStyle(cgmWriter* w, int style);
void cgmEdgeVisibility(cgmWriter* w, int on);
void cgmFillReferencePoint(cgmWriter* w, double x, double y);
void cgmPatternTable(cgmWriter* w, int index, int nx, int ny, int bits, const double* colours);
void cgmPatternSize(cgmWriter* w, double hx, double hy, double wx, double wy);
void cgmColourTable(cgmWriter* w, int first, int n, const double* components);
void cgmAspectSourceFlags(cgmWriter* w, int n, const int* types, const int* values);
void cgmMessage(cgmWriter* w, int action, const char* text);

#ifdef __cplusplus
}
#endif

#endif
