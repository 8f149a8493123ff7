// What the dial and the val share: a shaded picture drawn into the double buffer by the record's
// draw function, the focus mark, one value reported to the application, and the record's end.
// A Record has the fields buf, face, light, mid, dark, active, focus and draw (a function of the
// record).
#ifndef ZOPSHADED_H
#define ZOPSHADED_H

#include "vek.h"
#include "zop.h"
#include "zopattrib.h"
#include "zopbuffer.h"
#include "zopdraw.h"
#include "zoprecords.h"

// Remakes a missing buffer through resize, takes the shades from the element's background (the
// light one is the mid one while inactive), clears, draws and presents; the active canvas is kept.
template <typename Record>
void zopShadedRepaint(Zhandle* element, Record* d, int (*resize)(Zhandle*, int, int)) {
  vekCanvas* previous = vekActiveCanvas();
  if (!zopBufferReady(&d->buf)) resize(element, 0, 0);
  if (!zopBufferReady(&d->buf) || !d->draw) return;  // nothing to draw on
  vekActivate(d->buf.canvas);
  d->face = zopDrawEncodeColor(zopDrawBgColor(element));
  zopDrawShadowColors(d->face, &d->light, &d->mid, &d->dark);
  if (!d->active) d->light = d->mid;
  vekActivate(d->buf.imageCanvas);
  vekBackground(d->face);
  vekClear();
  d->draw(d);
  zopBufferPresent(&d->buf, element, d->focus);
  if (previous) vekActivate(previous);
}

// GETFOCUS_CB: an inactive control refuses the focus.
template <typename Record, Record* (*recordOf)(Zhandle*), void (*repaint)(Zhandle*, Record*)>
int zopShadedGetFocus(Zhandle* element) {
  Record* d = recordOf(element);
  if (!d) return ZOP_DEFAULT;
  if (!d->active) return ZOP_IGNORE;
  d->focus = true;
  repaint(element, d);
  return ZOP_DEFAULT;
}

// KILLFOCUS_CB.
template <typename Record, Record* (*recordOf)(Zhandle*), void (*repaint)(Zhandle*, Record*)>
int zopShadedKillFocus(Zhandle* element, int) {
  Record* d = recordOf(element);
  if (!d) return ZOP_DEFAULT;
  d->focus = false;
  repaint(element, d);
  return ZOP_DEFAULT;
}

// Kills the buffer, unhooks the record attribute and frees the record.
template <typename Record>
void zopShadedDestroy(Zhandle* element, Record* d, const char* recordName) {
  zopBufferKill(&d->buf);
  zopAttribSet(element, recordName, nullptr);
  zopLiveRecords<Record>().erase(d);
  delete d;
}

// Calls the function that the callback attribute names with the value, if there is one.
void zopShadedReport(Zhandle* element, const char* callback, double value);
// The value as "%f", in a static buffer that any double fits.
char* zopShadedValueText(double value);

#endif
