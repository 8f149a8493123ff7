// What an EDIT has measured of its text, kept between messages: the x of every character
// boundary within its line, the width of each character met, and the font's metrics. A change
// of the text drops only the positions after its first changed byte, so a key typed into a
// long line measures what it changed, not the line again.
#pragma once

#include <win32/gdi.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "edit_text.h"

namespace controls {

// How the text is shown, as far as widths go.
struct EditLook {
  char password = 0;              // every character shown as this byte, when not 0
  const std::vector<int>* tabs;   // tab stops in dialog units; empty: every 32
};

// The x of the tab stop after x: stops are in dialog units, a quarter of `avg` each.
int tab_stop(const std::vector<int>& tabs, int avg, int x);

class EditMeasure {
 public:
  // Forgets everything: the font, the password character or the tab stops changed.
  void reset();

  // X of byte offset `pos` of the text from the start of its line (tabs expanded in multi-line
  // edits), measured with the font selected into `hdc`; -1 when `pos` is inside a character
  // (the caller measures such a prefix itself).
  int x_at(HDC hdc, const EditText& t, const EditLook& look, int pos);

  // The first byte offset in [from, to] whose x_at is above `x` (`to` when none is): offsets
  // between `from` and `to` must lie on one line.
  int first_above(HDC hdc, const EditText& t, const EditLook& look, int from, int to, int x);

  const TEXTMETRICA& metrics(HDC hdc);

 private:
  int char_width(HDC hdc, std::string_view ch);
  void follow(const EditText& t, bool utf8);

  // xs_[i]: x of offset i; inside a character of several bytes the x of its start.
  std::vector<int> xs_;
  uint64_t revision_ = 0;
  int utf8_ = -1;
  int narrow_[256];  // width of each one-byte character, -1 until measured
  std::unordered_map<uint32_t, int> wide_;  // widths of UTF-8 sequences, by their bytes
  bool have_widths_ = false;
  bool have_metrics_ = false;
  TEXTMETRICA tm_{};
};

// While on, edits measure every prefix from scratch and paint every line whole: the reference
// the kept measurements and the visible-part painting are tested against.
void edit_set_full_measure(bool on);
bool edit_full_measure();

}  // namespace controls
