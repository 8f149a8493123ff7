// The mask matcher: a backtracking match of the whole text, with the completion that the mask
// forces after it.
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "zopmask.h"

namespace {

// Walks the node chain against the text by backtracking: each node takes its minimum repetitions,
// then one more at a time, and the rest of the chain is tried at each count. When a path reaches
// the end of the text, takeCandidate records the literal characters that must follow.
// zopTextMaskMatch sets up the shared completion and memo, runs the search and hands out the
// candidate if all recorded ones agree. Both are file-wide, so only one such call may run at a
// time.
constexpr size_t kCandidateMax = 83;

// Completion state of one zopTextMaskMatch call.
struct Completion {
  bool active = false;
  // Goes up when a candidate differs from the one before it, so 1 means that all recorded
  // candidates were equal.
  int counted = 0;
  bool any = false;
  std::string last;
  // Where the forced characters ended; null when they ran to the end of the mask.
  const ZopTextMaskNode* stop = nullptr;
};
Completion completion;

// Results already known for (node, position): the search visits each pair once.
struct State {
  const ZopTextMaskNode* node;
  int position;
  bool operator==(const State&) const = default;
};
struct StateHash {
  size_t operator()(const State& s) const {
    return std::hash<const void*>()(s.node) * 31u + std::hash<int>()(s.position);
  }
};
using Memo = std::unordered_map<State, int, StateHash>;
// Null outside zopTextMaskMatch; zopTextMaskMatchFrom then searches without stored results.
Memo* memo = nullptr;

bool matches(const ZopTextMaskNode* node, char c) {
  // Without this test '*' or a negated class would accept the terminator and the search would run
  // past the end of the text.
  if (c == '\0') return false;
  if (node->kind == ZOP_MASK_CHAR)
    return node->data.character == 0 || node->data.character == static_cast<unsigned char>(c);
  const ZopTextMaskClass* cls = node->data.cls;
  auto sc = static_cast<signed char>(c);
  bool in = false;
  for (int i = 0; i < cls->count && !in; i++) in = cls->lo[i] <= sc && sc <= cls->hi[i];
  return cls->negated ? !in : in;
}

bool needsMore(const ZopTextMaskNode* node) {
  for (; node; node = node->next)
    if (node->minimum > 0) return true;
  return false;
}

// The forced continuation from a node: fixed single characters, skipping `typed` characters
// of the first node, which the text already holds.
void takeCandidate(const ZopTextMaskNode* node, int typed) {
  if (!completion.active) return;
  std::string text;
  for (; node && node->kind == ZOP_MASK_CHAR && node->minimum == node->maximum; node = node->next) {
    if (node->data.character == 0) break;
    // For the mask "\(3-3)c" and the text "c", typed is 1 and the candidate becomes "cc".
    int repeat = node->minimum - typed;
    typed = 0;
    // The cap of 83 characters and the terminator fill exactly the 84 bytes of
    // ZOP_MASK_COMPLETION_SIZE.
    if (text.size() + static_cast<size_t>(repeat) > kCandidateMax) {
      text.append(kCandidateMax - text.size(), static_cast<char>(node->data.character));
      break;
    }
    text.append(static_cast<size_t>(repeat), static_cast<char>(node->data.character));
  }
  if (!completion.any || text != completion.last) completion.counted++;
  completion.any = true;
  completion.last = text;
  completion.stop = node;
}

int matchNode(const ZopTextMaskNode* node, const char* text, int position);

int matchFromMemo(const ZopTextMaskNode* node, const char* text, int position) {
  if (!node || !memo) return matchNode(node, text, position);
  State key{node, position};
  auto found = memo->find(key);
  // A hit also skips takeCandidate, which loses nothing: the same node and position would record
  // the same candidates again.
  if (found != memo->end()) return found->second;
  int result = matchNode(node, text, position);
  memo->emplace(key, result);
  return result;
}

int matchNode(const ZopTextMaskNode* node, const char* text, int position) {
  if (text[position] == '\0') {
    if (!node) return 1;
    takeCandidate(node, 0);
    return needsMore(node) ? 2 : 1;
  }
  if (!node) return 0;
  int matched = 0;
  for (; matched < node->minimum; matched++) {
    char c = text[position];
    if (c == '\0') {
      // The text ended inside the mandatory repetitions, so the characters already matched are
      // left out of the completion.
      takeCandidate(node, matched);
      return 2;
    }
    if (!matches(node, c)) return 0;
    position++;
  }
  int last = -1;
  while (matched < node->maximum) {
    // Fewer repetitions are tried first. With "\2#5" and the text "55", zero digits leaves a '5'
    // over and fails; one digit lets the literal take the second '5' and gives 1.
    int rest = matchFromMemo(node->next, text, position);
    if (rest == 1) return 1;
    last = rest;
    if (!matches(node, text[position])) return rest;
    position++;
    matched++;
  }
  int rest = matchFromMemo(node->next, text, position);
  if (rest == 1 || rest == 2) return rest;
  return last < 0 ? 0 : last;
}

}  // namespace

int zopTextMaskMatchFrom(ZopTextMaskNode* node, const char* text, int position) {
  return matchNode(node, text ? text : "", position);
}

int zopTextMaskMatch(ZopTextMaskNode* mask, const char* text, char* buffer) {
  if (buffer) buffer[0] = '\0';
  // A null mask accepts every text.
  if (!mask) return 1;
  if (!text) text = "";
  completion = Completion{};
  // Without a buffer, or with a '$' mask, no candidates are gathered and the plain result stands.
  completion.active = buffer && mask->kind != ZOP_MASK_HEAD_NOCOMPLETE;
  Memo known;
  memo = &known;
  int result = matchNode(mask->next, text, 0);
  memo = nullptr;
  if (completion.active && completion.counted == 1 && !completion.last.empty()) {
    std::memcpy(buffer, completion.last.c_str(), completion.last.size() + 1);
    // The result now describes the text with its completion added: for the mask "ab" and the text
    // "a" the search gives 2, but with "b" supplied nothing is missing and 1 is returned.
    result = needsMore(completion.stop) ? 2 : 1;
  }
  completion.active = false;
  return result;
}
