// The EDIT text model: selection rules, the limit, undo and the line arithmetic of CR LF text.
#include <gtest/gtest.h>

#include "controls/edit_text.h"

using controls::EditText;

// Each step builds on the one before. `set_sel(0, -1)` leaves the caret at 5, so the following
// `set_sel(-1, 0)` has to collapse the selection there and not at 0. Positions past the end are
// clamped, so 99 becomes 5 in a five-character text.
TEST(EditText, SetSelFollowsTheMinusOneRules) {
  EditText t;
  t.set_text("hello");
  t.set_sel(1, 3);
  EXPECT_EQ(t.sel_start(), 1);
  EXPECT_EQ(t.sel_end(), 3);
  EXPECT_EQ(t.caret(), 3);
  t.set_sel(4, 2);  // reversed: the caret goes to the end argument
  EXPECT_EQ(t.sel_start(), 2);
  EXPECT_EQ(t.sel_end(), 4);
  EXPECT_EQ(t.caret(), 2);
  t.set_sel(0, -1);  // everything
  EXPECT_EQ(t.sel_start(), 0);
  EXPECT_EQ(t.sel_end(), 5);
  t.set_sel(-1, 0);  // drops the selection, keeps the caret
  EXPECT_FALSE(t.has_selection());
  EXPECT_EQ(t.caret(), 5);
  t.set_sel(99, 99);
  EXPECT_EQ(t.caret(), 5);
}

// The limit of 3 binds `replace_sel` but not `set_text`, which stores all eight characters. The
// small edit comes first so that there is an undo state for `set_text` to discard.
TEST(EditText, SetTextIgnoresTheLimitAndResetsSelectionAndUndo) {
  EditText t;
  t.set_limit(3);
  t.replace_sel("ab");
  EXPECT_TRUE(t.can_undo());
  t.set_text("abcdefgh");
  EXPECT_EQ(t.text(), "abcdefgh");
  EXPECT_EQ(t.caret(), 0);
  EXPECT_FALSE(t.can_undo());
}

TEST(EditText, ReplaceSelStopsAtTheLimit) {
  EditText t;
  t.set_limit(4);
  EXPECT_TRUE(t.replace_sel("ab"));
  // The return value tells whether the whole string went in, so a partial insert still changes the
  // text and yet returns false.
  EXPECT_FALSE(t.replace_sel("cdef"));  // only "cd" fits
  EXPECT_EQ(t.text(), "abcd");
  EXPECT_EQ(t.caret(), 4);
  EXPECT_FALSE(t.replace_sel("x"));  // full: nothing goes in
  EXPECT_EQ(t.text(), "abcd");
  // The selected characters are taken out before the room is counted: 4 - 2 leaves two in use, so
  // "XY" just fits under the limit of 4.
  t.set_sel(1, 3);  // replacing a selection makes room
  EXPECT_TRUE(t.replace_sel("XY"));
  EXPECT_EQ(t.text(), "aXYd");
  t.set_limit(0);  // 0 restores the largest limit
  EXPECT_EQ(t.limit(), EditText::kMaxLimit);
}

TEST(EditText, ALimitNeverSplitsALineBreak) {
  EditText t(true);
  t.set_limit(3);
  // Three characters would end in a lone CR, so the insert stops one short of the limit and keeps
  // the pair whole.
  t.replace_sel("ab\r\ncd");
  EXPECT_EQ(t.text(), "ab");
}

TEST(EditText, UndoSwapsWithTheStateBefore) {
  EditText t;
  t.set_text("abc");
  t.set_sel(3, 3);
  t.replace_sel("d");
  ASSERT_TRUE(t.undo());
  EXPECT_EQ(t.text(), "abc");
  EXPECT_EQ(t.caret(), 3);
  ASSERT_TRUE(t.undo());  // undoing the undo redoes
  EXPECT_EQ(t.text(), "abcd");
}

TEST(EditText, UndoTakesBackAReplacedSelectionAndNothingElse) {
  EditText t;
  t.set_text("hello world");
  t.set_sel(6, 11);
  t.replace_sel("there!");
  t.replace_sel("?", false);  // not undoable: the undo is gone
  EXPECT_FALSE(t.can_undo());
  EXPECT_FALSE(t.undo());
  EXPECT_EQ(t.text(), "hello there!?");
  // Undo has to restore the selection along with the text: 0 to 5 was selected before "j" replaced
  // it.
  t.set_sel(0, 5);
  t.replace_sel("j");
  ASSERT_TRUE(t.undo());
  EXPECT_EQ(t.text(), "hello there!?");
  EXPECT_EQ(t.sel_start(), 0);
  EXPECT_EQ(t.sel_end(), 5);
  ASSERT_TRUE(t.undo());
  EXPECT_EQ(t.text(), "j there!?");
  // The deletion must record a state of its own. With the older one still held, the undo would
  // bring back "hello there!?".
  t.delete_back();
  ASSERT_TRUE(t.undo());
  EXPECT_EQ(t.text(), "j there!?");
}

TEST(EditText, DeletingTreatsCrLfAsOneCharacter) {
  EditText t(true);
  t.set_text("ab\r\ncd");
  t.set_sel(4, 4);
  EXPECT_TRUE(t.delete_back());
  EXPECT_EQ(t.text(), "abcd");
  EXPECT_EQ(t.caret(), 2);
  t.set_text("ab\r\ncd");
  t.set_sel(2, 2);
  EXPECT_TRUE(t.delete_forward());
  EXPECT_EQ(t.text(), "abcd");
  // With nothing before the caret there is nothing to delete, which is reported as false.
  t.set_sel(0, 0);
  EXPECT_FALSE(t.delete_back());
}

TEST(EditText, LineArithmetic) {
  EditText t(true);
  t.set_text("ab\r\nc\r\n\r\nxyz");
  struct Case {
    int pos, line, length;
  } cases[] = {{0, 0, 2}, {2, 0, 2}, {3, 0, 2}, {4, 1, 1}, {5, 1, 1}, {7, 2, 0}, {9, 3, 3}, {12, 3, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(t.line_from_char(c.pos), c.line) << "pos " << c.pos;
    EXPECT_EQ(t.line_length_at(c.pos), c.length) << "pos " << c.pos;
  }
  EXPECT_EQ(t.line_count(), 4);
  EXPECT_EQ(t.line_index(0), 0);
  EXPECT_EQ(t.line_index(1), 4);
  EXPECT_EQ(t.line_index(2), 7);
  EXPECT_EQ(t.line_index(3), 9);
  EXPECT_EQ(t.line_index(4), -1);
  EXPECT_EQ(t.line(3), "xyz");
  EditText empty(true);
  EXPECT_EQ(empty.line_count(), 1);
  EXPECT_EQ(empty.line_index(0), 0);
  // Without the multiline flag a CR LF is ordinary text and starts no new line.
  EditText single;
  single.set_text("a\r\nb");
  EXPECT_EQ(single.line_count(), 1);
  EXPECT_EQ(single.line_from_char(3), 0);
}

TEST(EditText, WordSteps) {
  EditText t;
  // The words start at 0, 4 and 9. A step right skips both spaces after "two", and `word_at` gives
  // an exclusive end, 7 for "two".
  t.set_text("one two  three");
  EXPECT_EQ(t.word_right(0), 4);
  EXPECT_EQ(t.word_right(4), 9);
  EXPECT_EQ(t.word_left(9), 4);
  EXPECT_EQ(t.word_left(14), 9);
  int s = 0, e = 0;
  t.word_at(5, &s, &e);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(e, 7);
}
