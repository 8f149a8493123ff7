// The EDIT text model: buffer, selection, limit, undo and line arithmetic.
#include "edit_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kernel/codepage.h"

namespace controls {

int EditText::clamp(int pos) const {
  if (pos < 0) return 0;
  if (pos > length()) return length();
  return pos;
}

bool EditText::utf8() const {
  // The whole text is scanned at most once per change; the answer is kept until a change sets it
  // back to -1.
  if (utf8_ < 0) utf8_ = codepage::shows_utf8(text_) ? 1 : 0;
  return utf8_ == 1;
}

void EditText::touch(int pos) {
  // One counter serves every EditText, so two different texts can't share a number that
  // EditMeasure would take for the same content. It starts at 1, leaving 0 to a text never
  // changed.
  static uint64_t last = 0;
  revision_before_ = revision_;
  revision_ = ++last;
  changed_at_ = pos;
}

// Length of the common start of two texts, compared a block at a time.
static size_t common_prefix(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  constexpr size_t kBlock = 64;
  // Whole equal blocks are skipped first, then single bytes find the exact spot: with a first
  // difference at byte 70, i stops at 64 and walks on to 70.
  size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a.data() + i, b.data() + i, kBlock) == 0) i += kBlock;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

void EditText::set_text(std::string_view s) {
  // A text set again with the same start (a completed or corrected value) keeps what was
  // measured of that start.
  const size_t same = common_prefix(text_, s);
  text_.assign(s);
  // Setting "abcd" over "abxy" passes 2, so the measured positions 0 to 2 survive. The prefix has
  // to be taken before the old text is overwritten.
  touch(static_cast<int>(same));
  utf8_ = -1;
  anchor_ = caret_ = 0;
  undo_valid_ = false;
}

void EditText::set_sel(int start, int end) {
  if (start == -1) {
    anchor_ = caret_;
    return;
  }
  // Start may lie after end: (5, 2) leaves the anchor at 5 and the caret at 2, and sel_start() and
  // sel_end() put them in order.
  if (end < 0 || end > length()) end = length();
  anchor_ = clamp(start);
  caret_ = clamp(end);
}

void EditText::move_caret(int pos, bool extend) {
  caret_ = clamp(pos);
  if (!extend) anchor_ = caret_;
}

// Must run before the text and selection change. Only the length of the insertion is kept, since
// its bytes can be read back from the text.
void EditText::save_undo(int pos, int removed, int inserted) {
  undo_pos_ = pos;
  undo_removed_.assign(text_, static_cast<size_t>(pos), static_cast<size_t>(removed));
  undo_inserted_ = inserted;
  undo_anchor_ = anchor_;
  undo_caret_ = caret_;
  undo_valid_ = true;
}

bool EditText::replace_sel(std::string_view s, bool undoable) {
  const int start = sel_start();
  const int end = sel_end();
  // The selected bytes count as free: with limit 10, length 10 and 4 bytes selected, room is 4. It
  // goes negative when set_text() stored more than the limit; the selection is then still deleted,
  // but nothing goes in.
  const long room = static_cast<long>(limit_) - (length() - (end - start));
  std::string_view ins = s;
  if (room <= 0) {
    ins = {};
  } else if (static_cast<long>(ins.size()) > room) {
    ins = ins.substr(0, static_cast<size_t>(room));
    // Never leave half of a character or of a CR LF pair behind.
    if (codepage::shows_utf8(s)) {
      // Looks back from one byte past the cut to find the start of the character there. If that
      // start lies before the cut, the character would be split and is left out whole.
      const size_t cut = codepage::char_before(s, ins.size() + 1, true);
      if (cut < ins.size()) ins = ins.substr(0, cut);
    }
    if (!ins.empty() && ins.back() == '\r' && s.size() > ins.size() && s[ins.size()] == '\n')
      ins.remove_suffix(1);
  }
  // Nothing would change, so the revision and the recorded undo stay as they are.
  if (ins.empty() && start == end) return s.empty();
  if (undoable)
    save_undo(start, end - start, static_cast<int>(ins.size()));
  else
    undo_valid_ = false;  // the recorded change no longer lines up with the text
  // Valid UTF-8 stays valid when whole characters replace whole characters: no need to look
  // at the rest of the text again.
  auto boundary = [&](int p) {
    return p >= length() || (static_cast<unsigned char>(text_[static_cast<size_t>(p)]) & 0xC0) != 0x80;
  };
  // Has to be worked out before the replacement, because boundary() reads the old text.
  const int still = utf8_ == 1 && boundary(start) && boundary(end) && codepage::valid_utf8(ins) ? 1 : -1;
  text_.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), ins);
  touch(start);
  utf8_ = still;
  anchor_ = caret_ = start + static_cast<int>(ins.size());
  return ins.size() == s.size();
}

bool EditText::delete_back() {
  if (has_selection()) return replace_sel({});
  if (caret_ == 0) return false;
  // Selecting the character lets replace_sel() do the deletion and record the undo; undoing it
  // brings the character back selected.
  anchor_ = prev_pos(caret_);
  return replace_sel({});
}

