// The list of every dialog that exists, newest first, with one iteration cursor.
#include <new>

#include "zopregistry.h"

namespace {
// Keeps a linked list whose nodes refer to dialogs without owning them, and a cursor that names
// the node to return next. Removing or popping a node first moves the cursor past it, so a dialog
// can go away during a walk.
struct Node {
  Zhandle* dialog;
  Node* next;
};
Node* head = nullptr;
Node* cursor = nullptr;
}  // namespace

void zopDialogListAdd(Zhandle* dialog) {
  if (!dialog) return;
  Node* node = new (std::nothrow) Node{dialog, head};
  if (node) head = node;
}

void zopDialogListRemove(Zhandle* dialog) {
  for (Node** link = &head; *link; link = &(*link)->next) {
    if ((*link)->dialog == dialog) {
      Node* node = *link;
      if (cursor == node) cursor = node->next;
      *link = node->next;
      delete node;
      return;
    }
  }
}

Zhandle* zopDialogListPop() {
  if (!head) return nullptr;
  Node* node = head;
  if (cursor == node) cursor = node->next;
  head = node->next;
  Zhandle* dialog = node->dialog;
  delete node;
  return dialog;
}

// The cursor is shared, so starting a walk inside another one loses the outer position.
Zhandle* zopDialogListFirst() {
  cursor = head;
  return zopDialogListNext();
}

Zhandle* zopDialogListNext() {
  if (!cursor) return nullptr;
  Zhandle* dialog = cursor->dialog;
  cursor = cursor->next;
  return dialog;
}
