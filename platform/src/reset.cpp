// Ordered reset hooks (see reset.h).
#include "reset.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace plat {
namespace {
// A local static is built on first use, so registering during static initialisation finds the list
// ready.
std::vector<std::pair<int, void (*)()>>& hooks() {
  static std::vector<std::pair<int, void (*)()>> h;
  return h;
}
}  // namespace

// Stable sorting keeps hooks of equal order in registration sequence; a repeated `fn` keeps its
// first order, even when another is passed.
void register_reset(int order, void (*fn)()) {
  auto& h = hooks();
  for (auto& e : h)
    if (e.second == fn) return;
  h.emplace_back(order, fn);
  std::stable_sort(h.begin(), h.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void run_resets() {
  // The copy keeps this loop valid if a hook registers another.
  auto copy = hooks();
  for (auto& e : copy) e.second();
}

}  // namespace plat
