// The tabs control's visible range: the extent of each tab, then which tabs the strip shows
// from the first one on, with the buttons and a partly shown tab at a cut end.
#include <algorithm>
#include <vector>

#include "zoptabsint.h"

namespace zoptabs {

void computeExtents(TabsData* d) {
  int n = count(d);
  d->extents.assign(n, 0);
  d->total = 0;
  for (int i = 0; i < n; ++i) {
    int b = 2;
    if (i == d->current - 1 || i == d->current + 1) b = 1;
    else if (i == d->current) b = (i == 0 || i == n - 1) ? 2 : 3;
    d->extents[i] = horizontal(d) ? d->tabs[i].text + 2 * kMargin + b : d->charHeight + 2 * kVMargin + b;
    d->total += d->extents[i];
  }
}

namespace {

// One fill of the strip from `first` with `space` left (`fullSpace` when it starts again);
// returns the last tab reached.
int fill(TabsData* d, long long& space, long long fullSpace) {
  const int n = count(d);
  const std::vector<int>& ext = d->extents;
  int i = d->first;
  // Every restart moves `first`; the bound only keeps a surprise from hanging a repaint.
  for (int guard = 0; guard < 4 * n + 8; ++guard) {
    while (d->first < d->current && ext[d->first] > space) ++d->first;
    i = d->first;
    bool ranPast = true;
    while (i < n) {
      if (ext[i] <= space) {
        space -= ext[i];
        d->squeezed = false;
        ++i;
        continue;
      }
      if (i > d->current) {
        --i;
        ranPast = false;
        break;
      }
      // Give tabs back from the front until tab i fits.
      while (i > d->first && ext[i] > space) {
        space += ext[d->first];
        if (d->first == 0) {
          space -= kPartial;
          d->partialBefore = true;
        }
        ++d->first;
      }
      if (ext[i] <= space) {
        space -= ext[i];
        d->squeezed = false;
        ++i;
        continue;
      }
      d->squeezed = true;
      ranPast = false;
      break;
    }
    if (ranPast) i = n - 1;
    if (i < d->current) continue;
    if (d->first > 0 && !d->squeezed && ext[d->first - 1] < space - kPartial) {
      --d->first;
      space = fullSpace;
      continue;
    }
    break;
  }
  return i;
}

}  // namespace

void computeRange(TabsData* d) {
  const int n = count(d);
  d->buttons = d->partialBefore = d->partialAfter = d->squeezed = false;
  d->remaining = d->beforeExtent = d->afterExtent = 0;
  if (n == 0) {
    d->extents.clear();
    d->total = 0;
    d->first = 0;
    d->last = -1;
    return;
  }
  d->current = std::clamp(d->current, 0, n - 1);
  d->first = std::clamp(d->first, 0, n - 1);
  computeExtents(d);
  if (d->current < d->first) d->first = d->current;
  const long long stripLength = length(d);
  if (d->total <= stripLength) {
    d->first = 0;
    d->last = n - 1;
    return;
  }
  d->buttons = true;
  long long space = stripLength - (horizontal(d) ? kButtons : kButton) - kGap;
  const long long fullSpace = space;
  int i = fill(d, space, fullSpace);
  if (d->first == 0) {
    d->partialBefore = false;
  } else {
    d->partialBefore = true;
    space = fullSpace - kPartial;
    i = fill(d, space, fullSpace);
  }
  long long remaining = space + (d->partialBefore ? kPartial : 0);
  const std::vector<int>& ext = d->extents;
  if (d->squeezed && d->first == i) {
    d->last = d->first;
    d->partialBefore = d->partialAfter = false;
  } else {
    d->last = i;
    d->squeezed = false;
    if (d->last < n - 1) {
      d->partialAfter = true;
      if (space < kPartial) {
        if (d->first == d->last) {
          d->squeezed = true;
          d->partialBefore = d->partialAfter = false;
          remaining += ext[d->first];
        } else if (d->current == d->last) {
          remaining += ext[d->first];
          ++d->first;
          d->partialBefore = true;
        } else {
          remaining += ext[d->last];
          --d->last;
        }
      }
    } else {
      d->partialAfter = false;
    }
  }
  remaining = std::clamp<long long>(remaining, -kExtentLimit, kExtentLimit);
  d->remaining = static_cast<int>(remaining);
  if (d->partialBefore && d->partialAfter) {
    d->beforeExtent = static_cast<int>((remaining + 1) / 2);
    d->afterExtent = static_cast<int>(remaining / 2);
  } else if (d->partialBefore) {
    d->beforeExtent = d->remaining;
  } else if (d->partialAfter) {
    d->afterExtent = d->remaining;
  }
  if (d->first == 0) d->partialBefore = false;
}

}  // namespace zoptabs
