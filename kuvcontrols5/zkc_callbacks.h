// The controls' script callbacks: control nick, callback name and the kinds of the arguments the
// control passes after the element (letters as the binding's own table). The matrix's value_cb
// and its two colour callbacks have trampolines of their own (zk_matrixfuncs.cpp), registered
// after these.
#ifndef ZKC_CALLBACKS_H
#define ZKC_CALLBACKS_H

// Each row is passed to the macro given as X. ZKC_ENTRY in zkc_bindings.cpp turns X(val,
// mousemove_cb, 'd') into the nick "val", the registered name "val_mousemove_cb" and a trampoline
// built from "mousemove_cb" and 'd'; a row without letters gives a trampoline with the name alone.
// openControl registers the rows whose nick equals its own by strcmp, so a misspelt nick compiles
// but is never registered. The matrix colour rows are registered first and then replaced. Rows are
// joined by backslashes: a // comment inside the list would swallow the rows after it.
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
  X(gauge, k_any, 'n')           \
  X(tabs, tabchange_cb, 'i', 'i') \
  X(tabs, getfocus_cb)            \
  X(tabs, killfocus_cb, 'e')      \
  X(tabs, help_cb)                \
  X(tabs, k_any, 'n')             \
  X(tree, selection_cb, 'n', 'n')        \
  X(tree, branchopen_cb, 'n')            \
  X(tree, branchclose_cb, 'n')           \
  X(tree, executeleaf_cb, 'n')           \
  X(tree, renamenode_cb, 'n', 's')       \
  X(tree, rename_cb, 'n', 's')           \
  X(tree, showrename_cb, 'n')            \
  X(tree, rightclick_cb, 'n')            \
  X(tree, dragdrop_cb, 'n', 'n', 'n', 'n') \
  X(tree, getfocus_cb)                   \
  X(tree, killfocus_cb, 'e')             \
  X(tree, help_cb)                       \
  X(tree, k_any, 'n')                    \
  X(dial, mousemove_cb, 'd')      \
  X(dial, button_press_cb, 'd')   \
  X(dial, button_release_cb, 'd') \
  X(dial, getfocus_cb)            \
  X(dial, killfocus_cb, 'e')      \
  X(dial, help_cb)                \
  X(dial, k_any, 'n')             \
  X(colorbrowser, drag_cb, 'c', 'c', 'c')   \
  X(colorbrowser, change_cb, 'c', 'c', 'c') \
  X(colorbrowser, getfocus_cb)              \
  X(colorbrowser, killfocus_cb, 'e')        \
  X(colorbrowser, help_cb)                  \
  X(colorbrowser, k_any, 'n')               \
  X(spin, spin_cb, 'n')  \
  X(spin, getfocus_cb)       \
  X(spin, killfocus_cb, 'e') \
  X(spin, help_cb)           \
  X(spin, k_any, 'n')        \
  X(spinbox, spin_cb, 'n')  \
  X(spinbox, getfocus_cb)       \
  X(spinbox, killfocus_cb, 'e') \
  X(spinbox, help_cb)           \
  X(spinbox, k_any, 'n')           \
  X(matrix, action, 'n', 'n', 'n', 'n', 's')       \
  X(matrix, click_cb, 'n', 'n', 's')               \
  X(matrix, drop_cb, 'i', 'n', 'n')                \
  X(matrix, dropcheck_cb, 'n', 'n')                \
  X(matrix, draw_cb, 'n', 'n', 'n', 'n', 'n', 'n') \
  X(matrix, dropselect_cb, 'n', 'n', 'i', 's', 'n', 'n') \
  X(matrix, edition_cb, 'n', 'n', 'n')             \
  X(matrix, enteritem_cb, 'n', 'n')                \
  X(matrix, leaveitem_cb, 'n', 'n')                \
  X(matrix, mousemove_cb, 'n', 'n')                \
  X(matrix, scroll_cb, 'n', 'n')                   \
  X(matrix, fgcolor_cb, 'n', 'n')                  \
  X(matrix, bgcolor_cb, 'n', 'n')                  \
  X(matrix, value_edit_cb, 'n', 'n', 's')          \
  X(matrix, getfocus_cb)                           \
  X(matrix, killfocus_cb, 'e')                     \
  X(matrix, help_cb)                               \
  X(matrix, k_any, 'n')

#endif
