// The tree's reactions to the user: clicks that select, mark, expand and collapse, double clicks
// that execute leaves or rename, drags between names, the right button, the keyboard, and the
// rename box placed over a name.
#include <algorithm>
#include <cstring>
#include <string>

#include "win/zopwinservices.h"
#include "zopattrib.h"
#include "zopclass.h"
#include "zophandle.h"
#include "zoptreeint.h"

namespace {

using zoptreetext::is;
// Turns mouse, key and focus events into changes of the current node, the marks and the branch
// states. Mouse positions are converted to image coordinates and compared with the rows that
// walkRows produces, while keys are looked up in a table and act on the current node. Both routes
// set the shared control and shift modes before they change anything, and end in a repaint where
// the view may have changed. Application callbacks can delete nodes or the whole tree, so the tree
// is tested again after many of these calls. Renaming has no state of its own: the visible box is
// the sign that it is in progress.
bool statusAt(const char* status, size_t i, char c) {
  return status && std::strlen(status) > i && status[i] == c;
}

// A row of the hit walk: the node, its unscrolled image position.
struct HitRow {
  // Index into nodes, valid only until a callback changes the list.
  size_t id;
  long long x, y;
};

struct HitPoint {
  long long px, py;
  // Both edges count, so a width of 16 accepts 17 positions. Where areas touch or overlap, the
  // caller's test order and the walk order decide.
  bool in(long long x0, long long y0, long long w, long long h) const {
    return x0 <= px && px <= x0 + w && y0 <= py && py <= y0 + h;
  }
};

// Flips the axis: mouse y grows downwards, image y grows upwards from the bottom to ymax. With
// ymax 100, no scrolling and my 1, py is 100, the top of the first row.
HitPoint hitPoint(const TreeData* d, int mx, int my) {
  long long v = my + zopTreeScrollOffsetY(d);
  return {mx - zopTreeOriginX(d), d->ymax - v + 1};
}

// Walks the shown rows from the root; visit answers true to stop. Rows of hidden nodes are not
// on the screen and are never hit.
template <typename Visit>
void walkRows(const TreeData* d, Visit visit) {
  long long y = d->ymax;
  for (size_t i = 0; i < d->nodes.size(); ++i) {
    const TreeNode& n = *d->nodes[i];
    // A hidden node takes no height, so the next shown one moves up into its place.
    if (!n.visible) continue;
    y -= kTreeRow;
    // Nothing of the tree is touched once visit answers true. A visitor that has run a callback
    // must therefore stop the walk, since the node list may have changed.
    if (visit(HitRow{i, static_cast<long long>(n.depth) * kTreeIndent + 2, y})) return;
  }
}

int nameWidth(const TreeNode& n) {
  if (!n.hasName) return 0;
  int tw = 0, th = 0;
  vekTextSize(n.name.c_str(), &tw, &th);
  return tw;
}

bool imageHit(const HitPoint& p, const HitRow& r) { return p.in(r.x, r.y, 16, 16); }
bool boxHit(const HitPoint& p, const HitRow& r) {
  // The box lies left of the image, from x - 17 to x - 8. Node 0, the root, has none.
  return r.id != 0 && p.in(r.x - 17, r.y + 3, 9, 9);
}
bool nameHit(const HitPoint& p, const HitRow& r, const TreeNode& n) {
  // The area starts at the image's right edge and runs 10 pixels past the text. A node without a
  // name cannot be hit here.
  return n.hasName && p.in(r.x + 16, r.y - 1, nameWidth(n) + 10, 16);
}
// Any part of a row: a leaf's image, a branch's box or image, a name.
bool rowHit(const TreeData* d, const HitPoint& p, const HitRow& r) {
  const TreeNode& n = *d->nodes[r.id];
  if (imageHit(p, r) || nameHit(p, r, n)) return true;
  return n.kind == TREE_BRANCH && boxHit(p, r);
}

// Compares addresses without reading through node, so it may be given a node that a callback has
// deleted; the answer is then -1.
long indexOf(const TreeData* d, const TreeNode* node) {
  for (size_t i = 0; i < d->nodes.size(); ++i)
    if (d->nodes[i].get() == node) return static_cast<long>(i);
  return -1;
}

// The current node's row in unscrolled coordinates, and its name's width.
bool currentRowPos(const TreeData* d, long long* x, long long* y, int* tw) {
  // False leaves the three outputs unset.
  if (d->current >= d->nodes.size()) return false;
  // Starts at 1 because a row's y is its lower edge: the root, with no row before it, lies at ymax
  // - kTreeRow.
  long long rows = 1;
  for (size_t i = 0; i < d->current; ++i) rows += d->nodes[i]->visible ? 1 : 0;
  const TreeNode& n = *d->nodes[d->current];
  *y = d->ymax - kTreeRow * rows;
  *x = static_cast<long long>(n.depth) * kTreeIndent + 2;
  *tw = nameWidth(n);
  return true;
}

void renameShow(TreeData* d, int tw, long long x, long long y) {
  long long w = tw + 42;
  // Trims the box to end at xmax. With x 2, tw 60 and xmax 100, the full width 102 would reach
  // from 18 to 120, so w becomes 82.
  if (d->xmax < x + tw + 58) w = d->xmax - x - 16;
  // A row that starts near or beyond the right edge would give zero or a negative width.
  w = std::clamp<long long>(w, 1, 1 << 20);
  // The application can refuse the box by answering ZOP_IGNORE. The callback may also have
  // destroyed the tree or the box, hence the tests after it.
  if (zopTreeCallShowRename(d, static_cast<long>(d->current)) == ZOP_IGNORE) return;
  if (!zopTreeAlive(d) || !zopHandleIsAlive(d->renameText)) return;
  Zhandle* text = d->renameText;
  const TreeNode& n = *d->nodes[d->current];
  std::string name = n.hasName ? n.name : std::string();
  ZopStoreAttribute(text, "VALUE", name.c_str());
  if (const char* font = ZopGetAttribute(d->canvas, "FONT")) {
    std::string copy = font;
    ZopStoreAttribute(text, "FONT", copy.c_str());
  }
  int width = static_cast<int>(w);
  ZopSetfAttribute(text, "RASTERSIZE", "%dx%d", width, kTreeRow);
  int left = static_cast<int>(std::clamp<long long>(x + 16, -(1 << 20), 1 << 20));
  // Turns the upward y back into a distance from the top: the first row, at ymax - kTreeRow, gives
  // kTreeRow - 16.
  int top = static_cast<int>(std::clamp<long long>(d->ymax - y - 16, -(1 << 20), 1 << 20));
  zopMethodSetPosition(text, left, top);
  text->x = left;
  text->y = top;
  int cw = 0, ch = 0;
  zopwinGetCharSize(d->canvas, &cw, &ch);
  // SIZE counts quarters of a character's width and eighths of its height: 120 pixels at a
  // character width of 6 give 80. The lower limit of 1 avoids a division by zero.
  ZopSetfAttribute(text, "SIZE", "%dx%d", width * 4 / std::max(1, cw), kTreeRow * 8 / std::max(1, ch));
  text->currentWidth = width;
  text->currentHeight = kTreeRow;
  zopwinApplyLayout(text);
  // Shown only after the text, font, place and size are set, and given the focus last so that
  // typing goes into it.
  ZopSetAttribute(text, "VISIBLE", "YES");
  ZopSetAttribute(text, "ACTIVE", "YES");
  ZopSetFocus(text);
}

void renameOpen(TreeData* d, int tw, long long x, long long y) {
  // Without SHOWRENAME no box is opened and the application is only told that a rename was asked
  // for.
  if (ZopGetInt(d->canvas, "SHOWRENAME") != 0) renameShow(d, tw, x, y);
  else zopTreeCallRenameNode(d, static_cast<long>(d->current));
}

// The anchor is the fixed end of a shift selection, so shifted moves and clicks do not come here.
void setStartingCurrent(TreeData* d) { d->anchor = d->current; }

void setState(TreeData* d, const char* state) { zopTreeSetNodeState(d, d->current, state); }

// A branch's box or image under the point: toggles it. True when it did (also when a callback
// refused the change).
bool clickBranch(TreeData* d, const HitPoint& p, const HitRow& r, bool dbl, int* hit) {
  bool image = imageHit(p, r);
  if (image) *hit = 1;
  // The box toggles on a single click, the image only on a double one. A single click on the image
  // sets hit and returns false, so that click goes on to select the node.
  if (!(boxHit(p, r) || (dbl && image))) return false;
  if (d->nodes[r.id]->collapsed) {
    zopTreeSetNodeState(d, r.id, "EXPANDED");
    return true;
  }
  zopTreeSetNodeState(d, r.id, "COLLAPSED");
  // Each step moves to a shown node before; the root is always shown.
  for (size_t guard = d->nodes.size(); guard > 0 && zopTreeAlive(d); --guard) {
    // Collapsing may have hidden the current node. If it is still shown, or the change was
    // refused, it stays where it is.
    if (d->current >= d->nodes.size() || d->nodes[d->current]->visible) break;
    zopTreeSetValue(d, "PREVIOUS", 1);
  }
  return true;
}

void click(TreeData* d, int mx, int my, int shift, int control, bool dbl) {
  zopTreeCtrlMode = control;
  zopTreeShiftMode = shift;
  int hit = 0;
  HitPoint p = hitPoint(d, mx, my);
  // Kept as a pointer because callbacks can shift the indices, while the nodes are held by pointer
  // and keep their addresses.
  const TreeNode* stopped = nullptr;
  bool toggled = false;
  walkRows(d, [&](const HitRow& r) {
    TreeNode& n = *d->nodes[r.id];
    if (n.kind == TREE_LEAF) {
      if (imageHit(p, r)) {
        hit = 1;
        if (dbl) {
          stopped = &n;
          // Acts on the current node, which the first click of the pair has already set.
          zopTreeCallExecuteLeaf(d, static_cast<long>(d->current));
          return true;
        }
      }
    } else if (clickBranch(d, p, r, dbl, &hit)) {
      toggled = true;
      return true;
    }
    if (nameHit(p, r, n)) {
      hit = 1;
      if (dbl) {
        stopped = &n;
        renameOpen(d, nameWidth(n), r.x, r.y);
        return true;
      }
    }
    if (hit) {
      // A single click on an image or name only moves the current node here; marking waits until
      // the walk has ended.
      d->current = r.id;
      stopped = &n;
      return true;
    }
    return false;
  });
  if (!zopTreeAlive(d)) return;
  // Toggling a branch leaves the marks and the anchor alone.
  if (toggled) {
    zopTreeRepaint(d->canvas);
    return;
  }
  // This also runs when nothing was hit, so a plain click on empty space clears the selection.
  if (zopTreeCtrlMode == 0 && zopTreeShiftMode == 0) {
    zopTreeSetValue(d, "CLEARALL", 1);
    if (!zopTreeAlive(d)) return;
  }
  if (stopped) {
    if (zopTreeCtrlMode) {
      zopTreeSetValue(d, "INVERT", 1);
    } else {
      long id = indexOf(d, stopped);
      if (id < 0) return;  // a callback deleted it
      // An already marked node gets no second selection callback. ZOP_IGNORE leaves it unmarked,
      // though it remains the current node.
      if (!stopped->marked && zopTreeCallSelection(d, id, 1) != ZOP_IGNORE && zopTreeAlive(d)) {
        // The callback may have inserted or removed nodes, so the index is looked up again.
        id = indexOf(d, stopped);
        if (id >= 0) zopTreeMark(d, d->nodes[static_cast<size_t>(id)].get(), 1);
      }
    }
    if (!zopTreeAlive(d)) return;
    // With shift the anchor stays, so further shift clicks extend from the same node.
    if (zopTreeShiftMode) zopTreeSetValue(d, "BLOCK", 1);
    else setStartingCurrent(d);
    if (!zopTreeAlive(d)) return;
  }
  zopTreeRepaint(d->canvas);
}

void dragStart(TreeData* d, int x, int y) {
  // One drag record serves all trees, so the whole of it is reset and its tree field tells whose
  // drag it is. A press outside the names leaves it unarmed.
  zopTreeDrag = TreeDrag();
  HitPoint p = hitPoint(d, x, y);
  walkRows(d, [&](const HitRow& r) {
    if (!nameHit(p, r, *d->nodes[r.id])) return false;
    zopTreeDrag.armed = 1;
    zopTreeDrag.cursorPending = 1;
    zopTreeDrag.source = static_cast<int>(r.id);
    zopTreeDrag.x = x;
    zopTreeDrag.y = y;
    zopTreeDrag.tree = d;
    return true;
  });
}

void dragDrop(TreeData* d, int x, int y) {
  long target = -1;
  HitPoint p = hitPoint(d, x, y);
  walkRows(d, [&](const HitRow& r) {
    if (!nameHit(p, r, *d->nodes[r.id])) return false;
    zopTreeDrag.armed = 0;
    target = static_cast<long>(r.id);
    return true;
  });
  ZopSetAttribute(d->canvas, "CURSOR", "ARROW");
  zopTreeDrag.cursorPending = 0;
  // armed was cleared above only if a name was hit. From node 3, a release on node 5 drops, one on
  // node 3 does not, and one on empty space leaves armed at 1 and does not either.
  bool dropped = zopTreeDrag.armed == 0 && target != zopTreeDrag.source;
  zopTreeDrag.armed = 0;
  // The drag is closed before the callback, which may run other code of this tree.
  zopTreeDrag.tree = nullptr;
  if (dropped)
    zopTreeCallDragDrop(d, zopTreeDrag.source, target, zopTreeShiftMode, zopTreeCtrlMode);
}

void rightClick(TreeData* d, int x, int y, const char* status) {
  long id = zopTreeNodeAt(d, x, y);
  // Copied so that the callback gets a string that stays valid while it runs, and an empty one in
  // place of null.
  std::string copy = status ? status : "";
  zopTreeCallRightClick(d, id, copy.c_str());
}

// Accepts the text only if its parent is a tree that holds it as its rename box; otherwise null.
TreeData* renameOwner(Zhandle* text) {
  TreeData* d = text ? zopTreeOf(ZopGetParent(text)) : nullptr;
  return d && d->renameText == text ? d : nullptr;
}

bool renameVisible(const TreeData* d) {
  return zopHandleIsAlive(d->renameText) && is(ZopGetAttribute(d->renameText, "VISIBLE"), "YES");
}

// Moves the current node: plain moves select the node alone and make it the anchor.
int move(TreeData* d, const char* keyword) {
  zopTreeSetValue(d, keyword, 1);
  if (!zopTreeAlive(d)) return ZOP_IGNORE;
  // With control or shift the anchor keeps its place while the current node moves on.
  if (zopTreeCtrlMode == 0 && zopTreeShiftMode == 0) setStartingCurrent(d);
  zopTreeRepaint(d->canvas);
  return ZOP_IGNORE;
}

// The modifier selects the mode to set and the attribute, CTRL or SHIFT, whose value NO turns the
// key off.
struct KeyMove {
  int key;
  const char* keyword;
  int modifier;  // 0 plain, 1 control, 2 shift
};
constexpr KeyMove kMoves[] = {
    {TREE_K_HOME, "ROOT", 0},   {TREE_K_UP, "PREVIOUS", 0},  {TREE_K_PGUP, "PGUP", 0},
    {TREE_K_END, "LAST", 0},    {TREE_K_DOWN, "NEXT", 0},    {TREE_K_PGDN, "PGDN", 0},
    {TREE_K_cUP, "PREVIOUS", 1}, {TREE_K_cPGUP, "PGUP", 1},  {TREE_K_cEND, "LAST", 1},
    {TREE_K_cDOWN, "NEXT", 1},  {TREE_K_cPGDN, "PGDN", 1},   {TREE_K_sHOME, "ROOT", 2},
    {TREE_K_sUP, "PREVIOUS", 2}, {TREE_K_sPGUP, "PGUP", 2},  {TREE_K_sEND, "LAST", 2},
    {TREE_K_sDOWN, "NEXT", 2},  {TREE_K_sPGDN, "PGDN", 2},
};

}  // namespace

