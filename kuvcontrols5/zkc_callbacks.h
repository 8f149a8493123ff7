// The controls' script callbacks: control nick, callback name and the kinds of the arguments the
// control passes after the element (letters as the binding's own table).
#ifndef ZKC_CALLBACKS_H
#define ZKC_CALLBACKS_H

#define ZKC_CALLBACKS(X)      \
  X(gauge, getfocus_cb)       \
  X(gauge, killfocus_cb, 'e') \
  X(gauge, help_cb)           \
  X(gauge, k_any, 'n')

#endif