bool EditText::delete_forward() {
  if (has_selection()) return replace_sel({});
  if (caret_ >= length()) return false;
  anchor_ = next_pos(caret_);
  return replace_sel({});
}

bool EditText::undo() {
  if (!undo_valid_) return false;
  const auto pos = static_cast<size_t>(undo_pos_);
  // After "X" replaced "abc", this takes "X" out and puts "abc" back, then records the reverse, so
  // the next call restores "X".
  std::string inserted = text_.substr(pos, static_cast<size_t>(undo_inserted_));
  text_.replace(pos, static_cast<size_t>(undo_inserted_), undo_removed_);
  touch(undo_pos_);
  utf8_ = -1;
  undo_inserted_ = static_cast<int>(undo_removed_.size());
  undo_removed_ = std::move(inserted);
  std::swap(anchor_, undo_anchor_);
  std::swap(caret_, undo_caret_);
  anchor_ = clamp(anchor_);
  caret_ = clamp(caret_);
  return true;
}

void EditText::set_limit(int n) { limit_ = n <= 0 ? kMaxLimit : n; }

int EditText::line_count() const {
  if (!multiline_) return 1;
  int n = 1;
  // Written as i + 1 because size() - 1 would wrap on an empty text. A final CR LF opens one more,
  // empty line.
  for (size_t i = 0; i + 1 < text_.size(); ++i)
    if (text_[i] == '\r' && text_[i + 1] == '\n') ++n;
  return n;
}

int EditText::line_index(int line) const {
  if (line < 0) return -1;
  if (!multiline_) return line == 0 ? 0 : -1;
  int cur = 0;
  if (line == 0) return 0;
  for (size_t i = 0; i + 1 < text_.size(); ++i) {
    if (text_[i] == '\r' && text_[i + 1] == '\n') {
      if (++cur == line) return static_cast<int>(i + 2);
      ++i;
    }
  }
  return -1;
}

int EditText::line_from_char(int pos) const {
  if (!multiline_) return 0;
  pos = clamp(pos);
  int line = 0;
  for (int i = 0; i + 2 <= pos; ++i) {
    if (text_[static_cast<size_t>(i)] == '\r' && text_[static_cast<size_t>(i) + 1] == '\n') {
      ++line;
      ++i;
    }
  }
  return line;
}

// The view points into text_ and holds only until the next change. A line out of range looks the
// same as an empty one.
std::string_view EditText::line(int n) const {
  const int start = line_index(n);
  if (start < 0) return {};
  std::string_view rest(text_);
  rest.remove_prefix(static_cast<size_t>(start));
  if (!multiline_) return rest;
  const size_t br = rest.find("\r\n");
  return br == std::string_view::npos ? rest : rest.substr(0, br);
}

int EditText::line_length_at(int pos) const {
  return static_cast<int>(line(line_from_char(pos)).size());
}

int EditText::prev_pos(int pos) const {
  pos = clamp(pos);
  if (pos == 0) return 0;
  if (pos >= 2 && text_[static_cast<size_t>(pos) - 1] == '\n' &&
      text_[static_cast<size_t>(pos) - 2] == '\r')
    return pos - 2;
  return static_cast<int>(codepage::char_before(text_, static_cast<size_t>(pos), utf8()));
}

int EditText::next_pos(int pos) const {
  pos = clamp(pos);
  if (pos >= length()) return length();
  if (pos + 1 < length() && text_[static_cast<size_t>(pos)] == '\r' &&
      text_[static_cast<size_t>(pos) + 1] == '\n')
    return pos + 2;
  return pos + static_cast<int>(codepage::char_size(text_, static_cast<size_t>(pos), utf8()));
}

// Punctuation belongs to words; CR and LF count as space. The cast is needed because isspace() is
// undefined for negative values.
static bool is_word_char(char c) {
  return !std::isspace(static_cast<unsigned char>(c));
}

// Spaces go first, then the word: in "one two  ", 9 moves to 7, then to 4.
int EditText::word_left(int pos) const {
  pos = clamp(pos);
  while (pos > 0 && !is_word_char(text_[static_cast<size_t>(pos) - 1])) --pos;
  while (pos > 0 && is_word_char(text_[static_cast<size_t>(pos) - 1])) --pos;
  return pos;
}

// The reverse order lands on the start of the next word: in "one two", 1 moves to 3, then to 4.
int EditText::word_right(int pos) const {
  pos = clamp(pos);
  while (pos < length() && is_word_char(text_[static_cast<size_t>(pos)])) ++pos;
  while (pos < length() && !is_word_char(text_[static_cast<size_t>(pos)])) ++pos;
  return pos;
}

// Surrounding spaces are not included; between two spaces the result is empty, with both ends at
// pos.
void EditText::word_at(int pos, int* start, int* end) const {
  pos = clamp(pos);
  int s = pos;
  int e = pos;
  while (s > 0 && is_word_char(text_[static_cast<size_t>(s) - 1])) --s;
  while (e < length() && is_word_char(text_[static_cast<size_t>(e)])) ++e;
  *start = s;
  *end = e;
}

}  // namespace controls