// Returns the index of the first shown row under the point, or -1 if there is none.
long zopTreeNodeAt(TreeData* d, int x, int y) {
  long id = -1;
  HitPoint p = hitPoint(d, x, y);
  walkRows(d, [&](const HitRow& r) {
    if (!rowHit(d, p, r)) return false;
    id = static_cast<long>(r.id);
    return true;
  });
  return id;
}

void zopTreeRenameApply(TreeData* d) {
  // Makes a second call harmless: a press on the tree and the loss of focus can both come here for
  // the same rename.
  if (!renameVisible(d)) return;
  std::string value;
  if (const char* v = ZopGetAttribute(d->renameText, "VALUE")) value = v;
  // Hidden before the callback: losing the focus while it runs must not rename twice.
  ZopHide(d->renameText);
  zopTreeCallRename(d, static_cast<long>(d->current), value.c_str());
}

int zopTreeButton(Zhandle* element, int button, int pressed, int x, int y, const char* status) {
  TreeData* d = zopTreeOf(element);
  if (!d) return ZOP_DEFAULT;
  TreeCanvasKeeper keep(d, true);
  // Copied first, because the rename callback below runs before the status is read.
  std::string s = status ? status : "";
  if (pressed) {
    // A press anywhere on the tree accepts the open rename, before the press can change the
    // current node it belongs to.
    zopTreeRenameApply(d);
    if (!zopTreeAlive(d)) return ZOP_DEFAULT;
  }
  if (button == '1') {
    bool dbl = statusAt(s.c_str(), 5, 'D');
    if (!pressed && zopTreeDrag.armed && zopTreeDrag.tree == d) {
      dragDrop(d, x, y);
      if (!zopTreeAlive(d)) return ZOP_DEFAULT;
    }
    // A plain press does not select; the release does, after dragDrop has closed a drag. A double
    // click acts at its press.
    if ((!pressed || dbl) && !(zopTreeDrag.armed && zopTreeDrag.tree == d)) {
      // A modifier that is switched off is passed as 0, so the click counts as a plain one.
      click(d, x, y, d->shiftAllowed && statusAt(s.c_str(), 0, 'S'),
            d->ctrlAllowed && statusAt(s.c_str(), 1, 'C'), dbl);
      if (!zopTreeAlive(d)) return ZOP_DEFAULT;
    }
    if (pressed && !dbl && zopAttribGetBoolean(element, "SHOWDRAGDROP") == 1) dragStart(d, x, y);
  } else if (button == '3' && !pressed) {
    rightClick(d, x, y, s.c_str());
  }
  return ZOP_DEFAULT;
}

