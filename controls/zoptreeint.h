// The tree control's records and the operations its files share: the node list (display order,
// ids are positions), lookups, marking, drawing, navigation, input and the application callers.
#ifndef ZOPTREEINT_H
#define ZOPTREEINT_H

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <cstring>

#include "vek.h"
#include "zop.h"

// Attribute names and values compared as the tree's handlers compare them.
namespace zoptreetext {
inline bool is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }
inline bool startsWith(const char* name, const char* prefix) {
  return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}
}  // namespace zoptreetext

// A 16x16 node image: colour indices, bottom row first, and the colours of each index.
struct TreeImage {
  unsigned char index[256] = {};
  vekColor normal[256] = {};
  vekColor marked[256] = {};
};

enum { TREE_BRANCH = 0, TREE_LEAF = 1 };

struct TreeNode {
  int kind = TREE_BRANCH;
  int depth = 0;
  int collapsed = 0;
  int visible = 1;
  int marked = 0;
  bool hasName = false;
  std::string name;
  int user = 0;
  vekColor color = 0;
  std::unique_ptr<TreeImage> image;          // own image: leaves and collapsed branches
  std::unique_ptr<TreeImage> expandedImage;  // own image of an expanded branch
};

// The nodes in display order, in an array with a gap at the last insertion point: positions are
// reached at once, and runs of insertions at one place (filling a branch) cost no shifting.
class TreeNodeList {
 public:
  size_t size() const { return items_.size() - gap_; }
  bool empty() const { return size() == 0; }
  std::unique_ptr<TreeNode>& operator[](size_t i) { return items_[i < gapStart_ ? i : i + gap_]; }
  const std::unique_ptr<TreeNode>& operator[](size_t i) const {
    return items_[i < gapStart_ ? i : i + gap_];
  }
  void insert(size_t pos, std::unique_ptr<TreeNode> node) {
    if (gap_ == 0) {
      moveGap(size());
      size_t grown = std::max<size_t>(16, items_.size() * 2);
      gap_ = grown - items_.size();
      items_.resize(grown);
    }
    moveGap(pos);
    items_[gapStart_++] = std::move(node);
    --gap_;
  }
  void push_back(std::unique_ptr<TreeNode> node) { insert(size(), std::move(node)); }
  // Keeps the first n nodes.
  void truncate(size_t n) {
    moveGap(size());
    items_.resize(n);
    gapStart_ = n;
    gap_ = 0;
  }

 private:
  void moveGap(size_t pos) {
    if (pos < gapStart_) {
      std::move_backward(items_.begin() + static_cast<long>(pos),
                         items_.begin() + static_cast<long>(gapStart_),
                         items_.begin() + static_cast<long>(gapStart_ + gap_));
    } else if (pos > gapStart_) {
      std::move(items_.begin() + static_cast<long>(gapStart_ + gap_),
                items_.begin() + static_cast<long>(pos + gap_),
                items_.begin() + static_cast<long>(gapStart_));
    }
    gapStart_ = pos;
  }
  std::vector<std::unique_ptr<TreeNode>> items_;
  size_t gapStart_ = 0;
  size_t gap_ = 0;
};

enum { TREE_IMG_LEAF = 0, TREE_IMG_COLLAPSED = 1, TREE_IMG_EXPANDED = 2 };

// One drawing call of a repaint, with y counted from the view's top: the calls of a view scrolled
// by whole pixels compare equal to the calls before the scroll.
struct TreeOp {
  enum Kind : unsigned char { HLINE, VLINE, BOX, IMAGE, TEXT };
  Kind kind = HLINE;
  int c = 0;                          // line phase, image width, text height
  long long x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  vekColor color = 0;                 // box and text
  const unsigned char* index = nullptr;  // image: pixels and colours, valid while drawn
  const vekColor* colors = nullptr;
  size_t pixels = 0;                  // image: its colours, pixel by pixel, in the frame's pool
  std::string text;
  size_t hash = 0;
};

// The calls of the last repaint and what they were drawn with: a move compares its calls with
// these and redraws only where they differ.
struct TreeFrame {
  bool valid = false;                 // the double buffer still holds these calls' pixels
  int xmax = -1, ymax = -1;
  std::string font;
  vekColor background = 0;
  long long top = 0;
  std::vector<TreeOp> ops;
  std::vector<vekColor> pixels;
  bool hasForeground = false;         // the foreground the calls leave set
  vekColor foreground = 0;
  void clear() {
    ops.clear();
    pixels.clear();
    hasForeground = false;
  }
};

