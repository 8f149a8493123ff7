// The input masks' pattern engine: a small regular-expression language compiled into an array of
// states, a matcher that tells whole, incomplete and partial matches apart and proposes the text
// that must follow, a capture matcher, and a search with a cache of the last pattern.
#ifndef ZOPMASKENGINE_H
#define ZOPMASKENGINE_H

#include <cstddef>

// State kinds of a compiled machine.
enum : int {
  ZOP_MK_EMPTY = 1,       // empty step; a branch when next1 and next2 differ
  ZOP_MK_ANY = 2,         // any character but newline
  ZOP_MK_CHAR = 3,        // literal ch
  ZOP_MK_CLASS = 4,       // class ch (index into the class table)
  ZOP_MK_SET = 5,         // set header: next1 the state after the set, next2 1 when negated
  ZOP_MK_RANGE = 50,      // set member: range from ch to next1
  ZOP_MK_MEMBER = 51,     // set member: character ch
  ZOP_MK_LINESTART = 6,
  ZOP_MK_LINEEND = 7,
  ZOP_MK_CAPOPEN = 71,    // capture id ch opens
  ZOP_MK_CAPCLOSE = 72,   // capture id ch closes
  ZOP_MK_NOT = 81,        // negation marker: next1 the factor, next2 the state after it
  ZOP_MK_NOTEND = 82,
};

// Results.
enum : int {
  ZOP_MASK_NOMATCH = -1,
  ZOP_MASK_NOMEMORY = -2,
  ZOP_MASK_SYNTAX = -3,
  ZOP_MASK_INCOMPLETE = -4,  // the text ends inside a possible match
};

// Room of the autofill buffer the masks pass.
enum { ZOP_MASK_AUTOFILL_SIZE = 200 };

struct zopMaskState {
  unsigned char ch;
  int kind;
  int next1;
  int next2;
};

// A compiled machine is an array of states, freed with std::free. State 0 is the entry: its ch is
// 'e' without captures and 'd' with one, next1 the start state, next2 one past the last state.
typedef zopMaskState zopMaskMachine;

// Called once per closed, non-empty capture of a match: (id, start, end, text, data).
typedef int (*zopMaskCaptureFunc)(unsigned char id, int start, int end, const char* text,
                                  void* data);

// 0 and the machine; ZOP_MASK_NOMEMORY; ZOP_MASK_SYNTAX (nothing handed out).
int zopMaskCompile(const char* pattern, zopMaskMachine** machine);

// Length of the match from start; ZOP_MASK_NOMATCH; ZOP_MASK_INCOMPLETE, with the text that must
// follow in autofill (when given; empty when it does not fit in autofillSize bytes).
int zopMaskMatch(const char* text, const zopMaskMachine* machine, int start,
                 zopMaskCaptureFunc capture, void* data, char* autofill, std::size_t autofillSize,
                 int caseInsensitive);

// Searches text from start for pattern ("@" first: one match at start; "%" first: every match
// recorded in the capture list); the match's start goes to *position.
int zopMaskSearch(int* position, const char* text, const char* pattern, int start,
                  zopMaskCaptureFunc capture, void* data, char* autofill,
                  std::size_t autofillSize, int caseInsensitive);

// Appends {id, start, end - start + 1} to the capture list; 0.
int zopMaskRecordCapture(unsigned char id, int start, int end, const char* text, void* data);
// 1 and the next unread record of the capture list; 0 when all are read.
int zopMaskNextCapture(unsigned char* id, int* start, int* length);
// Empties the capture list.
void zopMaskClearCaptures();

// Replaces the special character at index (0..16) for later compilations; 1, or 0 for a bad index.
int zopMaskSetSpecialChar(int index, char character);

#endif
