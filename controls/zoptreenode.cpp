// The tree's node list edits and node attributes: adding and deleting nodes, expanding and
// collapsing with the visibility that follows, marking with its selection callbacks, the anchor
// of block marking and the per-node properties.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "zopattrib.h"
#include "zoptreeint.h"

namespace {

using zoptreetext::is;
using zoptreetext::startsWith;

// The end of the run of nodes deeper than node i: the first later node that is not deeper.
size_t runEnd(const TreeData* d, size_t i) {
  // Depth alone defines the run. With depths 0, 1, 2, 2, 1 the run of node 1 ends at 4, and a node
  // without descendants gives i + 1. The index i must be within the list.
  int depth = d->nodes[i]->depth;
  size_t j = i + 1;
  while (j < d->nodes.size() && d->nodes[j]->depth > depth) ++j;
  return j;
}

// Removes the nodes whose drop flag is set (never the root), in one pass. A current node that
// goes moves, with the anchor, to the nearest kept node before it; an anchor that goes alone
// moves the same way, so neither ever names a removed node.
void removeDropped(TreeData* d, const std::vector<char>& drop) {
  // kept is the slot the next survivor moves to, lastKept the new position of the survivor before
  // it. With five nodes, 2 and 3 dropped and current at 3, current becomes 1 and node 4 moves to
  // slot 2.
  size_t kept = 0, lastKept = 0;
  // The new positions are gathered in locals because the loop still compares i with the old
  // d->current and d->anchor.
  size_t current = 0, anchor = 0;
  bool currentGone = false;
  for (size_t i = 0; i < d->nodes.size(); ++i) {
    // Since node 0 survives even when flagged, lastKept names a real node from the first pass on.
    bool gone = drop[i] && i != 0;
    if (i == d->current) {
      currentGone = gone;
      current = gone ? lastKept : kept;
    }
    if (i == d->anchor) anchor = gone ? lastKept : kept;
    if (gone) continue;
    // kept never runs ahead of i, so this overwrites a slot already visited: it was either moved
    // from or holds a dropped node, which the assignment frees.
    if (kept != i) d->nodes[kept] = std::move(d->nodes[i]);
    lastKept = kept++;
  }
  d->nodes.truncate(kept);
  d->current = current;
  // When the current node was dropped, the anchor joins it even if the anchor's own node survived,
  // so a later block starts at the new current node.
  d->anchor = currentGone ? current : anchor;
}

// Flags the half-open range from..to - 1; equal bounds flag nothing, as for a branch without
// children.
void dropRun(std::vector<char>& drop, size_t from, size_t to) {
  std::fill(drop.begin() + static_cast<long>(from), drop.begin() + static_cast<long>(to), 1);
}

// What deleting node i as "SELECTED" removes: a leaf, or a branch with its descendants.
size_t selectedEnd(const TreeData* d, size_t i) {
  // A leaf ends at i + 1 even when the next node is deeper, because a leaf's followers don't count
  // as its descendants.
  return d->nodes[i]->kind == TREE_LEAF ? i + 1 : runEnd(d, i);
}

// Stays at INT_MAX, since adding 1 there would overflow a signed int.
int saturatedNext(int depth) { return depth == INT_MAX ? depth : depth + 1; }

// The node an attribute name's id suffix names, or NULL.
TreeNode* nodeOf(TreeData* d, const char* suffix, long* id = nullptr) {
  // For "NAME3" the suffix is "3"; for a bare "NAME" it is empty and means the current node. The
  // index is stored in id even when it is -1.
  long i = zopTreeFindNode(d, suffix);
  if (id) *id = i;
  return zopTreeNodeById(d, i);
}

}  // namespace

// Affects nodes inserted later, not existing ones. Other values, NULL included, return 0 and keep
// the setting.
int zopTreeSetAddExpanded(TreeData* d, const char* value) {
  if (is(value, "YES")) d->addExpanded = 1;
  else if (is(value, "NO")) d->addExpanded = 0;
  else return 0;
  return 1;
}