int zopTreeMotion(Zhandle* element, int x, int y, const char*) {
  TreeData* d = zopTreeOf(element);
  if (!d || zopTreeDrag.tree != d) return ZOP_DEFAULT;
  // The cursor changes at the first real movement, and once per drag, so a click on a name does
  // not make it flicker.
  if (zopTreeDrag.cursorPending && (x != zopTreeDrag.x || y != zopTreeDrag.y)) {
    zopTreeDrag.cursorPending = 0;
    ZopSetAttribute(element, "CURSOR", "treeDragCursor");
  }
  return ZOP_DEFAULT;
}

int zopTreeKeyCb(Zhandle* element, int key) {
  TreeData* d = zopTreeOf(element);
  if (!d) return ZOP_DEFAULT;
  TreeCanvasKeeper keep(d, true);
  if (const char* name = zopAttribGetLocal(element, "ZOP_TREE_APP_K_ANY")) {
    Zcallback cb = ZopGetFunction(name);
    // The tree's own handler named as the application's would call itself without end.
    if (cb && cb != ZopGetFunction("zop_tree_key")) {
      d->frame.valid = false;  // the application may draw into the active buffer
      int r = zopwinCallbackAs<ZopwinIntCallback>(cb)(element, key);
      // These three answers end the key here. ZOP_DEFAULT lets the tree handle the same key, and
      // another value replaces it: TREE_K_DOWN returned for a letter moves down.
      if (r == ZOP_CONTINUE || r == ZOP_CLOSE || r == ZOP_IGNORE) return r;
      if (!zopTreeAlive(d)) return ZOP_DEFAULT;
      if (r != ZOP_DEFAULT) key = r;
    }
  }
  return zopTreeKey(d, key);
}

