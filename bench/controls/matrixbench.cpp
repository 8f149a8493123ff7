// Times the matrix on the headless surface: storing 100 000 cells, a full repaint of a 40 x 12
// view, a one-line scroll and a line inserted in the middle of a 10 000 x 20 matrix. Each figure
// is the median of several runs, in milliseconds per operation.
#include <win32/testing.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "win/zopwin.h"
#include "zopattrib.h"
#include "zopcanvascb.h"
#include "zopcontrols.h"
#include "zopmatrix.h"
#include "zopmatrixint.h"

namespace {

// Sorts its own copy. An even count gives the upper of the two middle values, so 4 runs give the
// third smallest. The vector must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Milliseconds per operation: `ops` operations per run, median of `runs`.
double time(int runs, int ops, const std::function<void()>& setup,
            const std::function<void()>& op) {
  std::vector<double> each;
  for (int r = 0; r < runs; ++r) {
    // Runs once per run, not per operation, and outside the clock. A nullptr passed as setup makes
    // an empty function, which tests false here.
    if (setup) setup();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < ops; ++i) op();
    auto t1 = std::chrono::steady_clock::now();
    each.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / ops);
  }
  return median(each);
}

// The dialog on show, at most one at a time: showMatrix destroys the last one before it builds the
// next, and main destroys the final one before closing the toolkit.
Zhandle* dialog = nullptr;

Zhandle* showMatrix(const char* attributes) {
  if (dialog) ZopDestroy(dialog);
  Zhandle* m = ZopMatrix(nullptr);
  ZopSetAttributes(m, attributes);
  dialog = ZopDialog(m);
  ZopMap(dialog);
  ZopShowXY(dialog, 0, 0);
  // Handles the messages left by showing the dialog now, so that they do not fall into the first
  // timed operation.
  plat_test_pump();
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  // At least one run, because median reads an element of the list.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  plat_test_reset();
  plat_test_set_failure_handler(
      [](const std::string& d) { std::fprintf(stderr, "%s\n", d.c_str()); });
  if (ZopOpen() != 0) return 1;
  ZopControlsOpen();

  Zhandle* m = nullptr;
  char name[32], value[32];
  double set = time(
      runs, 100000, [&] { m = showMatrix("NUMLIN=10000, NUMCOL=10, RASTERSIZE=640x480"); },
      [&, i = 0]() mutable {
        int l = i / 10 + 1, c = i % 10 + 1;
        std::snprintf(name, sizeof name, "%d:%d", l, c);
        std::snprintf(value, sizeof value, "v%d", i);
        ZopSetAttribute(m, name, value);
        i = (i + 1) % 100000;
      });

  m = showMatrix("NUMLIN=40, NUMCOL=12, WIDTHDEF=20, RASTERSIZE=1100x800");
  for (int l = 1; l <= 40; ++l)
    for (int c = 1; c <= 12; ++c) ZopMatSetfAttribute(m, "", l, c, "%d.%d", l, c);
  MATRIX_DATA* d = zopMatrixGetData(m);
  // Shows how much of the matrix the view really covers. The indexes count from 0, hence the + 1,
  // and stderr keeps the line out of the results.
  std::fprintf(stderr, "repaint view: lines %d..%d, columns %d..%d\n", d->lines.first + 1,
               d->lines.last + 1, d->columns.first + 1, d->columns.last + 1);
  double repaint = time(runs, 50, nullptr, [&] { zopMatrixRepaint(m, 0, 0); });

  m = showMatrix("NUMLIN=10000, NUMCOL=20, RASTERSIZE=800x600");
  for (int l = 1; l <= 10000; ++l)
    for (int c = 1; c <= 20; ++c) ZopMatSetfAttribute(m, "", l, c, "%d", l * c);
  // Each run goes back to the first line untimed, so its 200 steps stay far from the end of the 10
  // 000 lines.
  double scroll = time(
      runs, 200, [&] { ZopSetAttribute(m, "ORIGIN", "1:1"); },
      [&] { zopMatrixScrollCb(m, ZOP_SBDN, 0, 0); });
  // Nothing undoes the insertions between runs, so the matrix grows by 20 lines a run: five runs
  // end with 10 100 lines.
  double insert = time(runs, 20, nullptr, [&] {
    ZopSetAttribute(m, "ADDLIN", "5000");
    plat_test_pump();  // the repaint of the matrix shown again
  });

  std::printf("matrix: set 100 000 cells     %8.4f ms per cell (%.1f ms in all)\n", set,
              set * 100000);
  std::printf("matrix: repaint 40 x 12 view   %8.3f ms\n", repaint);
  std::printf("matrix: scroll one line        %8.3f ms (10 000 x 20)\n", scroll);
  std::printf("matrix: insert a middle line   %8.3f ms (10 000 x 20)\n", insert);
  ZopDestroy(dialog);
  ZopClose();
  return 0;
}
