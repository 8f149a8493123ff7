// The pattern engine's matchers: the state-list matcher (longest match, incomplete texts and their
// autofill, case folding) for patterns without captures, and the depth-first capture matcher.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "zopmaskengine.h"
#include "zopmaskint.h"

namespace {

// Runs a compiled state machine over a text from a given start. After checking its arguments,
// match reads entry 0 of the machine: ch picks the matcher, next1 is the first state and next2 the
// number of entries. Machines marked 'e' go to the table matcher or to zopMaskWalk, which keeps
// every live state in a StateList and moves them all one character at a time through stepStates.
// Other machines go to matchCaptures, which follows one path, backs up on failure and reports
// captures once the match has succeeded. classTest, setTakes and the line tests serve both ways of
// matching.
enum ClassResult { kConsume = 0, kHold = 1, kFail = 2 };

bool isWord(unsigned char c) { return std::isalnum(c) || c == '_'; }
bool isWhite(unsigned char c) { return c == '\t' || c == ' ' || c == '\n' || c == 255; }

// Tests text[i] against a character class. kConsume means the character is used up, kHold that the
// test passed without using one, kFail that the path ends. The terminating zero is never consumed,
// so negated classes also stop at the end of the text.
ClassResult classTest(int index, const unsigned char* text, std::size_t i) {
  unsigned char c = text[i];
  bool end = c == 0;
  auto consumeIf = [end](bool condition) { return !end && condition ? kConsume : kFail; };
  switch (index) {
    case 0: return consumeIf(isWord(c));
    case 1: return consumeIf(!isWord(c));
    case 2: return consumeIf(std::isdigit(c));
    case 3: return consumeIf(!std::isdigit(c));
    case 4: return consumeIf(!isWhite(c));
    case 5: return consumeIf(isWhite(c));
    // True where exactly one side of position i is a word character. In "ab" it holds at 0 and at
    // 2, where the end counts as a non-word, and fails at 1.
    case 6: {
      bool before = i > 0 && isWord(text[i - 1]);
      bool here = !end && isWord(c);
      return before != here ? kHold : kFail;
    }
    case 7: return consumeIf(std::isalpha(c));
    case 8: return consumeIf(!std::isalpha(c));
    default: return kFail;
  }
}

unsigned char fold(unsigned char c, bool caseless) {
  return caseless ? static_cast<unsigned char>(std::tolower(c)) : c;
}

// Whether the members after header s take c; ranges compare signed bytes.
bool setTakes(const zopMaskMachine* m, int count, int s, unsigned char c, bool caseless) {
  signed char x = static_cast<signed char>(fold(c, caseless));
  // Members follow their header directly, and the next ZOP_MK_EMPTY entry closes the list.
  // Negation is not applied here: callers compare the answer with next2 of the header.
  for (int j = s + 1; j < count && m[j].kind != ZOP_MK_EMPTY; ++j) {
    if (m[j].kind == ZOP_MK_MEMBER) {
      if (static_cast<signed char>(fold(m[j].ch, caseless)) == x) return true;
    } else if (m[j].kind == ZOP_MK_RANGE) {
      signed char lo = static_cast<signed char>(fold(m[j].ch, caseless));
      // A range keeps its low end in ch and its high end in next1. Both are folded like the
      // character, so with caseless set A-Z becomes a-z and 'Q' is tested as 'q'.
      signed char hi = static_cast<signed char>(
          fold(static_cast<unsigned char>(static_cast<signed char>(m[j].next1)), caseless));
      if (lo <= x && x <= hi) return true;
    }
  }
  return false;
}

// A newline belongs to the line it ends. In "a\nb" lines start at 0 and 2 and end at 1 and 3.
bool lineStart(const unsigned char* text, std::size_t i) { return i == 0 || text[i - 1] == '\n'; }
bool lineEnd(const unsigned char* text, std::size_t i) { return text[i] == 0 || text[i] == '\n'; }

// A list of state indices without duplicates, sized to the machine: each state enters at most
// once, so the room for count entries never runs out.
class StateList {
 public:
  void reset(int count) {
    size_ = 0;
    if (static_cast<int>(seen_.size()) < count) {
      seen_.assign(count, 0);
      items_.resize(count);
      stamp_ = 0;
    }
    // A state is in the list when its seen_ entry equals the current stamp, so raising the stamp
    // empties the list without touching the array. When the counter wraps to 0, old entries could
    // equal new stamps, hence the refill.
    if (++stamp_ == 0) {
      std::fill(seen_.begin(), seen_.end(), 0);
      stamp_ = 1;
    }
  }
  void add(int s) {
    // The cast turns a negative index into a huge one, so a single comparison drops both negative
    // indices and those past the array.
    if (static_cast<unsigned>(s) >= seen_.size() || seen_[s] == stamp_) return;
    seen_[s] = stamp_;
    items_[size_++] = s;
  }
  std::size_t size() const { return size_; }
  int operator[](std::size_t k) const { return items_[k]; }
  bool empty() const { return size_ == 0; }
  // The stamps must travel with their seen_ arrays, because an entry means nothing against another
  // list's stamp.
  void swap(StateList& other) {
    items_.swap(other.items_);
    seen_.swap(other.seen_);
    std::swap(stamp_, other.stamp_);
    std::swap(size_, other.size_);
  }