int zopTreeKey(TreeData* d, int key) {
  // The modes may still hold the values of an earlier click or key; here the key code alone
  // decides them.
  zopTreeCtrlMode = zopTreeShiftMode = 0;
  for (const KeyMove& m : kMoves) {
    if (m.key != key) continue;
    if (m.modifier == 1) {
      if (is(ZopGetAttribute(d->canvas, "CTRL"), "NO")) return ZOP_IGNORE;
      zopTreeCtrlMode = 1;
    } else if (m.modifier == 2) {
      if (is(ZopGetAttribute(d->canvas, "SHIFT"), "NO")) return ZOP_IGNORE;
      zopTreeShiftMode = 1;
    }
    return move(d, m.keyword);
  }
  switch (key) {
    case TREE_K_cHOME:
      zopTreeCtrlMode = 1;
      return move(d, "ROOT");
    case TREE_K_CR: {
      const TreeNode& n = *d->nodes[d->current];
      if (n.kind == TREE_BRANCH) {
        // Enter toggles a branch and executes a leaf.
        setState(d, n.collapsed == 0 ? "COLLAPSED" : "EXPANDED");
        if (zopTreeAlive(d)) zopTreeRepaint(d->canvas);
      } else {
        zopTreeCallExecuteLeaf(d, static_cast<long>(d->current));
      }
      return ZOP_IGNORE;
    }
    case TREE_K_F2: {
      long long x, y;
      int tw;
      if (currentRowPos(d, &x, &y, &tw)) renameOpen(d, tw, x, y);
      return ZOP_IGNORE;
    }
    case TREE_K_LEFT:
    case TREE_K_RIGHT:
      setState(d, key == TREE_K_LEFT ? "COLLAPSED" : "EXPANDED");
      if (zopTreeAlive(d)) zopTreeRepaint(d->canvas);
      return ZOP_IGNORE;
    case TREE_K_cSP:
      if (!is(ZopGetAttribute(d->canvas, "CTRL"), "YES")) return ZOP_IGNORE;
      zopTreeCtrlMode = 1;
      zopTreeSetValue(d, "INVERT", 1);
      if (!zopTreeAlive(d)) return ZOP_IGNORE;
      setStartingCurrent(d);
      zopTreeRepaint(d->canvas);
      return ZOP_IGNORE;
    default:
      // Unknown keys are passed on by ZOP_CONTINUE, with no mode left set.
      zopTreeCtrlMode = zopTreeShiftMode = 0;
      return ZOP_CONTINUE;
  }
}

int zopTreeTextCb(Zhandle* text, int key, const char* after) {
  TreeData* d = renameOwner(text);
  if (!d || !renameVisible(d)) return ZOP_DEFAULT;
  std::string value = after ? after : "";
  bool close = key == TREE_K_ESC;
  // ZOP_IGNORE keeps the box open with its text, so the user can correct the name. Escape closes
  // it without calling the rename callback.
  if (key == TREE_K_CR) close = zopTreeCallRename(d, static_cast<long>(d->current), value.c_str()) != ZOP_IGNORE;
  if (close && zopTreeAlive(d) && zopHandleIsAlive(text)) {
    // Hidden before the focus moves to the canvas, so that zopTreeTextKillFocus finds no visible
    // box and does not rename.
    ZopHide(text);
    ZopSetFocus(d->canvas);
  }
  return ZOP_DEFAULT;
}

int zopTreeTextKillFocus(Zhandle* text, int) {
  // Leaving the box accepts the text, as Enter does, but a refusal no longer keeps it open.
  if (TreeData* d = renameOwner(text)) zopTreeRenameApply(d);
  return ZOP_DEFAULT;
}