// Puts the node directly after the reference: under a branch it becomes the first child, after a
// leaf a sibling at the same depth. An empty list fails the range check, so this can't create the
// root. Visibility isn't recomputed here.
int zopTreeInsertNode(TreeData* d, size_t reference, int kind) {
  if (reference >= d->nodes.size()) return 0;
  const TreeNode& ref = *d->nodes[reference];
  auto node = std::make_unique<TreeNode>();
  node->kind = kind;
  node->depth = ref.kind == TREE_BRANCH ? saturatedNext(ref.depth) : ref.depth;
  node->collapsed = d->addExpanded ? 0 : 1;
  d->nodes.insert(reference + 1, std::move(node));
  // Ids are positions, so those behind the insertion point move up by one to stay on the same
  // node: after inserting at reference 2, current 5 becomes 6 while current 2 stays.
  if (d->current > reference) ++d->current;
  if (d->anchor > reference) ++d->anchor;
  return 1;
}

// The id is resolved before the insertion shifts positions, and the new node is then found at
// reference + 1. A NULL or empty name leaves hasName false.
int zopTreeAddNode(TreeData* d, const char* id, int kind, const char* name) {
  long reference = zopTreeFindNode(d, id);
  if (reference < 0 || !zopTreeInsertNode(d, static_cast<size_t>(reference), kind)) return 0;
  if (name && *name) {
    TreeNode& n = *d->nodes[static_cast<size_t>(reference) + 1];
    n.hasName = true;
    n.name = name;
  }
  return 1;
}

// Each mode only sets flags, and removeDropped then does the removal, so positions stay stable
// during the search. Returns 0 for an unknown id or value; a request with nothing to delete still
// returns 1.
int zopTreeDelNode(TreeData* d, const char* id, const char* value) {
  std::vector<char> drop;
  if (is(value, "MARKED")) {
    // An empty id here means the whole tree, not the current node as in zopTreeFindNode. The
    // search runs from this node to the end of the list, beyond the node's own descendants.
    long from = id && *id ? zopTreeFindNode(d, id) : 0;
    if (from < 0) return 0;
    drop.assign(d->nodes.size(), 0);
    // Each marked node goes with its descendants; the search goes on after them.
    for (size_t i = std::max<size_t>(1, static_cast<size_t>(from)); i < d->nodes.size();) {
      if (!d->nodes[i]->marked) {
        ++i;
        continue;
      }
      size_t end = selectedEnd(d, i);
      dropRun(drop, i, end);
      i = end;
    }
  } else if (is(value, "SELECTED") || is(value, "CHILDREN")) {
    long i = zopTreeFindNode(d, id);
    if (i < 0) return 0;
    size_t node = static_cast<size_t>(i);
    bool children = is(value, "CHILDREN");
    if (children && d->nodes[node]->kind == TREE_LEAF) return 1;
    if (!children && node == 0) return 1;
    drop.assign(d->nodes.size(), 0);
    // CHILDREN starts one later to spare the node itself; both modes share the same end, since
    // leaves have already returned for CHILDREN.
    dropRun(drop, children ? node + 1 : node, selectedEnd(d, node));
  } else {
    return 0;
  }
  removeDropped(d, drop);
  return 1;
}

// One pass with two states: s is the visibility given to the next node, h the depth of the
// collapsed branch hiding nodes, 0 for none. With depths 0, 1, 2, 2, 1 and node 1 collapsed, nodes
// 0, 1 and 4 are shown, so shownCount is 3 and shownDeepest 1.
void zopTreeUpdateVisibility(TreeData* d) {
  d->shownCount = 0;
  d->shownDeepest = 0;
  if (d->nodes.empty()) return;
  // A collapsed root at depth 0 would set h to 0, which also means no collapsed branch, so it
  // needs a flag of its own.
  bool rootCollapsed = d->nodes[0]->collapsed != 0;
  int h = 0, s = 1;
  size_t shown = 0;
  int deepest = 0;
  for (size_t i = 0; i < d->nodes.size(); ++i) {
    TreeNode* n = d->nodes[i].get();
    // A node no deeper than the collapsed branch lies outside it, so showing resumes.
    if (n->depth <= h) {
      h = 0;
      s = 1;
    }
    // Collapsed branches inside a hidden run are skipped because s is 0, which keeps h at the
    // outer branch's depth.
    if (h == 0 && s == 1 && n->collapsed == 1) h = n->depth;
    n->visible = s;
    if (s) deepest = shown++ == 0 ? n->depth : std::max(deepest, n->depth);
    // Runs after visible is stored, so the collapsed branch itself stays shown and hiding starts
    // with the node after it.
    if (rootCollapsed || h != 0) s = 0;
  }
  d->shownCount = shown;
  d->shownDeepest = deepest;
}

