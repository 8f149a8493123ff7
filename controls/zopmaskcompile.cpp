// The pattern compiler of the input masks: pattern text to an array of states, and the table of
// special characters that gives each syntax role its character.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zopmaskengine.h"
#include "zopmaskint.h"

namespace {

// Roles, as indices into the special-character table.
enum Role {
  kAlt, kStar, kPlus, kGroupOpen, kGroupClose, kSetOpen, kSetClose, kRange, kSetNot, kEscape,
  kAny, kOptional, kLineStart, kLineEnd, kCaptureOpen, kCaptureClose, kNot, kRoleCount
};

char gSpecial[kRoleCount + 1] = "|*+()[]-^/.?^${}~";

constexpr const char kClassLetters[] = "wWdDSsblL";
constexpr int kGrowth = 30;
constexpr int kMaxOpenCaptures = 29;
constexpr int kMaxCaptures = 256;  // ids are bytes
constexpr int kMaxNesting = 200;   // groups, captures and negations inside one another

struct SyntaxError {};
struct OutOfMemory {};

struct zopMaskCompiler {
  const char* pattern;
  std::size_t pos = 0;
  int next = 1;
  int capacity = 0;
  zopMaskState* states = nullptr;
  int captureCount = 0;
  int openCaptures = 0;
  int nesting = 0;

  char peek() const { return pattern[pos]; }
  char at(std::size_t offset) const { return pattern[pos + offset]; }
  bool is(Role role) const { return pattern[pos] != 0 && pattern[pos] == gSpecial[role]; }

  void ensureRoom() {
    if (next < capacity - 1) return;
    // Doubling keeps the copying linear in the pattern's length.
    if (capacity > INT_MAX / 2) throw OutOfMemory();
    const int grownCapacity = std::max(capacity * 2, kGrowth);
    void* grown = std::realloc(states, sizeof(zopMaskState) * static_cast<size_t>(grownCapacity));
    if (!grown) throw OutOfMemory();
    states = static_cast<zopMaskState*>(grown);
    capacity = grownCapacity;
  }
  // A state linked to the one after it.
  int add(int ch, int kind) {
    ensureRoom();
    states[next] = {static_cast<unsigned char>(ch), kind, next + 1, next + 1};
    return next++;
  }
  int reserve() { return add(0, ZOP_MK_EMPTY); }
  void redirect(int p, int from, int to) {
    if (p < 0) return;
    if (states[p].next1 == from) states[p].next1 = to;
    if (states[p].next2 == from) states[p].next2 = to;
  }

  bool canBeginFactor() const {
    return peek() != 0 && !is(kAlt) && !is(kGroupClose) && !is(kStar) && !is(kPlus) &&
           !is(kSetClose) && !is(kCaptureClose);
  }
  bool isLiteral() const {
    return peek() != 0 && !is(kAlt) && !is(kGroupOpen) && !is(kGroupClose) && !is(kStar) &&
           !is(kPlus) && !is(kSetOpen) && !is(kSetClose) && !is(kCaptureOpen) &&
           !is(kCaptureClose) && !is(kEscape) && !is(kAny);
  }

  int alternation();
  int sequence();
  int factor();
  int set();
  int escape();
  int number(std::size_t first, int digits, int base);
};

// The alternatives of one level are parsed in a loop; their branch and join states are then
// linked from the last alternative back to the first, as a right-nested alternation would be.
int zopMaskCompiler::alternation() {
  struct Level {
    int before;  // the state before the alternative
    int start;   // the alternative's first state
    int branch;  // the branch state reserved after it
  };
  int before = next - 1;
  int start = sequence();
  if (!is(kAlt)) return start;
  std::vector<Level> levels;
  while (is(kAlt)) {
    int branch = next;
    ++pos;
    reserve();
    levels.push_back({before, start, branch});
    before = next - 1;
    start = sequence();
  }
  int right = start;
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    redirect(level->before, level->start, level->branch);
    redirect(level->branch - 1, level->branch, next);
    states[level->branch] = {0, ZOP_MK_EMPTY, level->start, right};
    add(0, ZOP_MK_EMPTY);
    right = level->branch;
  }
  return right;
}

int zopMaskCompiler::sequence() {
  int start = factor();
  while (canBeginFactor()) factor();
  if (!(peek() == 0 || is(kAlt) || is(kGroupClose) || is(kCaptureClose))) throw SyntaxError();
  return start;
}

int zopMaskCompiler::factor() {
  struct Depth {
    int& nesting;
    explicit Depth(int& n) : nesting(n) {
      if (++nesting > kMaxNesting) throw SyntaxError();
    }
    ~Depth() { --nesting; }
  } depth(nesting);

  int first = next;
  int start;
  if (is(kGroupOpen)) {
    ++pos;
    start = alternation();
    if (!is(kGroupClose)) throw SyntaxError();
    ++pos;
  } else if (is(kCaptureOpen)) {
    if (openCaptures >= kMaxOpenCaptures || captureCount >= kMaxCaptures) throw SyntaxError();
    states[0].ch = 'd';
    int id = captureCount++;
    ++openCaptures;
    start = add(id, ZOP_MK_CAPOPEN);
    ++pos;
    alternation();
    if (!is(kCaptureClose)) throw SyntaxError();
    --openCaptures;
    add(id, ZOP_MK_CAPCLOSE);
    ++pos;
  } else if (is(kAny)) {
    start = add(1, ZOP_MK_ANY);
    ++pos;
  } else if (is(kNot)) {
    int marker = reserve();
    ++pos;
    int inner = factor();
    states[marker] = {1, ZOP_MK_NOT, inner, next};
    add(1, ZOP_MK_NOTEND);
    start = marker;
  } else if (is(kLineStart)) {
    start = add(1, ZOP_MK_LINESTART);
    ++pos;
  } else if (is(kLineEnd)) {
    start = add(1, ZOP_MK_LINEEND);
    ++pos;
  } else if (isLiteral()) {
    start = add(static_cast<unsigned char>(peek()), ZOP_MK_CHAR);
    ++pos;
  } else if (is(kSetOpen)) {
    start = set();
  } else if (is(kEscape)) {
    start = escape();
  } else {
    throw SyntaxError();
  }

  if (is(kStar)) {
    ++pos;
    int b = add(0, ZOP_MK_EMPTY);
    states[b].next2 = start;
    redirect(first - 1, first, b);
    start = b;
  } else if (is(kOptional)) {
    ++pos;
    int b = add(0, ZOP_MK_EMPTY);
    states[b].next2 = start;
    redirect(first - 1, first, b);
    redirect(b - 1, b, b + 1);
    add(0, ZOP_MK_EMPTY);
    start = b;
  } else if (is(kPlus)) {
    ++pos;
    int b = add(0, ZOP_MK_EMPTY);
    states[b].next2 = start;
  }
  return start;
}

