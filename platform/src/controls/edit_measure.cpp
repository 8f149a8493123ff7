// The EDIT's kept measurements: boundary positions grown on demand from the last position that
// still holds, character widths measured once each. The layer's text has no kerning, so the
// width of a text is the sum of its characters' widths and the position of a boundary depends
// only on the bytes before it.
#include "edit_measure.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "kernel/codepage.h"

namespace controls {
namespace {

bool g_full_measure = false;

// Whether byte i of a UTF-8 text continues a character begun before it.
bool inside_char(const std::string& s, size_t i) {
  return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

}  // namespace

void edit_set_full_measure(bool on) { g_full_measure = on; }
bool edit_full_measure() { return g_full_measure; }

int tab_stop(const std::vector<int>& tabs, int avg, int x) {
  if (tabs.size() > 1) {
    for (int stop : tabs) {
      const int px = stop * avg / 4;
      if (px > x) return px;
    }
  }
  const int interval = std::max(1, (tabs.size() == 1 ? tabs[0] : 32) * avg / 4);
  return (x / interval + 1) * interval;
}

void EditMeasure::reset() {
  xs_.clear();
  revision_ = 0;
  utf8_ = -1;
  have_widths_ = false;
  wide_.clear();
  have_metrics_ = false;
}

const TEXTMETRICA& EditMeasure::metrics(HDC hdc) {
  if (!have_metrics_) {
    tm_ = TEXTMETRICA{};
    have_metrics_ = hdc && GetTextMetricsA(hdc, &tm_);
    if (!have_metrics_) tm_ = TEXTMETRICA{};
  }
  return tm_;
}

int EditMeasure::char_width(HDC hdc, std::string_view ch) {
  if (!have_widths_) {
    std::fill(std::begin(narrow_), std::end(narrow_), -1);
    have_widths_ = true;
  }
  SIZE sz{0, 0};
  if (ch.size() == 1) {
    int& w = narrow_[static_cast<unsigned char>(ch[0])];
    if (w < 0) {
      const codepage::ShownAs as(false);
      GetTextExtentPoint32A(hdc, ch.data(), 1, &sz);
      w = static_cast<int>(sz.cx);
    }
    return w;
  }
  uint32_t key = 0;
  std::memcpy(&key, ch.data(), std::min(ch.size(), sizeof key));
  auto [it, fresh] = wide_.try_emplace(key, 0);
  if (fresh) {
    const codepage::ShownAs as(true);
    GetTextExtentPoint32A(hdc, ch.data(), static_cast<int>(ch.size()), &sz);
    it->second = static_cast<int>(sz.cx);
  }
  return it->second;
}

// Drops what a change of the text made stale: after one change only the positions behind its
// first changed byte, after anything else all of them.
void EditMeasure::follow(const EditText& t, bool utf8) {
  const int mode = utf8 ? 1 : 0;
  if (revision_ == t.revision() && utf8_ == mode) return;
  if (utf8_ == mode && revision_ == t.revision_before()) {
    const auto keep = static_cast<size_t>(std::max(0, t.changed_at())) + 1;
    if (xs_.size() > keep) xs_.resize(keep);
    // Measuring goes on from the start of a character: a change may begin inside one.
    while (utf8 && xs_.size() > 1 && inside_char(t.text(), xs_.size() - 1)) xs_.pop_back();
  } else {
    xs_.clear();
  }
  revision_ = t.revision();
  utf8_ = mode;
}

int EditMeasure::x_at(HDC hdc, const EditText& t, const EditLook& look, int pos) {
  const bool utf8 = t.utf8();
  follow(t, utf8);
  const std::string& s = t.text();
  pos = std::clamp(pos, 0, t.length());
  if (utf8 && inside_char(s, static_cast<size_t>(pos))) return -1;
  if (!hdc) return xs_.size() > static_cast<size_t>(pos) ? xs_[static_cast<size_t>(pos)] : -1;
  if (xs_.empty()) xs_.push_back(0);
  const bool multi = t.multiline();
  while (xs_.size() <= static_cast<size_t>(pos)) {
    const size_t k = xs_.size() - 1;
    const int x = xs_[k];
    const char c = s[k];
    const auto b = static_cast<unsigned char>(c);
    // The common case first: a one-byte character measured before.
    const bool plain = !look.password && (!utf8 || b < 0x80) && !(multi && (c == '\t' || c == '\n'));
    if (plain && have_widths_ && narrow_[b] >= 0) {
      xs_.push_back(x + narrow_[b]);
      continue;
    }
    if (multi && c == '\n' && k > 0 && s[k - 1] == '\r') {
      xs_.push_back(0);  // a line starts after CR LF
      continue;
    }
    size_t n = utf8 ? codepage::utf8_sequence(s, k) : 1;
    if (n == 0) n = 1;
    int next = 0;
    if (look.password)
      next = x + char_width(hdc, std::string_view(&look.password, 1));
    else if (multi && c == '\t')
      next = tab_stop(*look.tabs, metrics(hdc).tmAveCharWidth > 0 ? metrics(hdc).tmAveCharWidth : 4,
                      x);
    else
      next = x + char_width(hdc, std::string_view(s).substr(k, n));
    for (size_t j = 1; j < n; ++j) xs_.push_back(x);
    xs_.push_back(next);
  }
  return xs_[static_cast<size_t>(pos)];
}

int EditMeasure::first_above(HDC hdc, const EditText& t, const EditLook& look, int from, int to,
                             int x) {
  from = std::clamp(from, 0, t.length());
  to = std::clamp(to, from, t.length());
  if (x_at(hdc, t, look, to) < 0 || xs_.size() <= static_cast<size_t>(to)) return to;
  const auto first = xs_.begin() + from;
  const auto last = xs_.begin() + to + 1;
  return std::min(to, static_cast<int>(std::upper_bound(first, last, x) - xs_.begin()));
}

}  // namespace controls