// Asks the application first and changes the node only on ZOP_DEFAULT. A refusal still returns 1;
// 0 means that value was neither state, and then no callback runs.
int zopTreeSetNodeState(TreeData* d, size_t node, const char* value) {
  long id = static_cast<long>(node);
  int collapse;
  if (is(value, "COLLAPSED")) collapse = 1;
  else if (is(value, "EXPANDED")) collapse = 0;
  else return 0;
  int r = collapse ? zopTreeCallBranchClose(d, id) : zopTreeCallBranchOpen(d, id);
  if (!zopTreeAlive(d)) return 1;
  // Looked up again after the callback, which may have edited the list.
  TreeNode* n = zopTreeNodeById(d, id);
  if (r == ZOP_DEFAULT && n) {
    n->collapsed = collapse;
    zopTreeUpdateVisibility(d);
  }
  return 1;
}

// Mode 1 marks, 0 clears and -1 inverts. Nodes already in the wanted state are skipped without a
// callback.
void zopTreeMarkAll(TreeData* d, int mode, int callbacks) {
  for (size_t i = 0; i < d->nodes.size(); ++i) {
    if (mode == 0 && d->markedBound == 0) return;  // nothing left marked
    int was = d->nodes[i]->marked;
    int now = mode == -1 ? !was : mode;
    if (now == was) continue;
    if (callbacks) {
      int r = zopTreeCallSelection(d, static_cast<long>(i), now);
      if (!zopTreeAlive(d)) return;
      // The callback may have deleted nodes, so the index is checked again before use.
      if (i >= d->nodes.size()) break;
      if (r == ZOP_IGNORE) continue;
    }
    zopTreeMark(d, d->nodes[i].get(), now);
  }
  // Removes the excess that deleted marked nodes leave in the bound. With callbacks an ignored
  // node may still be marked, so the bound must stay.
  if (mode == 0 && !callbacks) d->markedBound = 0;  // every node was cleared
}

// With callbacks, a node that is already marked is first reported as cleared and then as selected,
// unless shift mode keeps the old marks.
void zopTreeSelectNode(TreeData* d, size_t node, int callbacks) {
  if (zopTreeCtrlMode == 1) return;
  if (zopTreeShiftMode == 0) {
    zopTreeMarkAll(d, 0, callbacks);
    if (!zopTreeAlive(d)) return;
  }
  if (callbacks) {
    int r = zopTreeCallSelection(d, static_cast<long>(node), 1);
    if (!zopTreeAlive(d) || r == ZOP_IGNORE) return;
  }
  if (TreeNode* n = zopTreeNodeById(d, static_cast<long>(node))) zopTreeMark(d, n, 1);
}

int zopTreeInvertNode(TreeData* d, const char* id, int callbacks) {
  long i = zopTreeFindNode(d, id);
  if (i < 0) return 0;
  // The new state is fixed before the callback, so a mark changed inside it isn't inverted a
  // second time.
  int now = !d->nodes[static_cast<size_t>(i)]->marked;
  if (callbacks) {
    int r = zopTreeCallSelection(d, i, now);
    if (!zopTreeAlive(d) || r == ZOP_IGNORE) return 1;
  }
  if (TreeNode* n = zopTreeNodeById(d, i)) zopTreeMark(d, n, now);
  return 1;
}

void zopTreeMarkBlock(TreeData* d) {
  // The ends are fixed before the callbacks run and work in either direction: anchor 5 with
  // current 2 marks 2 to 5. Marks outside the block are kept.
  size_t from = std::min(d->anchor, d->current), to = std::max(d->anchor, d->current);
  for (size_t i = from; i <= to && i < d->nodes.size(); ++i) {
    if (d->nodes[i]->marked) continue;
    int r = zopTreeCallSelection(d, static_cast<long>(i), 1);
    if (!zopTreeAlive(d)) return;
    if (r != ZOP_IGNORE && i < d->nodes.size()) zopTreeMark(d, d->nodes[i].get(), 1);
  }
}