 private:
  std::vector<int> items_;
  std::vector<unsigned> seen_;
  unsigned stamp_ = 0;
  std::size_t size_ = 0;
};

// Writes the characters that must come next, if there is only one way on. The list grows while it
// is scanned, so empty steps are followed too. One state that is neither a plain character nor an
// empty step, the end state included, rules out autofill, as do two different character states.
// With only '/' possible and a digit class after it, the result is "/".
void computeAutofill(const zopMaskMachine* m, int count, StateList& current, char* autofill,
                     std::size_t autofillSize) {
  std::vector<int> fill;
  for (std::size_t k = 0; k < current.size(); ++k) {
    int s = current[k];
    const zopMaskState& st = m[s];
    if (s != 0 && st.kind == ZOP_MK_CHAR) {
      fill.push_back(s);
    } else if (s != 0 && st.kind == ZOP_MK_EMPTY) {
      current.add(st.next2);
      if (st.next1 != st.next2) current.add(st.next1);
    } else {
      fill.clear();
      break;
    }
  }
  if (fill.size() != 1) return;
  std::size_t length = 0;
  int s = fill[0];
  // Follows the forced path until it branches, ends or needs something other than a fixed
  // character. The step limit stops a machine that loops back on itself.
  for (int steps = 0; steps < count && s > 0 && s < count; ++steps) {
    const zopMaskState& st = m[s];
    if (st.next1 != st.next2) break;
    if (st.kind == ZOP_MK_CHAR) {
      if (st.ch == 0) break;
      // One byte stays reserved for the terminator: a size of 3 holds two characters, and a third
      // discards the whole autofill rather than cutting it.
      if (length + 1 >= autofillSize) {  // does not fit: no autofill
        autofill[0] = 0;
        return;
      }
      autofill[length++] = static_cast<char>(st.ch);
    } else if (st.kind != ZOP_MK_EMPTY) {
      break;
    }
    s = st.next1;
  }
  autofill[length] = 0;
}

// One position of the walk: steps every state of current (which grows by the empty steps and
// zero-width tests it enters) over text[i], adding the states that follow to upcoming; true when
// the match may end before text[i].
bool stepStates(const unsigned char* text, std::size_t i, const zopMaskMachine* m, int count,
                bool caseless, StateList& current, StateList& upcoming) {
  bool accepts = false;
  unsigned char c = text[i];
  unsigned char folded = fold(c, caseless);
  // The size is read again on each pass, so states added by empty steps and zero-width tests are
  // handled at this same position. The list refuses duplicates, which ends loops of empty steps.
  for (std::size_t k = 0; k < current.size(); ++k) {
    int s = current[k];
    // State 0 is the end of the pattern. The scan goes on after reaching it, since other states
    // may still lead to a longer match.
    if (s == 0) {
      accepts = true;
      continue;
    }
    const zopMaskState& st = m[s];
    switch (st.kind) {
      case ZOP_MK_EMPTY:
        current.add(st.next2);
        if (st.next1 != st.next2) current.add(st.next1);
        break;
      case ZOP_MK_CHAR:
        if (c != 0 && fold(st.ch, caseless) == folded) upcoming.add(st.next1);
        break;
      case ZOP_MK_ANY:
        if (c != 0 && c != '\n') upcoming.add(st.next1);
        break;
      case ZOP_MK_CLASS: {
        ClassResult r = classTest(st.ch, text, i);
        if (r == kConsume) upcoming.add(st.next1);
        else if (r == kHold) current.add(st.next1);
        break;
      }
      case ZOP_MK_SET:
        // A nonzero next2 marks a negated set, which takes the character when no member does. The
        // zero test comes first so that a negated set cannot consume the end of the text.
        if (c != 0 && setTakes(m, count, s, c, caseless) != (st.next2 != 0))
          upcoming.add(st.next1);
        break;
      case ZOP_MK_LINESTART:
        if (lineStart(text, i)) current.add(st.next1);
        break;
      case ZOP_MK_LINEEND:
        if (lineEnd(text, i)) current.add(st.next1);
        break;
      default:
        break;  // a path through a negation marker never matches here
    }
  }
  return accepts;
}

}  // namespace