struct TreeData {
  // Every node in display order, the root first; a node's id is its position. The children of a
  // branch are the nodes after it that are deeper, up to the first one that is not.
  TreeNodeList nodes;
  size_t current = 0;
  size_t anchor = 0;
  int addExpanded = 1;
  int ctrlAllowed = 0;
  int shiftAllowed = 0;
  Zhandle* canvas = nullptr;
  Zhandle* renameText = nullptr;
  vekCanvas* buffer = nullptr;
  vekCanvas* window = nullptr;
  TreeImage defaults[3];
  int ymax = 0;
  int xmax = 0;
  long long currentRowY = 0;
  long long contentWidth = 0;
  size_t markedBound = 0;  // at least the number of marked nodes (see zopTreeMark)
  size_t shownCount = 0;   // the shown nodes and their greatest depth, as the last
  int shownDeepest = 0;    // zopTreeUpdateVisibility found them
  TreeFrame frame;  // what the double buffer shows
  TreeFrame next;   // the calls being recorded
};

// Whether moves redraw only what changed (otherwise every move repaints the whole view).
extern bool zopTreeIncremental;

// Process-wide modes of the last click or key, and the drag state.
extern int zopTreeCtrlMode;
extern int zopTreeShiftMode;
struct TreeData;
struct TreeDrag {
  int armed = 0;
  int cursorPending = 0;
  int source = 0;
  int x = 0, y = 0;
  const TreeData* tree = nullptr;  // the tree the drag started in
};
extern TreeDrag zopTreeDrag;

// Key codes the tree handles.
enum {
  TREE_K_CR = 13, TREE_K_ESC = 27, TREE_K_F1 = 315, TREE_K_F2 = 316,
  TREE_K_HOME = 327, TREE_K_UP = 328, TREE_K_PGUP = 329, TREE_K_LEFT = 331, TREE_K_RIGHT = 333,
  TREE_K_END = 335, TREE_K_DOWN = 336, TREE_K_PGDN = 337,
  TREE_K_cHOME = 375, TREE_K_cUP = 397, TREE_K_cPGUP = 388, TREE_K_cEND = 373,
  TREE_K_cDOWN = 401, TREE_K_cPGDN = 374,
  TREE_K_sHOME = 456, TREE_K_sUP = 457, TREE_K_sPGUP = 458, TREE_K_sEND = 461,
  TREE_K_sDOWN = 462, TREE_K_sPGDN = 463, TREE_K_cSP = 465
};

constexpr int kTreeRow = 18;    // height of a row
constexpr int kTreeIndent = 20; // x step of a level

// ---- records and lookups (zoptree.cpp) -----------------------------------------------------
TreeData* zopTreeGetData(Zhandle* element);
void zopTreeSetData(Zhandle* element, TreeData* d);
// The record of a tree's canvas: NULL for any element that is not a live tree.
TreeData* zopTreeOf(Zhandle* element);
// Whether the record still lives (a callback may destroy its tree).
bool zopTreeAlive(const TreeData* d);
// Index of the node an id text names (the current node for an empty text); -1 for none.
long zopTreeFindNode(const TreeData* d, const char* id);
TreeNode* zopTreeNodeById(TreeData* d, long id);
size_t zopTreeNodeCount(const TreeData* d);
size_t zopTreeVisibleCount(const TreeData* d);
// The current node's id as text, in a buffer of the module.
const char* zopTreeCurrentId(const TreeData* d);
int zopTreeSetCurrent(TreeData* d, const char* id);
long zopTreeParentNode(const TreeData* d, const char* id);
long zopTreeNextSibling(const TreeData* d, size_t node);
long long zopTreeMaxLevel(const TreeData* d);
long zopTreeNextMarked(const TreeData* d, const char* id);
// Loads a registered 16x16 image; false (out unchanged) for any other.
bool zopTreeLoadImage(TreeData* d, const char* name, TreeImage* out);
// The image a node is drawn with.
const TreeImage& zopTreeNodeImage(const TreeData* d, const TreeNode& n);

// Application callbacks; the results the callers rely on.
int zopTreeCallSelection(TreeData* d, long id, int status);
int zopTreeCallBranchOpen(TreeData* d, long id);
int zopTreeCallBranchClose(TreeData* d, long id);
int zopTreeCallExecuteLeaf(TreeData* d, long id);
int zopTreeCallRenameNode(TreeData* d, long id);
int zopTreeCallShowRename(TreeData* d, long id);
int zopTreeCallRename(TreeData* d, long id, const char* name);
int zopTreeCallDragDrop(TreeData* d, long drag, long drop, int shift, int control);
int zopTreeCallRightClick(TreeData* d, long id, const char* status);

