// The controls' script callbacks: control nick, callback name and the kinds of the arguments the
// control passes after the element (letters as the binding's own table).
#ifndef ZKC_CALLBACKS_H
#define ZKC_CALLBACKS_H

#define ZKC_CALLBACKS(X)         \
  X(val, mousemove_cb, 'd')      \
  X(val, button_press_cb, 'd')   \
  X(val, button_release_cb, 'd') \
  X(val, getfocus_cb)            \
  X(val, killfocus_cb, 'e')      \
  X(val, help_cb)                \
  X(val, k_any, 'n')             \
  X(gauge, getfocus_cb)       \
  X(gauge, killfocus_cb, 'e') \
  X(gauge, help_cb)           \
  X(gauge, k_any, 'n')

#endif
