// The state-list matcher's table: each set of live states met while matching becomes a row of 256
// transitions (the states after a character, and whether a match may end before it), built by the
// state walk itself the first time a text needs it and kept for the next matches of the same
// machine, with what the text's end gives at each row. Rows the table has no room for go back
// to the walk.
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zopmaskengine.h"
#include "zopmaskint.h"

namespace {

int gMaxRows = 1024;  // rows of one machine's table (256 cells each)
constexpr std::size_t kTables = 4;  // machines kept, the latest used first
constexpr std::int32_t kUnbuilt = -1;
constexpr int kDead = 0;  // row 0: no state left

// What the zero-width tests may read of the character before a position: a line start (or the
// text's start), a word character, anything else; each with a character that stands for it.
enum Context { kLineStart = 0, kWord = 1, kOther = 2 };
constexpr unsigned char kStandIn[] = {'\n', 'a', ' '};

int contextOf(unsigned char c) {
  if (c == '\n') return kLineStart;
  return std::isalnum(c) || c == '_' ? kWord : kOther;
}

struct Table {
  std::vector<zopMaskState> machine;  // a copy, compared byte for byte
  bool caseless = false;
  std::string locale;  // the character classes' locale
  bool readsContext = false;  // line starts or word boundaries
  std::vector<std::vector<int>> rows{{}};  // each row's states, sorted
  std::vector<int> rowContext{kLineStart};
  std::map<std::vector<int>, int> index;  // states and context to row
  std::vector<std::int32_t> cells = std::vector<std::int32_t>(256, kUnbuilt);  // row << 1 | end
  int first[3] = {-1, -1, -1};  // the starting row in each context
  // Per row, what the text's end there gives: -1 not yet known, 1 a match, 0 an incomplete
  // text with the forced text in endFill.
  std::vector<signed char> endMatches{-1};
  std::vector<std::string> endFill{""};
};

std::string currentLocale() {
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  return name ? name : "";
}

// The table of the machine, reused when one of the kept tables was built for the same states,
// case rule and locale.
Table& tableFor(const zopMaskMachine* m, int count, bool caseless) {
  static thread_local std::vector<std::unique_ptr<Table>> tables;
  std::string locale = currentLocale();
  std::size_t bytes = sizeof(zopMaskState) * static_cast<std::size_t>(count);
  for (std::size_t k = 0; k < tables.size(); ++k) {
    Table& t = *tables[k];
    if (t.caseless == caseless && t.machine.size() == static_cast<std::size_t>(count) &&
        std::memcmp(t.machine.data(), m, bytes) == 0 && t.locale == locale) {
      if (k > 0) {
        auto hit = std::move(tables[k]);
        tables.erase(tables.begin() + static_cast<std::ptrdiff_t>(k));
        tables.insert(tables.begin(), std::move(hit));
      }
      return *tables.front();
    }
  }
  auto t = std::make_unique<Table>();
  t->machine.resize(static_cast<std::size_t>(count));
  std::memcpy(t->machine.data(), m, bytes);
  t->caseless = caseless;
  t->locale = locale;
  for (int s = 0; s < count; ++s)
    if (m[s].kind == ZOP_MK_LINESTART || (m[s].kind == ZOP_MK_CLASS && m[s].ch == 6))
      t->readsContext = true;
  if (tables.size() >= kTables) tables.pop_back();
  tables.insert(tables.begin(), std::move(t));
  return *tables.front();
}

// The row of these states in this context; -1 when the table is full.
int rowOf(Table& t, std::vector<int>& states, int context) {
  states.push_back(context);
  auto found = t.index.find(states);
  states.pop_back();
  if (found != t.index.end()) return found->second;
  if (static_cast<int>(t.rows.size()) >= gMaxRows) return -1;
  int row = static_cast<int>(t.rows.size());
  states.push_back(context);
  t.index.emplace(states, row);
  states.pop_back();
  t.rows.push_back(states);
  t.rowContext.push_back(context);
  t.endMatches.push_back(-1);
  t.endFill.emplace_back();
  t.cells.resize(t.cells.size() + 256, kUnbuilt);
  return row;
}

// Fills the cell of row and c by one step of the walk; kUnbuilt when the table is full.
std::int32_t build(Table& t, int row, unsigned char c) {
  static thread_local std::vector<int> states, upcoming;
  const unsigned char text[3] = {kStandIn[t.rowContext[row]], c, 0};
  states = t.rows[row];
  bool end = zopMaskStep(text, 1, t.machine.data(), static_cast<int>(t.machine.size()), states,
                         t.caseless, upcoming);
  int next = kDead;
  if (!upcoming.empty()) {
    next = rowOf(t, upcoming, t.readsContext ? contextOf(c) : kLineStart);
    if (next < 0) return kUnbuilt;
  }
  std::int32_t cell = next * 2 + (end ? 1 : 0);
  t.cells[static_cast<std::size_t>(row) * 256 + c] = cell;
  return cell;
}

// Whether the text's end at row ends a match; the forced text in t.endFill[row] when not.
bool endMatches(Table& t, int row) {
  signed char& known = t.endMatches[static_cast<std::size_t>(row)];
  if (known < 0) {
    const unsigned char text[2] = {kStandIn[t.rowContext[row]], 0};
    std::vector<char> fill(t.machine.size() + 2, 0);  // room for any forced text
    int r = zopMaskWalk(text, t.machine.data(), static_cast<int>(t.machine.size()), 1, 1,
                        t.rows[static_cast<std::size_t>(row)], ZOP_MASK_NOMATCH, fill.data(),
                        fill.size(), t.caseless);
    known = r == 0 ? 1 : 0;
    t.endFill[static_cast<std::size_t>(row)] = fill.data();
  }
  return known == 1;
}

}  // namespace

