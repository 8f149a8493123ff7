// The model of one window scroll bar: range, page, position and tracking position, with the
// clamping rules SetScrollInfo/SetScrollPos apply.
#pragma once

namespace controls {

struct ScrollModel {
  int min = 0;
  int max = 100;
  int page = 0;
  int pos = 0;
  int track_pos = 0;
  bool tracking = false;
  bool disabled = false;  // greyed: SIF_DISABLENOSCROLL on a bar that cannot scroll

  // Largest position the thumb can take: max - max(page - 1, 0).
  int max_pos() const {
    const int p = page > 0 ? page - 1 : 0;
    const int m = max - p;
    return m < min ? min : m;
  }
  int clamp(int p) const {
    if (p < min) return min;
    const int hi = max_pos();
    return p > hi ? hi : p;
  }
  // Whether the bar has anywhere to move the thumb.
  bool can_scroll() const { return max > min && (page == 0 || page <= max - min); }

  void set_range(int lo, int hi) {
    min = lo;
    max = hi < lo ? lo : hi;
    fix();
  }
  void set_page(int p) {
    page = p;
    fix();
  }
  void set_pos(int p) { pos = clamp(p); }
  // Keeps page within [0, range + 1] and pos within the allowed range.
  void fix() {
    const long span = static_cast<long>(max) - min + 1;
    if (page < 0) page = 0;
    if (page > span) page = static_cast<int>(span);
    pos = clamp(pos);
  }
};

}  // namespace controls