// Keeps the active drawing canvas across a handler (activating the tree's buffer for it when
// asked) and activates it again at the end, unless it was a canvas of a tree that a callback
// destroyed meanwhile.
class TreeCanvasKeeper {
 public:
  TreeCanvasKeeper(const TreeData* d, bool activateBuffer);
  ~TreeCanvasKeeper();
  TreeCanvasKeeper(const TreeCanvasKeeper&) = delete;
  TreeCanvasKeeper& operator=(const TreeCanvasKeeper&) = delete;

 private:
  vekCanvas* saved_;
  const TreeData* owner_ = nullptr;  // the tree the saved canvas belongs to
};

// ---- node attributes and marking (zoptreenode.cpp) ------------------------------------------
// Sets a node's mark, keeping d->markedBound at or above the marked nodes' number (a deleted
// marked node leaves it higher) so that clearing every mark can stop once it reaches 0.
inline void zopTreeMark(TreeData* d, TreeNode* n, int marked) {
  if (marked && !n->marked) ++d->markedBound;
  else if (!marked && n->marked && d->markedBound > 0) --d->markedBound;
  n->marked = marked;
}
int zopTreeSetAddExpanded(TreeData* d, const char* value);
int zopTreeAddNode(TreeData* d, const char* id, int kind, const char* name);
int zopTreeInsertNode(TreeData* d, size_t reference, int kind);
int zopTreeDelNode(TreeData* d, const char* id, const char* value);
// Sets every node's visibility from the collapsed branches above it; counts the shown nodes.
void zopTreeUpdateVisibility(TreeData* d);
int zopTreeSetNodeState(TreeData* d, size_t node, const char* value);
void zopTreeSelectNode(TreeData* d, size_t node, int callbacks);
void zopTreeMarkAll(TreeData* d, int mode, int callbacks);
int zopTreeInvertNode(TreeData* d, const char* id, int callbacks);
void zopTreeMarkBlock(TreeData* d);
int zopTreeSetStarting(TreeData* d, const char* id);
// Node properties by attribute name: "NAME", "COLOR", "DEPTH", "STATE", "MARKED" set, those and
// "KIND" and "PARENT" read; the rest of the name is the id text.
void zopTreeSetNodeProperty(TreeData* d, const char* attribute, const char* value);
char* zopTreeGetNodeProperty(TreeData* d, const char* attribute);

// ---- drawing, scrolling and navigation (zoptreedraw.cpp) ------------------------------------
int zopTreeRepaint(Zhandle* element);
// Repaints after a move of the current node: only what changed when the buffer allows it.
void zopTreeRepaintMove(TreeData* d);
int zopTreeScroll(Zhandle* element);
int zopTreeResize(Zhandle* element, int width, int height);
// Records the drawing calls of every row in view into d->next, after zopTreeUpdateVisibility;
// without paint only measures (scroll fractions, the current row's y, the content width).
void zopTreeDraw(TreeData* d, bool paint);
int zopTreeSetValue(TreeData* d, const char* value, int callbacks);
// "VALUE" as set from outside: marks cleared and block marking as the modes ask.
void zopTreeSetValueAttr(TreeData* d, const char* value);
// Row geometry shared with the mouse: x of depth 0 and the canvas y of the view's top.
long long zopTreeOriginX(const TreeData* d);
long long zopTreeTopY(const TreeData* d);
long long zopTreeScrollOffsetY(const TreeData* d);

// ---- mouse, keys, renaming, drag and drop (zoptreeinput.cpp) --------------------------------
int zopTreeButton(Zhandle* element, int button, int pressed, int x, int y, const char* status);
int zopTreeMotion(Zhandle* element, int x, int y, const char* status);
int zopTreeKeyCb(Zhandle* element, int key);
int zopTreeTextCb(Zhandle* text, int key, const char* after);
int zopTreeTextKillFocus(Zhandle* text, int);
int zopTreeKey(TreeData* d, int key);
long zopTreeNodeAt(TreeData* d, int x, int y);
void zopTreeRenameApply(TreeData* d);

// ---- default images (zoptreeimages.cpp) ------------------------------------------------------
// Makes and registers the drag cursor and the five default images.
void zopTreeMakeImages();

#endif
