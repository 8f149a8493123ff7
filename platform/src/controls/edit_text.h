// The text model of an EDIT control: the buffer (CR LF line breaks in multi-line edits), the
// selection as anchor and caret, the length limit, one level of undo, and the line arithmetic
// the EM_LINE* messages answer. No window, no drawing: the EDIT procedure owns one of these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace controls {

class EditText {
 public:
  static constexpr int kDefaultLimit = 32767;
  static constexpr int kMaxLimit = 0x7FFFFFFE;

  explicit EditText(bool multiline = false) : multiline_(multiline) {}

  const std::string& text() const { return text_; }
  // Whether the text is shown as UTF-8 (the code page is UTF-8 and the text valid UTF-8): then
  // the caret steps over whole characters and the limit never cuts one.
  bool utf8() const;
  int length() const { return static_cast<int>(text_.size()); }
  bool multiline() const { return multiline_; }

  int anchor() const { return anchor_; }
  int caret() const { return caret_; }
  int sel_start() const { return anchor_ < caret_ ? anchor_ : caret_; }
  int sel_end() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool has_selection() const { return anchor_ != caret_; }

  // WM_SETTEXT: replaces everything whatever the limit; selection 0,0; undo cleared.
  void set_text(std::string_view s);
  // EM_SETSEL: start -1 drops the selection (keeps the caret); end -1 (or past the end) is the
  // end of the text; the caret goes to `end`, the anchor to `start`.
  void set_sel(int start, int end);
  // Moves the caret; `extend` keeps the anchor (Shift), else the selection collapses.
  void move_caret(int pos, bool extend);

  // Replaces the selection with `s`, cut to what the limit leaves room for. Returns whether all
  // of `s` went in. The caret ends after the inserted text. An `undoable` change is what WM_UNDO
  // takes back next; any other change clears the undo.
  bool replace_sel(std::string_view s, bool undoable = true);
  // Deletes the selection, or the character (a CR LF pair counts as one) before/after the caret.
  bool delete_back();
  bool delete_forward();
  bool undo();
  bool can_undo() const { return undo_valid_; }
  void clear_undo() { undo_valid_ = false; }

  // Every change of the text gets a revision no text ever had before (a copy keeps its own), so
  // what was measured of one revision can tell whether it still holds: when revision() is one
  // change past the one measured, only bytes from changed_at() on are new.
  uint64_t revision() const { return revision_; }
  uint64_t revision_before() const { return revision_before_; }
  int changed_at() const { return changed_at_; }

  // EM_LIMITTEXT: 0 restores the largest limit.
  void set_limit(int n);
  int limit() const { return limit_; }

  // Lines (hard breaks only). A single-line edit has one line.
  int line_count() const;
  int line_index(int line) const;       // first character of line, -1 when out of range
  int line_from_char(int pos) const;    // line holding pos (pos clamped)
  int line_length_at(int pos) const;    // length without the break of the line holding pos
  std::string_view line(int n) const;   // text of line n without its break

  // Character positions one step left/right, skipping over a CR LF pair as a whole.
  int prev_pos(int pos) const;
  int next_pos(int pos) const;
  // Word boundaries for Ctrl+arrows and double clicks.
  int word_left(int pos) const;
  int word_right(int pos) const;
  void word_at(int pos, int* start, int* end) const;

 private:
  int clamp(int pos) const;
  // Records what replacing [pos, pos + removed) with `inserted` characters undoes.
  void save_undo(int pos, int removed, int inserted);
  // Records a change of the bytes from `pos` on.
  void touch(int pos);

  std::string text_;
  uint64_t revision_ = 0;
  uint64_t revision_before_ = 0;
  int changed_at_ = 0;
  mutable int utf8_ = -1;  // utf8(), -1 until asked after a change
  bool multiline_;
  int anchor_ = 0;
  int caret_ = 0;
  int limit_ = kDefaultLimit;
  // One level of undo as the change itself (not a copy of the text, so typing stays linear):
  // the `undo_inserted_` characters at `undo_pos_` replaced `undo_removed_`. Undoing swaps them,
  // so a second undo redoes.
  bool undo_valid_ = false;
  int undo_pos_ = 0;
  int undo_inserted_ = 0;
  std::string undo_removed_;
  int undo_anchor_ = 0;
  int undo_caret_ = 0;
};

}  // namespace controls
