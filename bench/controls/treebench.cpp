// The tree with 10 000 nodes on the test surface: building it through the attributes, setting
// every node's name, repainting, walking it with "NEXT", and deleting all children of the root.
// Prints the milliseconds of each phase; the row given runs its phase (and what it needs).
//   tree_bench [build|names|repaint|next|delete|all] [NODES]
#include <win32/testing.h>
#include <win32/user.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/zopwin.h"
#include "zop.h"
#include "zopcontrols.h"
#include "zoptree.h"

namespace {

double since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// Ten branches under the root, each with its share of the leaves; ids as the attributes see them.
void build(Zhandle* tree, int nodes) {
  int perBranch = (nodes - 10) / 10;
  for (int b = 9; b >= 0; --b) {
    ZopSetAttribute(tree, "ADDBRANCH0", "branch");
    for (int l = 0; l < perBranch; ++l) ZopSetAttribute(tree, "ADDLEAF1", "leaf");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* row = argc > 1 ? argv[1] : "all";
  int nodes = argc > 2 ? std::atoi(argv[2]) : 10000;
  if (nodes < 20) nodes = 20;
  bool all = std::strcmp(row, "all") == 0;
  plat_test_reset();
  if (ZopOpen() != 0) return 1;
  ZopControlsOpen();
  Zhandle* tree = ZopTree();
  ZopSetAttributes(tree, "RASTERSIZE=400x300");
  Zhandle* dialog = ZopDialog(tree);
  ZopMap(dialog);
  ZopShowXY(dialog, 10, 10);
  plat_test_pump();

  auto t = std::chrono::steady_clock::now();
  build(tree, nodes);
  std::printf("build %d nodes: %.1f ms\n", nodes, since(t));
  int count = 0;
  while (ZopTreeGetAttribute(tree, "KIND", count)) ++count;
  if (all || std::strcmp(row, "names") == 0) {
    t = std::chrono::steady_clock::now();
    char name[32];
    for (int id = 1; id < count; ++id) {
      std::snprintf(name, sizeof name, "node %d", id);
      ZopTreeSetAttribute(tree, "NAME", id, name);
    }
    std::printf("names of %d nodes: %.1f ms\n", count - 1, since(t));
  }
  if (all || std::strcmp(row, "repaint") == 0) {
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) ZopSetAttribute(tree, "REDRAW", "YES");
    std::printf("repaint x 100: %.1f ms\n", since(t));
  }
  if (all || std::strcmp(row, "next") == 0) {
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) ZopSetAttribute(tree, "VALUE", "NEXT");
    std::printf("next x 1000: %.1f ms (at %s)\n", since(t), ZopGetAttribute(tree, "VALUE"));
  }
  if (all || std::strcmp(row, "delete") == 0) {
    t = std::chrono::steady_clock::now();
    ZopSetAttribute(tree, "DELNODE0", "CHILDREN");
    std::printf("delete children: %.1f ms (left %s)\n", since(t),
                ZopTreeGetAttribute(tree, "KIND", 1) ? "some" : "the root");
  }
  ZopDestroy(dialog);
  ZopClose();
  return 0;
}