int zopTreeSetStarting(TreeData* d, const char* id) {
  long i = zopTreeFindNode(d, id);
  if (i < 0) return 0;
  d->anchor = static_cast<size_t>(i);
  return 1;
}

void zopTreeSetNodeProperty(TreeData* d, const char* attribute, const char* value) {
  if (!value) return;
  long id = -1;
  if (startsWith(attribute, "NAME")) {
    if (TreeNode* n = nodeOf(d, attribute + 4)) {
      // An empty value removes the name, so hasName becomes false.
      n->hasName = *value != '\0';
      n->name = value;
    }
  } else if (startsWith(attribute, "COLOR")) {
    if (TreeNode* n = nodeOf(d, attribute + 5)) {
      int rgb[3] = {0, 0, 0};
      zopReadInts(value, "  ", rgb);  // components not given are 0
      // Masking wraps out-of-range components instead of clamping them: 300 becomes 44 and -1
      // becomes 255.
      n->color = vekEncodeColor(rgb[0] & 255, rgb[1] & 255, rgb[2] & 255);
    }
  } else if (startsWith(attribute, "MARKED")) {
    if (TreeNode* n = nodeOf(d, attribute + 6)) {
      if (is(value, "YES")) zopTreeMark(d, n, 1);
      else if (is(value, "NO")) zopTreeMark(d, n, 0);
    }
  } else if (startsWith(attribute, "DEPTH")) {
    // Changes this node alone: its descendants keep their depths, and visibility isn't recomputed
    // here.
    if (TreeNode* n = nodeOf(d, attribute + 5)) n->depth = zopIntOf(value);
  } else if (startsWith(attribute, "STATE")) {
    // Unlike the other properties, this goes through the open and close callbacks, so the
    // application can refuse it.
    if (nodeOf(d, attribute + 5, &id)) zopTreeSetNodeState(d, static_cast<size_t>(id), value);
  }
}

char* zopTreeGetNodeProperty(TreeData* d, const char* attribute) {
  static char empty[] = "", leaf[] = "LEAF", branch[] = "BRANCH", yes[] = "YES", no[] = "NO";
  static char collapsed[] = "COLLAPSED", expanded[] = "EXPANDED", minusOne[] = "-1";
  // Results stay valid until the same property is read again; separate buffers let a depth and a
  // colour be held together. The sizes fit the longest text: "255 255 255" takes 12 bytes with its
  // terminator.
  static char depth[16], parent[24], color[16];
  if (startsWith(attribute, "NAME")) {
    TreeNode* n = nodeOf(d, attribute + 4);
    if (!n) return nullptr;
    // Points into the node's own string, so it is valid until the name changes or the node is
    // deleted.
    return n->hasName ? n->name.data() : empty;
  }
  if (startsWith(attribute, "KIND")) {
    TreeNode* n = nodeOf(d, attribute + 4);
    return n ? (n->kind == TREE_LEAF ? leaf : branch) : nullptr;
  }
  if (startsWith(attribute, "STATE")) {
    TreeNode* n = nodeOf(d, attribute + 5);
    return n ? (n->collapsed == 1 ? collapsed : expanded) : nullptr;
  }
  if (startsWith(attribute, "PARENT")) {
    long p = zopTreeFindNode(d, attribute + 6) < 0 ? -1 : zopTreeParentNode(d, attribute + 6);
    if (p < 0) return nullptr;
    std::snprintf(parent, sizeof parent, "%ld", p);
    return parent;
  }
  if (startsWith(attribute, "DEPTH")) {
    TreeNode* n = nodeOf(d, attribute + 5);
    // An unknown node reads as "-1" here, where the other properties return NULL.
    if (!n) return minusOne;
    std::snprintf(depth, sizeof depth, "%d", n->depth);
    return depth;
  }
  if (startsWith(attribute, "MARKED")) {
    TreeNode* n = nodeOf(d, attribute + 6);
    return n ? (n->marked ? yes : no) : nullptr;
  }
  if (startsWith(attribute, "COLOR")) {
    TreeNode* n = nodeOf(d, attribute + 5);
    if (!n) return nullptr;
    unsigned char r, g, b;
    vekDecodeColor(n->color, &r, &g, &b);
    std::snprintf(color, sizeof color, "%d %d %d", r, g, b);
    return color;
  }
  return nullptr;
}