bool zopMaskStep(const unsigned char* text, std::size_t i, const zopMaskMachine* m, int count,
                 const std::vector<int>& states, bool caseless, std::vector<int>& upcoming) {
  static thread_local StateList current, next;
  current.reset(count);
  next.reset(count);
  // The states are copied in before upcoming is cleared, so a caller may pass the same vector for
  // both.
  for (int s : states) current.add(s);
  bool accepts = stepStates(text, i, m, count, caseless, current, next);
  upcoming.clear();
  for (std::size_t k = 0; k < next.size(); ++k) upcoming.push_back(next[k]);
  // Sorting gives equal sets the same vector, whatever order the states were reached in.
  std::sort(upcoming.begin(), upcoming.end());
  return accepts;
}

int zopMaskWalk(const unsigned char* text, const zopMaskMachine* m, int count, std::size_t start,
                std::size_t i, const std::vector<int>& states, int result, char* autofill,
                std::size_t autofillSize, bool caseless) {
  static thread_local StateList current, upcoming;
  current.reset(count);
  upcoming.reset(count);
  for (int s : states) current.add(s);
  for (;;) {
    unsigned char c = text[i];
    if (stepStates(text, i, m, count, caseless, current, upcoming))
      result = static_cast<int>(i - start);
    // At the end of the text only a match reaching exactly this far counts. If a pattern takes "a"
    // or "abc", the text "ab" has a match of length 1 but returns ZOP_MASK_INCOMPLETE, because
    // "abc" is still possible; "abx" returns 1 because no state survives the 'x'.
    if (c == 0) {
      if (result == static_cast<int>(i - start)) return result;
      if (autofill && autofillSize > 0) computeAutofill(m, count, current, autofill, autofillSize);
      return ZOP_MASK_INCOMPLETE;
    }
    ++i;
    if (upcoming.empty()) return result >= 0 ? result : ZOP_MASK_NOMATCH;
    current.swap(upcoming);
    upcoming.reset(count);
  }
}

namespace {

// Steps the capture matcher may take in one match before it gives up with no match: its search
// is depth first and can be exponential in the text length for some patterns.
constexpr long kCaptureStepBudget = 1L << 20;

// An open mark holds the position of the first captured character, a close mark that of the last
// one.
struct CaptureMark {
  unsigned char id;
  bool open;
  int position;
};

void reportCaptures(const std::vector<CaptureMark>& marks, const char* text,
                    zopMaskCaptureFunc capture, void* data) {
  zopMaskClearCaptures();
  std::vector<const CaptureMark*> open;
  // Each close pairs with the latest unclosed open, so inner captures are reported before the ones
  // around them.
  for (const CaptureMark& mark : marks) {
    if (mark.open) {
      open.push_back(&mark);
    } else if (!open.empty()) {
      const CaptureMark* o = open.back();
      open.pop_back();
      // An empty capture opened at 2 closes at 1 and is not reported.
      if (mark.position >= o->position) capture(o->id, o->position, mark.position, text, data);
    }
  }
}

// Searches depth first and returns the first match its branch order finds, which need not be the
// longest. It compares case exactly and returns either a length or ZOP_MASK_NOMATCH, never
// ZOP_MASK_INCOMPLETE.
int matchCaptures(const unsigned char* text, const zopMaskMachine* m, int count,
                  std::size_t start, zopMaskCaptureFunc capture, void* data) {
  struct Choice {
    // A saved branch: the state to try next and everything needed to put the search back where it
    // stood.
    int state;
    std::size_t pos;
    std::size_t visited;  // length of the visited list
    std::size_t segment;  // where the current position's part of it begins
    std::size_t marks;
  };
  std::vector<int> visited;  // empty steps entered, per position since the last consumed char
  std::vector<CaptureMark> marks;
  std::vector<Choice> choices;
  std::size_t segment = 0;
  std::size_t i = start;
  int s = m[0].next1;
  long& searchSteps = zopMaskSearchSteps();
  // A match inside a search gets what the search has left, up to 1,048,576 steps; at 0 the loop
  // does not run and the position counts as no match.
  long budget = searchSteps >= 0 ? std::min(searchSteps, kCaptureStepBudget) : kCaptureStepBudget;
  struct Spend {  // what this match used comes off the running search's steps
    long& left;
    long& used;
    // The destructor charges the steps on every return path. It refers to steps, which therefore
    // has to be declared before spend.
    ~Spend() {
      if (left >= 0) left = std::max(0L, left - used);
    }
  };
  long steps = 0;
  Spend spend{searchSteps, steps};
  for (; steps < budget; ++steps) {
    bool fail = false;
    if (s <= 0 || s >= count) {
      fail = true;
    } else {
      const zopMaskState& st = m[s];
      unsigned char c = text[i];
      switch (st.kind) {
        case ZOP_MK_EMPTY: {
          // An empty step leading to state 0 is the match end. Captures are reported only here, so
          // marks from abandoned paths never reach the callback.
          if (st.next1 == 0) {
            if (capture) reportCaptures(marks, reinterpret_cast<const char*>(text), capture, data);
            return static_cast<int>(i - start);
          }
          bool seen = false;
          // Entering the same empty step twice without consuming a character would loop forever,
          // as with a repeated part that can match nothing, so that path fails.
          for (std::size_t k = segment; k < visited.size() && !seen; ++k) seen = visited[k] == s;
          if (seen) {
            fail = true;
            break;
          }
          visited.push_back(s);
          if (st.next1 != st.next2) {
            // next2 is tried first and next1 is kept for later. The saved sizes already include s,
            // so the later branch cannot re-enter it at this position.
            choices.push_back({st.next1, i, visited.size(), segment, marks.size()});
            s = st.next2;
          } else {
            s = st.next1;
          }
          break;
        }
        case ZOP_MK_ANY:
          if (c == 0 || c == '\n') fail = true;
          else ++i, segment = visited.size(), s = st.next1;
          break;
        case ZOP_MK_CHAR:
          if (c == 0 || c != st.ch) fail = true;
          else ++i, segment = visited.size(), s = st.next1;
          break;
        case ZOP_MK_CLASS: {
          ClassResult r = classTest(st.ch, text, i);
          if (r == kFail) fail = true;
          else if (r == kHold) s = st.next1;
          else ++i, segment = visited.size(), s = st.next1;
          break;
        }
        case ZOP_MK_SET:
          if (c == 0 || setTakes(m, count, s, c, false) == (st.next2 != 0)) fail = true;
          else ++i, segment = visited.size(), s = st.next1;
          break;
        case ZOP_MK_LINESTART:
          if (!lineStart(text, i)) fail = true;
          else s = st.next1;
          break;
        case ZOP_MK_LINEEND:
          if (!lineEnd(text, i)) fail = true;
          else s = st.next1;
          break;
        case ZOP_MK_CAPOPEN:
          marks.push_back({st.ch, true, static_cast<int>(i)});
          s = st.next1;
          break;
        case ZOP_MK_CAPCLOSE:
          // The position is that of the last character consumed, hence the minus one.
          marks.push_back({st.ch, false, static_cast<int>(i) - 1});
          s = st.next1;
          break;
        default:
          s = st.next1;
          break;
      }
    }
    if (fail) {
      if (choices.empty()) return ZOP_MASK_NOMATCH;
      Choice back = choices.back();
      choices.pop_back();
      s = back.state;
      i = back.pos;
      // Later choices only append to these lists, so cutting them to the saved lengths restores
      // their contents exactly.
      visited.resize(back.visited);
      segment = back.segment;
      marks.resize(back.marks);
    }
  }
  return ZOP_MASK_NOMATCH;
}

}  // namespace

