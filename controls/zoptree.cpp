// The tree control's class: creation and destruction of its record and node list, mapping, the
// natural size, the attribute dispatch, id lookups, node images, the application callbacks and
// the node functions of the interface.
#include "zoptree.h"

#include <win32/user.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "win/zopwinservices.h"
#include "zopattrib.h"
#include "zopcanvascb.h"
#include "zopclass.h"
#include "zophandle.h"
#include "zoprecords.h"
#include "zoptreeint.h"

// Keeps a tree as a canvas with a record whose nodes stand in one flat vector: a node's index is
// its id, its depth gives the structure, and node 0 is the root made with the tree. zopTreeOpen
// registers the class and the callbacks that create attaches to the canvas by name. setAttr and
// getAttr then route attributes to the node functions, with the lookups turning the id behind a
// name into a node. The set of live records tells which trees exist, which matters after an
// application callback, since that may have destroyed the tree.
int zopTreeCtrlMode = 0;
int zopTreeShiftMode = 0;
TreeDrag zopTreeDrag;

namespace {

constexpr char kRecordName[] = "TREE_DATA";
constexpr char kAppKey[] = "ZOP_TREE_APP_K_ANY";
// The buffers are one char longer for the terminator; composed refuses anything that does not fit.
constexpr size_t kComposedName = 51;  // longest name of a node attribute with its id

using zoptreetext::startsWith;
using zoptreetext::is;

// The application callback an attribute of the tree names, or NULL.
template <typename F>
F appCallback(TreeData* d, const char* attribute) {
  // The attribute holds a function's name, looked up anew at each call, so a changed attribute
  // counts from the next event on. An unset attribute and an unregistered name both give NULL.
  const char* name = ZopGetAttribute(d->canvas, attribute);
  Zcallback cb = name ? ZopGetFunction(name) : nullptr;
  // The application may draw into the active canvas: the buffer's pixels are then unknown.
  if (cb && d->buffer && vekActiveCanvas() == d->buffer) d->frame.valid = false;
  return cb ? zopCallbackCast<F>(cb) : nullptr;
}
// The application's functions are called through these types, so their parameters have to agree
// with what the application defined.
typedef int (*IdCb)(Zhandle*, int);
typedef int (*IdStatusCb)(Zhandle*, int, int);
typedef int (*IdTextCb)(Zhandle*, int, const char*);
typedef int (*DragDropCb)(Zhandle*, int, int, int, int);

// On Windows long and int are both 32 bits wide, so no id is lost here.
int idOf(long id) { return static_cast<int>(id); }

// The canvas callbacks with the types the driver calls them through.
int onAction(Zhandle* element, double, double) { return zopTreeRepaint(element); }
int onScroll(Zhandle* element, int, float, float) { return zopTreeScroll(element); }

int onMap(Zhandle* element) {
  TreeData* d = zopTreeOf(element);
  // An existing buffer means the canvases are already made, and a repeated map leaves them alone.
  if (!d || d->buffer) return ZOP_DEFAULT;
  vekCanvas* previous = vekActiveCanvas();
  d->window = vekCreateCanvas(vekContextZopCanvas(), element);
  // The buffer is built on the window's canvas, so that one has to exist first.
  if (d->window) d->buffer = vekCreateCanvas(vekContextDoubleBuffer(), d->window);
  d->frame.valid = false;
  if (d->buffer) vekActivate(d->buffer);
  if (d->buffer || d->window) {
    // Without a buffer the setup goes to the window's canvas directly.
    if (!d->buffer) vekActivate(d->window);
    vekBackground(vekEncodeColor(255, 255, 255));
    int w = 0, h = 0;
    vekGetCanvasSize(&w, &h, nullptr, nullptr);
    // The last pixel positions, not the size: a canvas 400 wide gives xmax 399.
    d->xmax = w - 1;
    d->ymax = h - 1;
    ZopSetAttribute(element, "BGCOLOR", "255 255 255");
    ZopSetAttribute(element, "DX", "1.0");
    ZopSetAttribute(element, "DY", "1.0");
    vekFont(3, 0, 8);
  }
  if (previous) vekActivate(previous);
  return ZOP_DEFAULT;
}

// Builds the canvas and the rename text before the record, so a failure leaves just the canvas to
// destroy. The record is found from the canvas through its attribute and through the set of live
// records.
Zhandle* create(Zclass*, void**) {
  Zhandle* canvas = ZopCanvas("");
  if (!canvas) return nullptr;
  Zhandle* text = ZopText("zop_tree_textcb");
  if (!text) {
    ZopDestroy(canvas);
    return nullptr;
  }
  auto* d = new TreeData;
  zopLiveRecords<TreeData>().insert(d);
  d->canvas = canvas;
  d->renameText = text;
  zopTreeSetData(canvas, d);
  // The callback attributes hold names, which have to match those registered in zopTreeOpen.
  zopAttribSet(canvas, "ACTION", "zop_tree_repaint");
  if (!zopAttribGetInherited(canvas, "SCROLLBAR")) zopAttribSet(canvas, "SCROLLBAR", "YES");
  zopAttribSet(canvas, "MAP_CB", "zop_tree_map");
  zopAttribSet(canvas, "RESIZE_CB", "zop_tree_resize");
  zopAttribSet(canvas, "SCROLL_CB", "zop_tree_scroll");
  zopAttribSet(canvas, "BUTTON_CB", "zop_tree_button");
  zopAttribSet(canvas, "MOTION_CB", "zop_tree_motion");
  // An inherited key handler is the application's. It has to be read before the tree's own is set
  // in the next step, or the tree would find its own name here.
  if (const char* key = zopAttribGetInherited(canvas, "K_ANY")) zopAttribStore(canvas, kAppKey, key);
  zopAttribSet(canvas, "K_ANY", "zop_tree_key");
  ZopAppend(canvas, text);
  // With a K_ANY of its own the text does not take the canvas's by inheritance.
  zopAttribSet(text, "K_ANY", "__do_nothing__");
  zopAttribSet(text, "KILLFOCUS_CB", "zop_tree_text_killfocus");
  ZopSetAttribute(text, "VALUE", "");
  ZopSetAttribute(text, "BORDER", "YES");

  // The root has to be in place before VALUE is set to 0 below, since an id is valid only when a
  // node stands at that index.
  auto root = std::make_unique<TreeNode>();
  root->kind = TREE_BRANCH;
  d->nodes.push_back(std::move(root));
  // The canvas must already be in the record, as an image colour given as BGCOLOR is read from it.
  zopTreeLoadImage(d, "IMGLEAF", &d->defaults[TREE_IMG_LEAF]);
  zopTreeLoadImage(d, "IMGCOLLAPSED", &d->defaults[TREE_IMG_COLLAPSED]);
  zopTreeLoadImage(d, "IMGEXPANDED", &d->defaults[TREE_IMG_EXPANDED]);
  zopTreeSetValueAttr(d, "0");
  return canvas;
}

// The record a tree was made with, found from its canvas: its attribute may have been
// overwritten by hand (a description file can set "TREE_DATA" like any attribute).
TreeData* madeWith(Zhandle* element) {
  // Compares canvas pointers over the live records, so the answer does not depend on any
  // attribute. The set holds const pointers, hence the cast.
  for (const TreeData* r : zopLiveRecords<TreeData>())
    if (r->canvas == element) return const_cast<TreeData*>(r);
  return nullptr;
}

void destroy(Zhandle* element) {
  // An element without a live record is left alone, so a second call for the same tree does
  // nothing.
  TreeData* d = madeWith(element);
  if (!d) return;
  // The record goes out of reach first: the rename text may report losing the focus as it goes.
  zopTreeSetData(element, nullptr);
  zopLiveRecords<TreeData>().erase(d);
  // The drag state is shared by all trees and is reset here whichever tree is going.
  if (zopTreeDrag.armed || zopTreeDrag.cursorPending) zopTreeDrag = TreeDrag();
  if (d->window) vekKillCanvas(d->window);
  if (d->buffer) vekKillCanvas(d->buffer);
  // The text may have been destroyed before the tree, so its handle is tested first.
  if (zopHandleIsAlive(d->renameText)) ZopDestroy(d->renameText);
  delete d;
}

void map(Zhandle* element, Zhandle* parent) {
  // The canvas has to be mapped first, because the text is mapped with it as parent. The text then
  // stays hidden and inactive.
  zopClassDefaultMap(element, parent);
  TreeData* d = zopTreeOf(element);
  if (!d || !zopHandleIsAlive(d->renameText)) return;
  zopMethodSetPosition(d->renameText, element->x, element->y);
  zopMethodMap(d->renameText, element);
  ZopSetAttribute(d->renameText, "VISIBLE", "NO");
  ZopSetAttribute(d->renameText, "ACTIVE", "NO");
}

int naturalSize(Zhandle* element) {
  const char* bars = ZopGetAttribute(element, "SCROLLBAR");
  // An unset SCROLLBAR counts as YES, the value create gives it.
  if (!bars) bars = "YES";
  bool both = is(bars, "YES") || is(bars, "ON");
  bool vertical = both || is(bars, "VERTICAL"), horizontal = both || is(bars, "HORIZONTAL");
  int bar = 0;
  if (vertical || horizontal)
    bar = std::max(GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
  int w = 0, h = 0;
  zopGetSizeAttribute(element, &w, &h);
  // Only a dimension of 0 gets a default. With bars 17 pixels thick, both bars give 417 by 217, a
  // vertical one alone 417 by 200; a size set by the user is taken without adding a bar.
  if (w == 0) w = 400 + (vertical ? bar : 0);
  if (h == 0) h = 200 + (horizontal ? bar : 0);
  element->naturalWidth = w;
  element->naturalHeight = h;
  return 0;
}

// A node's own image ("IMAGE" and "IMAGEEXPANDED" with the id behind).
void setNodeImage(TreeData* d, const char* name, const char* value) {
  // The longer prefix decides how much to skip: IMAGEEXPANDED4 and IMAGE4 both leave the id 4. An
  // empty id means the current node, an id out of range ends the call.
  bool expanded = startsWith(name, "IMAGEEXPANDED");
  TreeNode* n = zopTreeNodeById(d, zopTreeFindNode(d, name + (expanded ? 13 : 5)));
  if (!n) return;
  // Loaded into a local first, so a name that gives no usable image leaves the node's old picture
  // in place.
  TreeImage loaded;
  if (!zopTreeLoadImage(d, value, &loaded)) return;
  (expanded ? n->expandedImage : n->image) = std::make_unique<TreeImage>(loaded);
}

// The image attributes: a default of the tree, or a node's own image.
void setImage(TreeData* d, const char* name, const char* value) {
  // A failed load leaves the old default standing, since zopTreeLoadImage writes nothing before
  // its checks have passed.
  if (is(name, "IMAGELEAF")) {
    zopTreeLoadImage(d, value, &d->defaults[TREE_IMG_LEAF]);
  } else if (is(name, "IMAGEBRANCHCOLLAPSED")) {
    zopTreeLoadImage(d, value, &d->defaults[TREE_IMG_COLLAPSED]);
  } else if (is(name, "IMAGEBRANCHEXPANDED")) {
    zopTreeLoadImage(d, value, &d->defaults[TREE_IMG_EXPANDED]);
  } else {
    setNodeImage(d, name, value);
  }
}

// Tests names from top to bottom, mixing exact names with prefixes that carry a node id, so the
// order of the branches counts. What no branch takes goes to the class's default handler.
void setAttr(Zhandle* element, const char* name, const char* value) {
  if (is(name, kRecordName)) {
    // The record stays the one the tree was made with.
    if (TreeData* made = madeWith(element)) zopTreeSetData(element, made);
    return;
  }
  TreeData* d = zopTreeOf(element);
  // Without a record, as during destroy, the element is treated like a plain one.
  if (!d || !name) return zopClassDefaultSetAttr(element, name, value);
  if (is(name, "K_ANY")) {
    // The tree keeps its own key handler; the application's is called from it.
    zopAttribStore(element, kAppKey, value);
    zopAttribSet(element, "K_ANY", "zop_tree_key");
    return;
  }
  // The branches below may draw or call the application, so the canvas active on entry is put back
  // on every way out.
  TreeCanvasKeeper keep(d, false);
  if (is(name, "ACTIVE")) {
    zopClassDefaultSetAttr(element, name, value);
  } else if (is(name, "ADDEXPANDED")) {
    zopTreeSetAddExpanded(d, value);
  } else if (startsWith(name, "NAME") || startsWith(name, "COLOR") || startsWith(name, "MARKED") ||
             startsWith(name, "DEPTH") || startsWith(name, "STATE")) {
    zopTreeSetNodeProperty(d, name, value);
    // The node holds the mark, so the text is not kept as an attribute as well.
    if (startsWith(name, "MARKED")) zopAttribSet(element, name, nullptr);
  } else if (is(name, "VALUE")) {
    zopTreeSetValueAttr(d, value);
  } else if (is(name, "STARTING")) {
    if (value) zopTreeSetStarting(d, value);
  } else if (is(name, "REDRAW") || is(name, "REPAINT")) {
    zopTreeRepaint(element);
  } else if (is(name, "IMAGELEAF") || is(name, "IMAGEBRANCHCOLLAPSED") ||
             is(name, "IMAGEBRANCHEXPANDED")) {
    setImage(d, name, value);
    zopAttribStore(element, name, value);
  } else if (startsWith(name, "IMAGE")) {
    // Reached after the three exact names above; tested earlier, this prefix would take the LEAF
    // of IMAGELEAF for a node id.
    setImage(d, name, value);
    zopAttribSet(element, name, nullptr);
  } else if (is(name, "CTRL")) {
    // Any value other than YES switches it off.
    d->ctrlAllowed = is(value, "YES");
  } else if (is(name, "SHIFT")) {
    d->shiftAllowed = is(value, "YES");
  } else if (startsWith(name, "DELNODE")) {
    // The text behind the prefix is the id: DELNODE3 passes "3".
    zopTreeDelNode(d, name + 7, value);
  } else if (startsWith(name, "ADDLEAF")) {
    zopTreeAddNode(d, name + 7, TREE_LEAF, value);
  } else if (startsWith(name, "ADDBRANCH")) {
    zopTreeAddNode(d, name + 9, TREE_BRANCH, value);
  } else if (is(name, "CARET")) {
    // CARET goes to the rename text and is also kept on the tree, while SELECTION goes to the text
    // alone.
    if (zopHandleIsAlive(d->renameText)) ZopStoreAttribute(d->renameText, "CARET", value);
    zopAttribStore(element, name, value);
  } else if (is(name, "SELECTION")) {
    if (zopHandleIsAlive(d->renameText)) ZopStoreAttribute(d->renameText, "SELECTION", value);
  } else {
    zopClassDefaultSetAttr(element, name, value);
  }
}

char* getAttr(Zhandle* element, const char* name) {
  static char yes[] = "YES", no[] = "NO";
  // Shared by all trees and overwritten by the next read of STARTING, so a caller that keeps the
  // result has to copy it. VALUE uses a separate buffer in zopTreeCurrentId.
  static char buffer[32];
  if (!element || !name) return nullptr;
  TreeData* d = zopTreeOf(element);
  if (!d) return zopClassDefaultGetAttr(element, name);
  if (is(name, "VALUE")) return const_cast<char*>(zopTreeCurrentId(d));
  if (is(name, "STARTING")) {
    std::snprintf(buffer, sizeof buffer, "%zu", d->anchor);
    return buffer;
  }
  if (is(name, "CTRL")) return d->ctrlAllowed ? yes : no;
  if (is(name, "SHIFT")) return d->shiftAllowed ? yes : no;
  // KIND and PARENT can be read here although setAttr has no branch for them.
  for (const char* p : {"NAME", "KIND", "STATE", "PARENT", "DEPTH", "MARKED", "COLOR"})
    if (startsWith(name, p)) return zopTreeGetNodeProperty(d, name);
  if (is(name, "CARET") || is(name, "SELECTION"))
    return zopHandleIsAlive(d->renameText) ? ZopGetAttribute(d->renameText, name) : nullptr;
  return zopClassDefaultGetAttr(element, name);
}

// Composes name and id into buf; false when it does not fit.
bool composed(char* buf, size_t size, const char* name, int id) {
  if (!name) return false;
  int n = std::snprintf(buf, size, "%s%d", name, id);
  // snprintf returns the length wanted without the terminator: in a buffer of 52, 51 characters
  // pass and 52 are refused rather than cut, since a shortened id would name another node.
  return n >= 0 && static_cast<size_t>(n) < size;
}

}  // namespace

// ---- records ----------------------------------------------------------------------------------

TreeData* zopTreeGetData(Zhandle* element) {
  // Unlike zopTreeOf, this does not test that the record belongs to the element asked about.
  return zopKnownRecord<TreeData>(ZopGetAttribute(element, kRecordName));
}

void zopTreeSetData(Zhandle* element, TreeData* d) { zopAttribSet(element, kRecordName, d); }

TreeData* zopTreeOf(Zhandle* element) {
  if (!element) return nullptr;
  // The local attribute is read, not an inherited one, and the canvas has to match, so a child of
  // the tree is not taken for a tree.
  TreeData* d = zopKnownRecord<TreeData>(zopAttribGetLocal(element, kRecordName));
  return d && d->canvas == element ? d : nullptr;
}

// Looks up the address without following it, so it may be asked about a record already deleted.
bool zopTreeAlive(const TreeData* d) { return zopLiveRecords<TreeData>().count(d) != 0; }

TreeCanvasKeeper::TreeCanvasKeeper(const TreeData* d, bool activateBuffer)
    : saved_(vekActiveCanvas()) {
  // Notes which tree the saved canvas belongs to; a canvas of no tree leaves owner_ unset.
  for (const TreeData* r : zopLiveRecords<TreeData>())
    if (saved_ && (saved_ == r->buffer || saved_ == r->window)) owner_ = r;
  if (activateBuffer && d->buffer) vekActivate(d->buffer);
}

TreeCanvasKeeper::~TreeCanvasKeeper() {
  // If the owning tree was destroyed meanwhile, its canvases are gone too and the saved one must
  // not be activated. A canvas of no tree is put back without that test.
  if (saved_ && (!owner_ || zopTreeAlive(owner_))) vekActivate(saved_);
}

// ---- lookups ----------------------------------------------------------------------------------

long zopTreeFindNode(const TreeData* d, const char* id) {
  // A missing or empty id means the current node; an id beyond the nodes gives -1, which
  // zopTreeNodeById turns into NULL, so the two can be chained.
  if (!id || !*id) return static_cast<long>(d->current);
  long n = zopIntOf(id);
  return n >= 0 && static_cast<size_t>(n) < d->nodes.size() ? n : -1;
}

TreeNode* zopTreeNodeById(TreeData* d, long id) {
  return id >= 0 && static_cast<size_t>(id) < d->nodes.size() ? d->nodes[id].get() : nullptr;
}

size_t zopTreeNodeCount(const TreeData* d) { return d->nodes.size(); }

size_t zopTreeVisibleCount(const TreeData* d) {
  size_t n = 0;
  for (size_t i = 0; i < d->nodes.size(); ++i) n += d->nodes[i]->visible ? 1 : 0;
  return n;
}

const char* zopTreeCurrentId(const TreeData* d) {
  static char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%zu", d->current);
  return buffer;
}

int zopTreeSetCurrent(TreeData* d, const char* id) {
  // NULL selects the root, while an empty id keeps the current node. An invalid id returns 0 and
  // changes nothing.
  long n = id ? zopTreeFindNode(d, id) : 0;
  if (n < 0) return 0;
  d->current = static_cast<size_t>(n);
  return 1;
}

long zopTreeParentNode(const TreeData* d, const char* id) {
  long n = zopTreeFindNode(d, id);
  if (n <= 0) return -1;
  // Nodes follow their parent, so the parent is the nearest earlier node of smaller depth. With
  // depths 0, 1, 2, 2, 1, node 3 has parent 1 and node 4 has parent 0. The root and an invalid id
  // give -1.
  int depth = d->nodes[n]->depth;
  for (long i = n - 1; i >= 0; --i)
    if (d->nodes[i]->depth < depth) return i;
  return -1;
}

long zopTreeNextSibling(const TreeData* d, size_t node) {
  // Skips the deeper nodes behind it, then decides at the first that is not deeper. With depths 0,
  // 1, 2, 2, 1, node 1 has sibling 4, while node 3 has none because node 4 is shallower. The index
  // must be valid.
  int depth = d->nodes[node]->depth;
  for (size_t i = node + 1; i < d->nodes.size(); ++i)
    if (d->nodes[i]->depth <= depth) return d->nodes[i]->depth == depth ? static_cast<long>(i) : -1;
  return -1;
}

long long zopTreeMaxLevel(const TreeData* d) {
  long long level = 0;
  for (size_t i = 0; i < d->nodes.size(); ++i) {
    const TreeNode& n = *d->nodes[i];
    // A branch counts one level more for the children it can hold, even when it has none: a branch
    // at depth 2 gives 3.
    level = std::max(level, static_cast<long long>(n.depth) + (n.kind == TREE_BRANCH ? 1 : 0));
  }
  return level;
}

long zopTreeNextMarked(const TreeData* d, const char* id) {
  // The starting node itself is included: with nodes 2 and 5 marked, "2" gives 2 and "3" gives 5,
  // so a caller goes on from one past the last hit. The root is skipped even when marked, and an
  // empty id starts at the root, not at the current node.
  long from = id && *id ? zopTreeFindNode(d, id) : 0;
  if (from < 0) return -1;
  for (size_t i = static_cast<size_t>(from); i < d->nodes.size(); ++i)
    if (i != 0 && d->nodes[i]->marked) return static_cast<long>(i);
  return -1;
}

// ---- images -------------------------------------------------------------------------------

bool zopTreeLoadImage(TreeData* d, const char* name, TreeImage* out) {
  // Accepts nothing but an image of 16 by 16 and leaves out untouched on any failure.
  Zhandle* image = name ? ZopGetHandle(name) : nullptr;
  if (!image || image->className != zopClassName.image) return false;
  if (ZopGetInt(image, "WIDTH") != 16 || ZopGetInt(image, "HEIGHT") != 16) return false;
  // The size the pixels were made with, not texts a script may have changed.
  int w = 0, h = 0;
  const auto* pixels = static_cast<const unsigned char*>(zopGetImagePixels(image));
  if (!pixels || !zopGetImageSize(image, &w, &h) || w != 16 || h != 16) return false;
  // Turns the rows upside down: the image's row 0 lands at offset 240, as the last row.
  for (int row = 0; row < 16; ++row)
    std::memcpy(out->index + (15 - row) * 16, pixels + row * 16, 16);
  // Resolves each colour index once. Palette entries the pixels do not use are left as they were.
  bool seen[256] = {};
  for (int i = 0; i < 256; ++i) {
    unsigned char k = out->index[i];
    if (seen[k]) continue;
    seen[k] = true;
    char key[8];
    std::snprintf(key, sizeof key, "%u", k);
    const char* colour = ZopGetAttribute(image, key);
    // BGCOLOR stands for the tree's background as it is at loading time; a later change does not
    // reach a loaded image.
    if (is(colour, "BGCOLOR")) colour = ZopGetAttribute(d->canvas, "BGCOLOR");
    unsigned char r = 0, g = 0, b = 0;
    if (!colour) {
      // Unset: the standard colour the toolkit draws the image with, black above index 15.
      if (!zopwinImageStandardColour(k, &r, &g, &b)) r = g = b = 0;
    } else if (!zopParseColor(colour, &r, &g, &b)) {
      r = g = b = 0;
    }
    out->normal[k] = vekEncodeColor(r, g, b);
    // The marked form raises blue to 255, so (128, 128, 0) becomes (128, 128, 255); index 1 keeps
    // its colour.
    out->marked[k] = vekEncodeColor(r, g, k == 1 ? b : 255);
  }
  return true;
}

const TreeImage& zopTreeNodeImage(const TreeData* d, const TreeNode& n) {
  // An open branch without an expanded image of its own falls to the tree's default, not to the
  // node's plain image. The reference points into the node or the record and lasts no longer than
  // they do.
  if (n.kind == TREE_BRANCH && !n.collapsed)
    return n.expandedImage ? *n.expandedImage : d->defaults[TREE_IMG_EXPANDED];
  if (n.image) return *n.image;
  return d->defaults[n.kind == TREE_LEAF ? TREE_IMG_LEAF : TREE_IMG_COLLAPSED];
}

// ---- application callbacks ----------------------------------------------------------------

int zopTreeCallSelection(TreeData* d, long id, int status) {
  // The callback may destroy the tree, so nothing of the record is used after it; its result goes
  // straight back.
  auto cb = appCallback<IdStatusCb>(d, "SELECTION_CB");
  return cb ? cb(d->canvas, idOf(id), status) : ZOP_DEFAULT;
}

int zopTreeCallBranchOpen(TreeData* d, long id) {
  TreeNode* n = zopTreeNodeById(d, id);
  // Asks just for a branch that is closed now, so opening an open one makes no call.
  // zopTreeCallBranchClose is the mirror case.
  if (!n || n->kind != TREE_BRANCH || !n->collapsed) return ZOP_DEFAULT;
  auto cb = appCallback<IdCb>(d, "BRANCHOPEN_CB");
  return cb ? cb(d->canvas, idOf(id)) : ZOP_DEFAULT;
}

int zopTreeCallBranchClose(TreeData* d, long id) {
  TreeNode* n = zopTreeNodeById(d, id);
  if (!n || n->kind != TREE_BRANCH || n->collapsed) return ZOP_DEFAULT;
  auto cb = appCallback<IdCb>(d, "BRANCHCLOSE_CB");
  return cb ? cb(d->canvas, idOf(id)) : ZOP_DEFAULT;
}

int zopTreeCallExecuteLeaf(TreeData* d, long id) {
  auto cb = appCallback<IdCb>(d, "EXECUTELEAF_CB");
  // ZOP_IGNORE tells the caller that no callback is set; what the callback itself returns is
  // dropped.
  if (!cb) return ZOP_IGNORE;
  cb(d->canvas, idOf(id));
  return ZOP_DEFAULT;
}

int zopTreeCallRenameNode(TreeData* d, long id) {
  auto cb = appCallback<IdTextCb>(d, "RENAMENODE_CB");
  if (!cb) return ZOP_IGNORE;
  TreeNode* n = zopTreeNodeById(d, id);
  // A copy, as the callback may rename or delete the node while it still reads the text.
  std::string name = n && n->hasName ? n->name : std::string();
  cb(d->canvas, idOf(id), name.c_str());
  return ZOP_DEFAULT;
}

int zopTreeCallShowRename(TreeData* d, long id) {
  auto cb = appCallback<IdCb>(d, "SHOWRENAME_CB");
  // Only an explicit ZOP_IGNORE holds the rename back; a missing callback or any other result lets
  // it go on.
  return cb && cb(d->canvas, idOf(id)) == ZOP_IGNORE ? ZOP_IGNORE : ZOP_DEFAULT;
}

int zopTreeCallRename(TreeData* d, long id, const char* name) {
  auto cb = appCallback<IdTextCb>(d, "RENAME_CB");
  if (!cb) return ZOP_IGNORE;
  // Copied because the callback may change the storage behind name, which is needed again
  // afterwards.
  std::string copy = name ? name : "";
  // The alive test has to come before the record is touched again. An accepted empty text leaves
  // the node without a name.
  if (cb(d->canvas, idOf(id), copy.c_str()) == ZOP_DEFAULT && zopTreeAlive(d)) {
    if (TreeNode* n = zopTreeNodeById(d, static_cast<long>(d->current))) {
      n->hasName = !copy.empty();
      n->name = copy;
    }
    zopTreeRepaint(d->canvas);
  }
  return ZOP_DEFAULT;
}

int zopTreeCallDragDrop(TreeData* d, long drag, long drop, int shift, int control) {
  auto cb = appCallback<DragDropCb>(d, "DRAGDROP_CB");
  return cb ? cb(d->canvas, idOf(drag), idOf(drop), shift, control) : ZOP_DEFAULT;
}

int zopTreeCallRightClick(TreeData* d, long id, const char* status) {
  // An id of -1, as for a click on no node, stands for the current one.
  if (id == -1) id = static_cast<long>(d->current);
  auto cb = appCallback<IdTextCb>(d, "RIGHTCLICK_CB");
  if (!cb) return ZOP_IGNORE;
  cb(d->canvas, idOf(id), status ? status : "");
  return ZOP_DEFAULT;
}

// ---- interface ----------------------------------------------------------------------------

void zopTreeOpen() {
  zopAttribAddPointer(kRecordName);
  Zclass* cls = zopClassCreate("tree", nullptr);
  zopClassSetMethods(cls, {.setNaturalSize = naturalSize,
                           .create = create,
                           .destroy = destroy,
                           .map = map,
                           .setAttr = setAttr,
                           .getAttr = getAttr});
  // The static_cast to the driver's type lets the compiler check the signature before
  // zopCallbackCast gives it up.
  ZopSetFunction("zop_tree_repaint", zopCallbackCast<Zcallback>(static_cast<ZopActionCb>(onAction)));
  ZopSetFunction("zop_tree_map", onMap);
  ZopSetFunction("zop_tree_resize", zopCallbackCast<Zcallback>(static_cast<ZopResizeCb>(zopTreeResize)));
  ZopSetFunction("zop_tree_scroll", zopCallbackCast<Zcallback>(static_cast<ZopScrollCb>(onScroll)));
  ZopSetFunction("zop_tree_button", zopCallbackCast<Zcallback>(static_cast<ZopButtonCb>(zopTreeButton)));
  ZopSetFunction("zop_tree_motion", zopCallbackCast<Zcallback>(static_cast<ZopMotionCb>(zopTreeMotion)));
  ZopSetFunction("zop_tree_key", zopCallbackCast<Zcallback>(zopTreeKeyCb));
  ZopSetFunction("zop_tree_textcb", zopCallbackCast<Zcallback>(zopTreeTextCb));
  ZopSetFunction("zop_tree_text_killfocus", zopCallbackCast<Zcallback>(zopTreeTextKillFocus));
  // Makes the images create loads by name, so it has to run before the first tree is created.
  zopTreeMakeImages();
}

void zopTreeClose() {
  for (const char* name :
       {"treeDragCursor", "IMGLEAF", "IMGCOLLAPSED", "IMGEXPANDED", "IMGBLANK", "IMGPAPER"})
    if (Zhandle* image = ZopGetHandle(name)) ZopDestroy(image);
}

Zhandle* ZopTree() { return ZopCreate("tree"); }

int ZopTreeSetUserId(Zhandle* tree, int id, int user) {
  TreeData* d = zopTreeOf(tree);
  TreeNode* n = d ? zopTreeNodeById(d, id) : nullptr;
  // Returns 0 for an element that is no tree or an id without a node.
  if (!n) return 0;
  n->user = user;
  return 1;
}

int ZopTreeGetUserId(Zhandle* tree, int id) {
  TreeData* d = zopTreeOf(tree);
  TreeNode* n = d ? zopTreeNodeById(d, id) : nullptr;
  // A result of 0 may be a stored 0 or a missing node.
  return n ? n->user : 0;
}

int ZopTreeGetId(Zhandle* tree, int user) {
  TreeData* d = zopTreeOf(tree);
  if (!d) return -1;
  // Several nodes may carry the same number; the lowest id wins.
  for (size_t i = 0; i < d->nodes.size(); ++i)
    if (d->nodes[i]->user == user) return static_cast<int>(i);
  return -1;
}

void ZopTreeSetAttribute(Zhandle* tree, const char* name, int id, const char* value) {
  char buf[kComposedName + 1];
  // NAME and 3 become NAME3, which setAttr takes apart again. A name too long to compose is passed
  // over in silence.
  if (composed(buf, sizeof buf, name, id)) ZopSetAttribute(tree, buf, value);
}

void ZopTreeStoreAttribute(Zhandle* tree, const char* name, int id, const char* value) {
  char buf[kComposedName + 1];
  if (composed(buf, sizeof buf, name, id)) ZopStoreAttribute(tree, buf, value);
}

char* ZopTreeGetAttribute(Zhandle* tree, const char* name, int id) {
  char buf[kComposedName + 1];
  return composed(buf, sizeof buf, name, id) ? ZopGetAttribute(tree, buf) : nullptr;
}

int ZopTreeGetInt(Zhandle* tree, const char* name, int id) {
  char buf[kComposedName + 1];
  return composed(buf, sizeof buf, name, id) ? ZopGetInt(tree, buf) : 0;
}

float ZopTreeGetFloat(Zhandle* tree, const char* name, int id) {
  char buf[kComposedName + 1];
  return composed(buf, sizeof buf, name, id) ? ZopGetFloat(tree, buf) : 0.0f;
}

void ZopTreeSetfAttribute(Zhandle* tree, const char* name, int id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and args stays fresh for
  // the second pass. A NULL format or a formatting error gives a negative n, and no attribute is
  // set.
  va_copy(copy, args);
  int n = format ? std::vsnprintf(nullptr, 0, format, copy) : -1;
  va_end(copy);
  if (n >= 0) {
    // One char more than the text, for the terminator vsnprintf writes.
    std::string value(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(value.data(), value.size(), format, args);
    ZopTreeStoreAttribute(tree, name, id, value.c_str());
  }
  va_end(args);
}
