// Edge-table polygon fill: scan lines from the top down, edges stepped in single precision,
// crossings paired even-odd into spans.
#include <algorithm>
#include <new>
#include <vector>

#include "veksim.h"

namespace {

struct Edge {
  int ytop, ybottom;
  float x, slope;  // x at the current row; x change per row going down
};

// Process-wide buffers, grown only.
std::vector<int> gCrossings;
std::vector<Edge> gEdges;

// Rows stepped above the canvas before stepping becomes a jump (coordinates beyond any canvas).
constexpr long long kStepBound = 1LL << 22;

int crossing(double v) { return vekNearest(v); }

}  // namespace

void vekSimFillPolygon(int n, const int* xs, const int* ys) {
  vekPrivateCanvas* c = vekSimCanvas;
  vekSimulation* s = vekSimCurrent;
  if (!c || !s || n < 2) return;
  try {
    if (gEdges.size() < static_cast<size_t>(n) + 1) {
      gEdges.resize(static_cast<size_t>(n) + 1);
      gCrossings.resize(static_cast<size_t>(n) + 1);
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  s->filling = 1;
  int height = c->height;
  int count = 0;
  long long ymax = ys[0], ymin = ys[0];
  for (int i = 0; i < n; i++) {
    int j = (i + 1) % n;
    if (ys[i] == ys[j]) continue;
    Edge& e = gEdges[count++];
    int top = ys[i] > ys[j] ? i : j;
    e.ytop = ys[top];
    e.ybottom = ys[i] > ys[j] ? ys[j] : ys[i];
    e.slope = static_cast<float>(static_cast<long long>(xs[j]) - xs[i]) /
              static_cast<float>(static_cast<long long>(ys[j]) - ys[i]);
    e.x = static_cast<float>(xs[top]);
    ymax = std::max<long long>(ymax, e.ytop);
    ymin = std::min<long long>(ymin, e.ybottom);
  }
  if (ymin < 0) ymin = 0;
  long long y = ymax;
  if (ymax > height + kStepBound) {
    // So far above the canvas that stepping row by row would take unbounded time: jump every
    // edge to the first row above the canvas in double precision.
    y = height + 1;
    long long next = y + 1;
    for (int i = 0; i < count; i++) {
      Edge& e = gEdges[i];
      if (e.ytop > next && e.ybottom <= y) {
        double rows = static_cast<double>(e.ytop - next);
        e.x = static_cast<float>(static_cast<double>(e.x) - rows * static_cast<double>(e.slope));
        e.ytop = static_cast<int>(next);
      }
    }
  }
  for (; y >= ymin; y--) {
    int nc = 0;
    for (int i = 0; i < count;) {
      Edge& e = gEdges[i];
      if (e.ybottom > y) {
        e = gEdges[--count];
        continue;
      }
      if (y < e.ytop) {
        e.x -= e.slope;
        gCrossings[nc++] = crossing(e.x);
      } else if (e.ytop == y && y == ymax) {
        gCrossings[nc++] = vekTrunc(e.x);
      }
      i++;
    }
    if (y > height) continue;
    std::sort(gCrossings.begin(), gCrossings.begin() + nc);
    for (int k = 0; k + 1 < nc; k += 2)
      if (gCrossings[k + 1] > gCrossings[k])
        vekSimSpan(gCrossings[k], static_cast<int>(y), gCrossings[k + 1]);
    if (count == 0) break;
  }
  s->filling = 0;
}
