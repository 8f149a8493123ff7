// The exact C types of the canvas callbacks. The driver calls them through these types, and the
// script trampolines and the extra controls define them with these types: a float passed where
// a double is read (or the other way round) arrives as garbage, so every side includes this.
#ifndef ZOPCANVASCB_H
#define ZOPCANVASCB_H

struct Zhandle;

// ACTION(canvas, posx, posy): repaint, with POSX and POSY as double-precision numbers.
typedef int (*ZopActionCb)(Zhandle* canvas, double posx, double posy);
// WHEEL_CB(canvas, notches, x, y, status): notches = delta / 120, single precision.
typedef int (*ZopWheelCb)(Zhandle* canvas, float notches, int x, int y, const char* status);
// SCROLL_CB(canvas, operation 1..12, posx, posy): positions in single precision.
typedef int (*ZopScrollCb)(Zhandle* canvas, int operation, float posx, float posy);
// BUTTON_CB(element, button '1'..'3', pressed 1/0, x, y, status).
typedef int (*ZopButtonCb)(Zhandle* element, int button, int pressed, int x, int y,
                           const char* status);
// MOTION_CB(canvas, x, y, status).
typedef int (*ZopMotionCb)(Zhandle* canvas, int x, int y, const char* status);
// KEYPRESS_CB(canvas, key code, pressed 1/0).
typedef int (*ZopKeypressCb)(Zhandle* canvas, int key, int pressed);
// RESIZE_CB(canvas, client width, client height).
typedef int (*ZopResizeCb)(Zhandle* canvas, int width, int height);

// Scroll-bar operations reported by SCROLL_CB.
enum {
  ZOP_SBUP = 1, ZOP_SBDN = 2, ZOP_SBPGUP = 3, ZOP_SBPGDN = 4, ZOP_SBPOSV = 5,
  ZOP_SBPGLEFT = 6, ZOP_SBPGRIGHT = 7, ZOP_SBLEFT = 8, ZOP_SBRIGHT = 9, ZOP_SBPOSH = 10,
  ZOP_SBDRAGH = 11, ZOP_SBDRAGV = 12
};
// Mouse buttons reported by BUTTON_CB.
enum { ZOP_BUTTON1 = '1', ZOP_BUTTON2 = '2', ZOP_BUTTON3 = '3' };

#endif
