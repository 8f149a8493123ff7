// What the pattern engine's own files share: the special-character table as it stands.
#ifndef ZOPMASKINT_H
#define ZOPMASKINT_H

// The 17 special characters, indexed by role.
const char* zopMaskSpecialChars();

// Steps the capture matcher may still take in the search that runs; negative outside searches.
long& zopMaskSearchSteps();

#endif
