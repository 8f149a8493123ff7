// Maps a tree on the test surface and replays the input as operations: node edits, states,
// marks, navigation keywords, scroll attributes, repaints, keys, clicks and drags, and free
// attribute texts. After every operation the current node and the anchor name nodes of the list.
#include <win32/testing.h>
#include <win32/user.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "win/zopwin.h"
#include "zop.h"
#include "zopcanvascb.h"
#include "zopcontrols.h"
#include "zophandle.h"
#include "zoptree.h"
#include "zoptreeint.h"

namespace {

// Turns each input into a session on one mapped tree. Byte 0 chooses the selection callback, then
// each step takes three bytes: an operation, a value that gives the node id and often a table
// index, and a value for the remaining choice. The operation runs, pending messages are pumped,
// and check aborts if the node list has become inconsistent. The callbacks may delete nodes or
// destroy the whole dialog in the middle of an operation, so liveness is tested before the tree is
// touched again.
const char* const kDelete[] = {"SELECTED", "CHILDREN", "MARKED", "x", ""};
// The main loop indexes this table with the literal b % 16, so a change in the number of entries
// must be made there too. kDelete, kNumbers, kScroll, kImages and kKeys are tied to literals in
// the same way; kNames uses std::size.
const char* const kValues[] = {"ROOT", "LAST", "NEXT", "PREVIOUS", "PGUP", "PGDN", "BLOCK",
                               "CLEARALL", "MARKALL", "INVERTALL", "INVERT", "INVERT2", "3", "-1",
                               "99999999999", ""};
const char* const kNumbers[] = {"0", "1", "2", "-1", "2000000000", "-2000000000", "7", "1e9",
                                "nan", "0.5", "-0.5", "inf", "30", "x"};
const char* const kScroll[] = {"POSX", "POSY", "DX", "DY"};
const char* const kNames[] = {"NAME", "COLOR", "IMAGE", "IMAGEEXPANDED", "STATE", "MARKED",
                              "DEPTH", "ADDLEAF", "ADDBRANCH", "DELNODE", "IMAGELEAF", "CTRL",
                              "SHIFT", "SHOWRENAME", "SHOWDRAGDROP", "ADDEXPANDED", "STARTING",
                              "VALUE", "CARET", "SELECTION", "FONT"};
const char* const kImages[] = {"IMGLEAF", "IMGPAPER", "treeDragCursor", "nothing", "tiny"};
const int kKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_PRIOR, VK_NEXT,
                     VK_RETURN, VK_F2, VK_SPACE, VK_ESCAPE, 'A'};

int onBranch(Zhandle*, int) { return ZOP_DEFAULT; }
int onRename(Zhandle*, int, const char*) { return ZOP_DEFAULT; }
int onDrop(Zhandle*, int, int, int, int) { return ZOP_DEFAULT; }
// A selection callback that edits the tree while it is asked.
int meddle(Zhandle* tree, int id, int status) {
  // Status 1 with an id such as 1, 5 or 9 deletes the very node being reported. Node 5 is then
  // also answered with ZOP_IGNORE, since 5 % 5 is 0.
  if (status == 1 && (id & 3) == 1) {
    char name[32];
    std::snprintf(name, sizeof name, "DELNODE%d", id);
    ZopSetAttribute(tree, name, "SELECTED");
  }
  return id % 5 == 0 ? ZOP_IGNORE : ZOP_DEFAULT;
}

// A selection callback that destroys the tree's dialog when node 7 is marked.
int destroyer(Zhandle* tree, int id, int status) {
  if (status == 1 && id == 7) ZopDestroy(ZopGetDialog(tree));
  return ZOP_DEFAULT;
}

// The result no longer carries the function's signature, so it has to be cast back to the exact
// type before it is called.
template <typename F>
Zcallback asCallback(F f) {
  return reinterpret_cast<Zcallback>(reinterpret_cast<void (*)()>(f));
}