int zopMaskMatchTable(const unsigned char* text, const zopMaskMachine* m, int count,
                      std::size_t start, char* autofill, std::size_t autofillSize, bool caseless) {
  Table& t = tableFor(m, count, caseless);
  int context = !t.readsContext || start == 0 ? kLineStart : contextOf(text[start - 1]);
  int row = t.first[context];
  if (row < 0) {
    std::vector<int> states{m[0].next1};
    row = rowOf(t, states, context);
    if (row < 0)
      return zopMaskWalk(text, m, count, start, start, {m[0].next1}, ZOP_MASK_NOMATCH, autofill,
                         autofillSize, caseless);
    t.first[context] = row;
  }
  int result = ZOP_MASK_NOMATCH;
  std::size_t i = start;
  const std::int32_t* cells = t.cells.data();
  const std::int32_t* here = cells + static_cast<std::size_t>(row) * 256;
  for (unsigned char c; (c = text[i]) != 0; ++i) {
    std::int32_t cell = here[c];
    // Staying on the row (a repeated class or character) needs no new row: the next load does
    // not wait for this one.
    if ((cell >> 1) == row) {
      if (cell & 1) result = static_cast<int>(i - start);
      continue;
    }
    if (cell == kUnbuilt) {
      cell = build(t, row, c);
      cells = t.cells.data();
      if (cell == kUnbuilt)
        return zopMaskWalk(text, m, count, start, i, t.rows[static_cast<std::size_t>(row)],
                           result, autofill, autofillSize, caseless);
    }
    if (cell & 1) result = static_cast<int>(i - start);
    row = cell >> 1;
    if (row == kDead) return result >= 0 ? result : ZOP_MASK_NOMATCH;
    here = cells + static_cast<std::size_t>(row) * 256;
  }
  if (endMatches(t, row)) return static_cast<int>(i - start);
  if (autofill && autofillSize > 0) {
    // As the walk writes it: a forced text that does not fit leaves its start behind an
    // emptied first byte.
    const std::string& fill = t.endFill[static_cast<std::size_t>(row)];
    if (fill.size() < autofillSize) {
      std::memcpy(autofill, fill.c_str(), fill.size() + 1);
    } else {
      std::memcpy(autofill, fill.data(), autofillSize - 1);
      autofill[0] = 0;
    }
  }
  return ZOP_MASK_INCOMPLETE;
}

int zopMaskSetTableRows(int rows) {
  int old = gMaxRows;
  gMaxRows = rows;
  return old;
}
