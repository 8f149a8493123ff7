// What the pattern engine's own files share: the special-character table as it stands.
#ifndef ZOPMASKINT_H
#define ZOPMASKINT_H

#include <cstddef>
#include <vector>

#include "zopmaskengine.h"

// The 17 special characters, indexed by role.
const char* zopMaskSpecialChars();

// Steps the capture matcher may still take in the search that runs; negative outside searches.
long& zopMaskSearchSteps();

// The state-list matcher, one position at a time: steps states over text[i] (text[i - 1] is read
// when i > 0) with their empty steps and zero-width tests; true when a match may end before
// text[i]. The states that follow go to upcoming, sorted.
bool zopMaskStep(const unsigned char* text, std::size_t i, const zopMaskMachine* m, int count,
                 const std::vector<int>& states, bool caseless, std::vector<int>& upcoming);

// The state-list matcher from position i (a match began at start) with the given states and the
// result so far: the match length, ZOP_MASK_NOMATCH or ZOP_MASK_INCOMPLETE with its autofill.
int zopMaskWalk(const unsigned char* text, const zopMaskMachine* m, int count, std::size_t start,
                std::size_t i, const std::vector<int>& states, int result, char* autofill,
                std::size_t autofillSize, bool caseless);

// The same results as zopMaskWalk from start, through a table of state sets built as the texts
// need them.
int zopMaskMatchTable(const unsigned char* text, const zopMaskMachine* m, int count,
                      std::size_t start, char* autofill, std::size_t autofillSize, bool caseless);

// Sets the most rows one machine's table may hold (tables already built keep theirs); the old
// limit. Tests lower it to send matches back to the walk at many positions.
int zopMaskSetTableRows(int rows);

// zopMaskMatch through the state walk alone: the reference the table matcher is held to.
int zopMaskMatchWalk(const char* text, const zopMaskMachine* machine, int start,
                     zopMaskCaptureFunc capture, void* data, char* autofill,
                     std::size_t autofillSize, int caseInsensitive);

#endif
