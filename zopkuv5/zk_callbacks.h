// The one table of script callbacks: element kind, callback name and the kinds of the arguments
// the toolkit passes after the element. Letters: n int, f float, d double, s text, e the int
// the toolkit passes where an element is meant (0: none). The trampolines are made from it.
// An item's action gets the check state the toolkit passes (1 checked, 0 not).
#ifndef ZK_CALLBACKS_H
#define ZK_CALLBACKS_H

// Expands the macro passed as X once per row, so code made from the table stays in step with it. X
// must be variadic, because a row may carry no letters at all, as X(button, help_cb) does. Letters
// follow the order of the arguments: X(list, action, 's', 'n', 'n') means a text and two ints
// after the element. The same callback name can differ by kind, such as action with two doubles
// for canvas but an int and a text for multiline. Each row except the last needs its trailing
// backslash, and a line comment among them would swallow the rows below.
#define ZK_CALLBACKS(X)                                  \
  X(button, help_cb)                                     \
  X(button, action)                                      \
  X(button, getfocus_cb)                                 \
  X(button, k_any, 'n')                                  \
  X(button, button_cb, 'n', 'n', 'n', 'n', 's')          \
  X(button, killfocus_cb, 'e')                           \
  X(canvas, action, 'd', 'd')                            \
  X(canvas, killfocus_cb, 'e')                           \
  X(canvas, enterwindow_cb)                              \
  X(canvas, motion_cb, 'n', 'n', 's')                    \
  X(canvas, scroll_cb, 'n', 'f', 'f')                    \
  X(canvas, help_cb)                                     \
  X(canvas, wom_cb, 'n')                                 \
  X(canvas, getfocus_cb)                                 \
  X(canvas, resize_cb, 'n', 'n')                         \
  X(canvas, button_cb, 'n', 'n', 'n', 'n', 's')          \
  X(canvas, map_cb)                                      \
  X(canvas, leavewindow_cb)                              \
  X(canvas, keypress_cb, 'n', 'n')                       \
  X(canvas, k_any, 'n')                                  \
  X(canvas, wheel_cb, 'f', 'n', 'n', 's')                \
  X(canvas, dropfiles_cb, 's', 'n', 'n', 'n')            \
  X(glcanvas, help_cb)                                   \
  X(glcanvas, action, 'd', 'd')                          \
  X(glcanvas, wheel_cb, 'f', 'n', 'n', 's')              \
  X(glcanvas, leavewindow_cb)                            \
  X(glcanvas, resize_cb, 'n', 'n')                       \
  X(glcanvas, button_cb, 'n', 'n', 'n', 'n', 's')        \
  X(glcanvas, killfocus_cb, 'e')                         \
  X(glcanvas, motion_cb, 'n', 'n', 's')                  \
  X(glcanvas, wom_cb, 'n')                               \
  X(glcanvas, enterwindow_cb)                            \
  X(glcanvas, map_cb)                                    \
  X(glcanvas, keypress_cb, 'n', 'n')                     \
  X(glcanvas, k_any, 'n')                                \
  X(glcanvas, getfocus_cb)                               \
  X(glcanvas, scroll_cb, 'n', 'f', 'f')                  \
  X(dialog, help_cb)                                     \
  X(dialog, dropfiles_cb, 's', 'n', 'n', 'n')            \
  X(dialog, map_cb)                                      \
  X(dialog, k_any, 'n')                                  \
  X(dialog, trayclick_cb, 'n', 'n', 'n')                 \
  X(dialog, show_cb, 'n')                                \
  X(dialog, close_cb)                                    \
  X(item, help_cb)                                       \
  X(item, action, 'n')                                   \
  X(item, highlight_cb)                                  \
  X(item, getfocus_cb)                                   \
  X(item, k_any, 'n')                                    \
  X(item, killfocus_cb, 'e')                             \
  X(list, help_cb)                                       \
  X(list, caret_cb, 'n', 'n')                            \
  X(list, action, 's', 'n', 'n')                         \
  X(list, getfocus_cb)                                   \
  X(list, k_any, 'n')                                    \
  X(list, edit_cb, 'n', 's')                             \
  X(list, killfocus_cb, 'e')                             \
  X(menu, help_cb)                                       \
  X(menu, open_cb)                                       \
  X(menu, menuclose_cb)                                  \
  X(multiline, help_cb)                                  \
  X(multiline, caret_cb, 'n', 'n')                       \
  X(multiline, action, 'n', 's')                         \
  X(multiline, getfocus_cb)                              \
  X(multiline, k_any, 'n')                               \
  X(multiline, killfocus_cb, 'e')                        \
  X(radio, help_cb)                                      \
  X(radio, getfocus_cb)                                  \
  X(radio, k_any, 'n')                                   \
  X(radio, killfocus_cb, 'e')                            \
  X(submenu, help_cb)                                    \
  X(submenu, open_cb)                                    \
  X(submenu, menuclose_cb)                               \
  X(text, help_cb)                                       \
  X(text, caret_cb, 'n', 'n')                            \
  X(text, action, 'n', 's')                              \
  X(text, getfocus_cb)                                   \
  X(text, k_any, 'n')                                    \
  X(text, killfocus_cb, 'e')                             \
  X(toggle, help_cb)                                     \
  X(toggle, action, 'n')                                 \
  X(toggle, getfocus_cb)                                 \
  X(toggle, k_any, 'n')                                  \
  X(toggle, killfocus_cb, 'e')                           \
  X(timer, action_cb)

#endif