// The value of an escaped character inside a set or of a plain escape: e, n and t name control
// characters, anything else stands for itself.
int escapedValue(char c) {
  switch (c) {
    case 'e': return 27;
    case 'n': return 10;
    case 't': return 9;
    default: return static_cast<unsigned char>(c);
  }
}

int digitValue(char c, int base) {
  int v;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else return -1;
  return v < base ? v : -1;
}

// Reads at most `digits` digits of base from the `digits` characters at pos + first, which must all
// be there; at least one digit and a byte value, else a syntax error. Consumes exactly them.
int zopMaskCompiler::number(std::size_t first, int digits, int base) {
  for (int k = 0; k < digits; ++k)
    if (at(first + k) == 0) throw SyntaxError();
  int value = 0, read = 0;
  while (read < digits) {
    int d = digitValue(at(first + read), base);
    if (d < 0) break;
    value = value * base + d;
    ++read;
  }
  if (read == 0 || value > 255) throw SyntaxError();
  pos += first + digits;
  return value;
}

int zopMaskCompiler::escape() {
  char c = at(1);
  if (c == 0) throw SyntaxError();
  if (const char* cls = std::strchr(kClassLetters, c)) {
    pos += 2;
    return add(static_cast<int>(cls - kClassLetters), ZOP_MK_CLASS);
  }
  int value;
  if (c == 'o') value = number(2, 3, 8);
  else if (c == 'x') value = number(2, 2, 16);
  else if (c >= '0' && c <= '9') value = number(1, 3, 10);
  else {
    value = escapedValue(c);
    pos += 2;
  }
  return add(value, ZOP_MK_CHAR);
}

// Line anchors inside a set are members like any other character.
int zopMaskCompiler::set() {
  ++pos;
  int header = add(0, ZOP_MK_SET);
  states[header].next1 = 0;
  states[header].next2 = 0;
  if (is(kSetNot)) {
    states[header].next2 = 1;
    ++pos;
  }
  if (is(kRange)) throw SyntaxError();
  while (peek() != 0 && !is(kSetClose) && peek() != '\n') {
    if (is(kEscape)) {
      if (at(1) == 0) throw SyntaxError();
      add(escapedValue(at(1)), ZOP_MK_MEMBER);
      pos += 2;
    } else if (is(kRange)) {
      ++pos;
      int high;
      if (is(kEscape)) {
        if (at(1) == 0) throw SyntaxError();
        high = escapedValue(at(1));
        pos += 2;
      } else if (peek() == 0 || is(kSetClose)) {
        throw SyntaxError();
      } else {
        high = static_cast<unsigned char>(peek());
        ++pos;
      }
      zopMaskState& low = states[next - 1];
      low = {low.ch, ZOP_MK_RANGE, static_cast<signed char>(high), 0};
    } else {
      add(static_cast<unsigned char>(peek()), ZOP_MK_MEMBER);
      ++pos;
    }
  }
  if (!is(kSetClose)) throw SyntaxError();
  const int after = add(0, ZOP_MK_EMPTY);  // may move the array: index it afterwards
  states[header].next1 = after;
  ++pos;
  return header;
}

}  // namespace

int zopMaskCompile(const char* pattern, zopMaskMachine** machine) {
  if (machine) *machine = nullptr;
  if (!pattern || !machine) return ZOP_MASK_SYNTAX;
  zopMaskCompiler c;
  c.pattern = pattern;
  c.states = static_cast<zopMaskState*>(std::malloc(sizeof(zopMaskState) * kGrowth));
  if (!c.states) return ZOP_MASK_NOMEMORY;
  c.capacity = kGrowth;
  c.states[0] = {'e', ZOP_MK_EMPTY, 0, 0};
  try {
    int start = c.alternation();
    int final = c.add(0, ZOP_MK_EMPTY);
    c.states[final].next1 = c.states[final].next2 = 0;
    c.states[0] = {c.states[0].ch, ZOP_MK_EMPTY, start, final + 1};
  } catch (const SyntaxError&) {
    std::free(c.states);
    return ZOP_MASK_SYNTAX;
  } catch (const OutOfMemory&) {
    std::free(c.states);
    return ZOP_MASK_NOMEMORY;
  } catch (const std::bad_alloc&) {
    std::free(c.states);
    return ZOP_MASK_NOMEMORY;
  }
  *machine = c.states;
  return 0;
}

const char* zopMaskSpecialChars() { return gSpecial; }

int zopMaskSetSpecialChar(int index, char character) {
  if (index < 0 || index >= kRoleCount) return 0;
  gSpecial[index] = character;
  return 1;
}