namespace {

// The checks and the dispatch both entry points share; walk picks the reference state walk over
// the table matcher.
int match(const char* text, const zopMaskMachine* machine, int start, zopMaskCaptureFunc capture,
          void* data, char* autofill, std::size_t autofillSize, int caseInsensitive, bool walk) {
  // Done before the argument checks, so a rejected call also leaves an empty autofill.
  if (autofill && autofillSize > 0) autofill[0] = 0;
  if (!text || !machine || start < 0) return ZOP_MASK_NOMATCH;
  // A start equal to the length is allowed, so a pattern can match nothing at the very end of the
  // text.
  if (static_cast<std::size_t>(start) > std::strlen(text)) return ZOP_MASK_NOMATCH;
  int count = machine[0].next2;
  auto bytes = reinterpret_cast<const unsigned char*>(text);
  if (machine[0].ch == 'e') {
    bool caseless = caseInsensitive != 0;
    if (walk)
      return zopMaskWalk(bytes, machine, count, start, start, {machine[0].next1}, ZOP_MASK_NOMATCH,
                         autofill, autofillSize, caseless);
    return zopMaskMatchTable(bytes, machine, count, start, autofill, autofillSize, caseless);
  }
  // Neither autofill nor caseInsensitive is passed on here, just as the 'e' matchers above are not
  // given the capture callback.
  return matchCaptures(bytes, machine, count, start, capture, data);
}

}  // namespace

int zopMaskMatch(const char* text, const zopMaskMachine* machine, int start,
                 zopMaskCaptureFunc capture, void* data, char* autofill, std::size_t autofillSize,
                 int caseInsensitive) {
  return match(text, machine, start, capture, data, autofill, autofillSize, caseInsensitive,
               false);
}

int zopMaskMatchWalk(const char* text, const zopMaskMachine* machine, int start,
                     zopMaskCaptureFunc capture, void* data, char* autofill,
                     std::size_t autofillSize, int caseInsensitive) {
  return match(text, machine, start, capture, data, autofill, autofillSize, caseInsensitive, true);
}