void check(Zhandle* tree) {
  TreeData* d = zopTreeOf(tree);
  if (!d) std::abort();
  // With three nodes, a current or anchor of 3 already aborts. Testing for an empty list here also
  // makes the access to nodes[0] below valid.
  if (d->nodes.empty() || d->current >= d->nodes.size() || d->anchor >= d->nodes.size())
    std::abort();
  if (d->nodes[0]->kind != TREE_BRANCH) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  plat_test_reset();
  plat_test_set_failure_handler([](const std::string&) { std::abort(); });
  if (ZopOpen() != 0) return 0;
  ZopControlsOpen();
  ZopSetFunction("fzbranch", asCallback(onBranch));
  ZopSetFunction("fzrename", asCallback(onRename));
  ZopSetFunction("fzdrop", asCallback(onDrop));
  ZopSetFunction("meddle", asCallback(meddle));
  ZopSetFunction("destroyer", asCallback(destroyer));
  unsigned char tiny[4] = {0, 1, 2, 3};
  if (Zhandle* image = ZopImage(2, 2, tiny, sizeof tiny)) {
    ZopSetAttribute(image, "WIDTH", "16");
    ZopSetAttribute(image, "HEIGHT", "16");
    ZopSetHandle("tiny", image);
  }
  Zhandle* tree = ZopTree();
  if (tree) {
    ZopSetAttributes(tree, "RASTERSIZE=120x90, SHOWDRAGDROP=YES, CTRL=YES, SHIFT=YES, "
                           "DRAGDROP_CB=fzdrop, RENAME_CB=fzrename, BRANCHOPEN_CB=fzbranch");
    // The two low bits of byte 0 decide: 0 sets no selection callback, 2 sets destroyer, and 1 or
    // 3 sets meddle.
    if (size > 0 && (data[0] & 3)) ZopSetAttribute(tree, "SELECTION_CB", data[0] & 1 ? "meddle" : "destroyer");
    Zhandle* dialog = ZopDialog(tree);
    ZopMap(dialog);
    ZopShowXY(dialog, 10, 10);
    plat_test_pump();
    // Taken once, after mapping, and kept for the whole run. A step can destroy the window, which
    // is why the key and mouse cases ask IsWindow first.
    HWND w = static_cast<HWND>(zopGetNativeHandle(tree));
    char name[64];
    size_t i = 1;
    // Yields 0 once the input is used up, so a last step with only one or two bytes left still
    // runs.
    auto next = [&]() -> unsigned { return i < size ? data[i++] : 0; };
    for (int steps = 0; i < size && steps < 400; ++steps) {
      unsigned op = next(), a = next(), b = next();
      // Ids run from -2 to 21, so invalid ones are tried as well: a = 0 gives -2, a = 2 gives the
      // root 0, and a = 25 gives -1.
      int id = static_cast<int>(a % 24) - 2;
      switch (op % 14) {
        case 0: ZopTreeSetAttribute(tree, "ADDLEAF", id, "leaf"); break;
        case 1: ZopTreeSetAttribute(tree, "ADDBRANCH", id, b & 1 ? "" : "branch"); break;
        case 2: ZopTreeSetAttribute(tree, "DELNODE", id, kDelete[b % 5]); break;
        case 3: ZopTreeSetAttribute(tree, "DEPTH", id, kNumbers[b % 14]); break;
        case 4: ZopTreeSetAttribute(tree, "STATE", id, b & 1 ? "COLLAPSED" : "EXPANDED"); break;
        case 5: ZopSetAttribute(tree, "VALUE", kValues[b % 16]); break;
        case 6: ZopTreeSetAttribute(tree, "MARKED", id, b & 1 ? "YES" : "NO"); break;
        case 7:
          std::snprintf(name, sizeof name, "%d", id);
          ZopSetAttribute(tree, "STARTING", name);
          break;
        case 8: ZopSetAttribute(tree, "REDRAW", "YES"); break;
        case 9:
          ZopSetAttribute(tree, kScroll[a % 4], kNumbers[b % 14]);
          if (Zcallback scroll = ZopGetFunction("zop_tree_scroll"))
            reinterpret_cast<ZopScrollCb>(reinterpret_cast<void (*)()>(scroll))(tree, ZOP_SBPOSV, 0, 0);
          break;
        case 10:
          if (w && IsWindow(w)) {
            SetFocus(w);
            // An odd b holds a modifier around the key: 1 holds Control, 3 holds Shift. The
            // matching release below keeps it from staying down in later steps.
            if (b & 1) plat_test_key_down(b & 2 ? VK_SHIFT : VK_CONTROL);
            plat_test_key(kKeys[a % 13]);
            if (b & 1) plat_test_key_up(b & 2 ? VK_SHIFT : VK_CONTROL);
          }
          break;
        case 11:
          if (w && IsWindow(w)) {
            POINT at = plat_test_client_to_screen(w, static_cast<int>(a % 130), static_cast<int>(b % 100));
            // For op = 39, 39 % 14 is 11 and 39 / 14 % 4 is 2, a press with button argument 0; op
            // = 95 presses with 1. Press and release are separate steps, so other operations can
            // fall inside a drag.
            switch (op / 14 % 4) {
              case 0: plat_test_click(at.x, at.y); break;
              case 1: plat_test_double_click(at.x, at.y); break;
              case 2: plat_test_mouse_down(op & 64 ? 1 : 0, at.x, at.y); break;
              default:
                plat_test_mouse_move(at.x, at.y);
                plat_test_mouse_up(op & 64 ? 1 : 0, at.x, at.y);
                break;
            }
          }
          break;
        case 12: ZopTreeSetAttribute(tree, b & 1 ? "IMAGE" : "IMAGEEXPANDED", id, kImages[a % 5]); break;
        default: {
          // A free text for a named attribute, up to the next zero byte (no callback names: the
          // harness's functions have the types of their own callbacks only).
          std::string value;
          while (i < size && data[i] != 0 && value.size() < 64) value += static_cast<char>(data[i++]);
          // Steps over the terminating zero. This may leave i one past size, which the i < size
          // tests tolerate.
          ++i;
          ZopStoreAttribute(tree, kNames[a % std::size(kNames)], value.c_str());
          break;
        }
      }
      plat_test_pump();
      // The destroyer callback may have taken the tree away during this step, and check must not
      // look into a dead handle.
      if (!zopHandleIsAlive(tree)) break;
      check(tree);
      ZopGetAttribute(tree, "VALUE");
      ZopTreeGetAttribute(tree, "PARENT", id);
      ZopTreeGetAttribute(tree, "COLOR", id);
    }
    // The dialog goes down together with the tree in destroyer, so a live tree is the sign that
    // the dialog is still there to destroy.
    if (zopHandleIsAlive(tree)) {
      ZopSetAttribute(tree, "REDRAW", "YES");
      ZopDestroy(dialog);
    }
  }
  ZopControlsClose();
  ZopClose();
  plat_test_reset();
  return 0;
}
