// Key translation: virtual keys and the modifier state to the toolkit's key codes (the US table
// and the Brazilian ABNT one), and the key names ("K_a", "K_cA", "K_F1" ...) in both directions.
#include <win32/user.h>

#include <cstring>
#include <span>

#include "win/zopwin.h"

namespace {

// {virtual key, plain, shift, control, alt}; 0: the combination gives no key.
struct KeyRow {
  // Initialisers are positional, so this order is relied on by the rows of both tables: {'A', 'a',
  // 'A', 1, 286} reads as 97 plain, 65 with Shift, 1 with Control and 286 with Alt.
  int vk, plain, shift, control, alt;
};

// Printable characters above 127 are stored as signed characters (their code minus 256).
constexpr int latin1(int code) { return code - 256; }

// Virtual keys are unique here, so the order of the rows does not affect the result. The digits of
// the main row and of the numeric pad are separate virtual keys with shared codes: '1' and 97 both
// give '1' plain and 376 with Alt.
constexpr KeyRow kKeyTable[] = {
    {8, 8, 8, 0, 0},
    {9, 9, 271, 404, 421},
    {13, 13, 270, 0, 0},
    {27, 27, 27, 0, 0},
    {32, 32, 464, 465, 0},
    {12, 332, 0, 399, 0},
    {19, 326, 0, 0, 0},
    {36, 327, 456, 375, 407},
    {38, 328, 457, 397, 408},
    {33, 329, 458, 388, 409},
    {37, 331, 459, 371, 411},
    {35, 335, 461, 373, 415},
    {39, 333, 460, 372, 413},
    {40, 336, 462, 401, 416},
    {34, 337, 463, 374, 417},
    {45, 338, 0, 402, 418},
    {46, 339, 0, 403, 419},
    {'1', '1', '!', 0, 376},
    {'2', '2', '@', 0, 377},
    {'3', '3', '#', 0, 378},
    {'4', '4', '$', 0, 379},
    {'5', '5', '%', 0, 380},
    {'6', '6', '^', 0, 381},
    {'7', '7', '&', 0, 382},
    {'8', '8', '*', 0, 383},
    {'9', '9', '(', 0, 384},
    {'0', '0', ')', 0, 385},
    {'A', 'a', 'A', 1, 286},
    {'B', 'b', 'B', 2, 304},
    {'C', 'c', 'C', 3, 302},
    {'D', 'd', 'D', 4, 288},
    {'E', 'e', 'E', 5, 274},
    {'F', 'f', 'F', 6, 289},
    {'G', 'g', 'G', 7, 290},
    {'H', 'h', 'H', 8, 291},
    {'I', 'i', 'I', 9, 279},
    {'J', 'j', 'J', 10, 292},
    {'K', 'k', 'K', 11, 293},
    {'L', 'l', 'L', 12, 294},
    {'M', 'm', 'M', 13, 306},
    {'N', 'n', 'N', 14, 305},
    {'O', 'o', 'O', 15, 280},
    {'P', 'p', 'P', 16, 281},
    {'Q', 'q', 'Q', 17, 272},
    {'R', 'r', 'R', 18, 275},
    {'S', 's', 'S', 19, 287},
    {'T', 't', 'T', 20, 276},
    {'U', 'u', 'U', 21, 278},
    {'V', 'v', 'V', 22, 303},
    {'W', 'w', 'W', 23, 273},
    {'X', 'x', 'X', 24, 301},
    {'Y', 'y', 'Y', 25, 277},
    {'Z', 'z', 'Z', 26, 300},
    {112, 315, 340, 350, 360},
    {113, 316, 341, 351, 361},
    {114, 317, 342, 352, 362},
    {115, 318, 343, 353, 363},
    {116, 319, 344, 354, 364},
    {117, 320, 345, 355, 365},
    {118, 321, 346, 356, 366},
    {119, 322, 347, 357, 367},
    {120, 323, 348, 358, 368},
    {121, 324, 349, 359, 369},
    {122, 389, 391, 393, 395},
    {123, 390, 392, 394, 396},
    {186, ';', ':', 0, 0},
    {187, '=', '+', 0, 0},
    {188, ',', '<', 0, 0},
    {189, '-', '_', 0, 0},
    {190, '.', '>', 0, 0},
    {191, '/', '?', 0, 0},
    {192, '`', '~', 0, 0},
    {219, '[', '{', 0, 0},
    {220, '\\', '|', 0, 0},
    {221, ']', '}', 0, 0},
    {222, '\'', '"', 0, 0},
    {226, '\\', '|', 0, 0},
    {96, '0', '0', 0, 385},
    {97, '1', '1', 0, 376},
    {98, '2', '2', 0, 377},
    {99, '3', '3', 0, 378},
    {100, '4', '4', 0, 379},
    {101, '5', '5', 0, 380},
    {102, '6', '6', 0, 381},
    {103, '7', '7', 0, 382},
    {104, '8', '8', 0, 383},
    {105, '9', '9', 0, 384},
    {106, '*', 0, 0, 0},
    {107, '+', 0, 0, 0},
    {109, '-', 0, 0, 0},
    {110, '.', 0, 0, 0},
    {111, '/', 0, 0, 0},
};
// Rows and count have to be changed together, so a row lost in an edit stops the build.
static_assert(std::size(kKeyTable) == 92);

// Used first on the Portuguese (Brazil) ABNT layout.
constexpr KeyRow kKeyTableAbnt[] = {
    {49, '1', '!', latin1(0xB9), 376},
    {50, '2', '@', latin1(0xB2), 377},
    {51, '3', '#', latin1(0xB3), 378},
    {52, '4', '$', latin1(0xA3), 379},
    {53, '5', '%', latin1(0xA2), 380},
    {54, '6', '^', latin1(0xAC), 381},
    {187, '=', '+', latin1(0xA7), 0},
    {186, latin1(0xE7), latin1(0xC7), 0, 0},
    {191, ';', ':', 0, 0},
    {192, '\'', '"', 0, 0},
    {219, '`', latin1(0xB4), 0, 0},
    {220, ']', '}', latin1(0xBA), 0},
    {221, '[', '{', latin1(0xAA), 0},
    {222, '^', '~', 0, 0},
    {226, '\\', '|', 0, 0},
    {193, '/', '?', latin1(0xB0), 0},
};
static_assert(std::size(kKeyTableAbnt) == 16);

// Compared with the high word of the layout handle, which tells the physical layout. The low word,
// the input language, is not used: Portuguese typed on a US keyboard has 1033 in the high word and
// stays with kKeyTable.
constexpr int kAbntLanguage = 1046;

// A linear search that returns the first match, or null for a key the table lacks. It is constexpr
// because column() runs it while kKeyNames is being built at compile time.
constexpr const KeyRow* findRow(std::span<const KeyRow> table, int vk) {
  for (const KeyRow& row : table)
    if (row.vk == vk) return &row;
  return nullptr;
}

enum Column { kPlain, kShift, kControl, kAlt };

// Looks in kKeyTable alone, so the codes behind the key names are the same on every keyboard
// layout. A key without a row gives 0, the same value as a combination without a code.
constexpr int column(int vk, Column c) {
  const KeyRow* row = findRow(kKeyTable, vk);
  if (!row) return 0;
  switch (c) {
    case kPlain: return row->plain;
    case kShift: return row->shift;
    case kControl: return row->control;
    case kAlt: return row->alt;
  }
  return 0;
}

// Several names may share a code and several codes may have close names. K_grave and K_quoteleft
// both read as 96, but 96 is named K_grave, the earlier row; likewise 8 is named K_BS and not
// K_cH.
struct KeyName {
  const char* name;
  int code;
};

// The four names of a movement key and of a function key take their codes from the key table.
#define ZOPWIN_MOVE(KEY, VK)                                                                 \
  {"K_" #KEY, column(VK, kPlain)}, {"K_s" #KEY, column(VK, kShift)},                           \
      {"K_c" #KEY, column(VK, kControl)}, {"K_m" #KEY, column(VK, kAlt)}
// #D[0] is the first character of the argument turned into text: ZOPWIN_DIGIT(5) gives {"K_5",
// '5'} and {"K_m5", 380}.
#define ZOPWIN_DIGIT(D) {"K_" #D, #D[0]}, {"K_m" #D, column(#D[0], kAlt)}
// Both cases are passed because the preprocessor cannot convert one to the other. ZOPWIN_LETTER(A,
// a) gives K_A 65, K_a 97, K_cA 'A' - 'A' + 1 = 1 and K_mA 286.
#define ZOPWIN_LETTER(U, L)                                                                  \
  {"K_" #U, #U[0]}, {"K_" #L, #L[0]}, {"K_c" #U, #U[0] - 'A' + 1}, {"K_m" #U, column(#U[0], kAlt)}
// Function keys have consecutive virtual keys from 112, hence 111 + N: ZOPWIN_FKEY(1) reads row
// 112 and gives 315, 340, 350 and 360.
#define ZOPWIN_FKEY(N)                                                                       \
  {"K_F" #N, column(111 + N, kPlain)}, {"K_sF" #N, column(111 + N, kShift)},                   \
      {"K_cF" #N, column(111 + N, kControl)}, {"K_mF" #N, column(111 + N, kAlt)}

// The first row with a matching code or name wins.
constexpr KeyName kKeyNames[] = {
    {"K_exclam", 33}, {"K_grave", 96}, {"K_quotedbl", 34}, {"K_numbersign", 35},
    {"K_dollar", 36}, {"K_percent", 37}, {"K_ampersand", 38}, {"K_apostrophe", 39},
    {"K_parentleft", 40}, {"K_parentright", 41}, {"K_asterisk", 42}, {"K_plus", 43},
    {"K_comma", 44}, {"K_minus", 45}, {"K_period", 46}, {"K_slash", 47},
    {"K_colon", 58}, {"K_semicolon", 59}, {"K_less", 60}, {"K_equal", 61},
    {"K_greater", 62}, {"K_question", 63}, {"K_bracketleft", 91}, {"K_backslash", 92},
    {"K_bracketright", 93}, {"K_circum", 94}, {"K_underscore", 95}, {"K_quoteleft", 96},
    {"K_at", 64}, {"K_braceleft", 123}, {"K_bar", 124}, {"K_braceright", 125},
    {"K_tilde", 126},
    {"K_ESC", 27}, {"K_BS", 8}, {"K_PAUSE", 326}, {"K_CR", 13}, {"K_sCR", 270}, {"K_SP", 32},
    {"K_sSP", 464}, {"K_cSP", 465}, {"K_TAB", 9}, {"K_sTAB", 271}, {"K_cTAB", 404},
    {"K_mTAB", 421},
    ZOPWIN_MOVE(HOME, 36), ZOPWIN_MOVE(UP, 38), ZOPWIN_MOVE(PGUP, 33), ZOPWIN_MOVE(LEFT, 37),
    ZOPWIN_MOVE(RIGHT, 39), ZOPWIN_MOVE(END, 35), ZOPWIN_MOVE(DOWN, 40), ZOPWIN_MOVE(PGDN, 34),
    {"K_INS", 338}, {"K_cINS", 402}, {"K_mINS", 418}, {"K_DEL", 339}, {"K_cDEL", 403},
    {"K_mDEL", 419}, {"K_MIDDLE", 332}, {"K_cMIDDLE", 399},
    ZOPWIN_DIGIT(0), ZOPWIN_DIGIT(1), ZOPWIN_DIGIT(2), ZOPWIN_DIGIT(3), ZOPWIN_DIGIT(4),
    ZOPWIN_DIGIT(5), ZOPWIN_DIGIT(6), ZOPWIN_DIGIT(7), ZOPWIN_DIGIT(8), ZOPWIN_DIGIT(9),
    ZOPWIN_LETTER(A, a), ZOPWIN_LETTER(B, b), ZOPWIN_LETTER(C, c), ZOPWIN_LETTER(D, d),
    ZOPWIN_LETTER(E, e), ZOPWIN_LETTER(F, f), ZOPWIN_LETTER(G, g), ZOPWIN_LETTER(H, h),
    ZOPWIN_LETTER(I, i), ZOPWIN_LETTER(J, j), ZOPWIN_LETTER(K, k), ZOPWIN_LETTER(L, l),
    ZOPWIN_LETTER(M, m), ZOPWIN_LETTER(N, n), ZOPWIN_LETTER(O, o), ZOPWIN_LETTER(P, p),
    ZOPWIN_LETTER(Q, q), ZOPWIN_LETTER(R, r), ZOPWIN_LETTER(S, s), ZOPWIN_LETTER(T, t),
    ZOPWIN_LETTER(U, u), ZOPWIN_LETTER(V, v), ZOPWIN_LETTER(W, w), ZOPWIN_LETTER(X, x),
    ZOPWIN_LETTER(Y, y), ZOPWIN_LETTER(Z, z),
    ZOPWIN_FKEY(1), ZOPWIN_FKEY(2), ZOPWIN_FKEY(3), ZOPWIN_FKEY(4), ZOPWIN_FKEY(5),
    ZOPWIN_FKEY(6), ZOPWIN_FKEY(7), ZOPWIN_FKEY(8), ZOPWIN_FKEY(9), ZOPWIN_FKEY(10),
    ZOPWIN_FKEY(11), ZOPWIN_FKEY(12),
};
// The macros expand to 32 movement, 20 digit, 104 letter and 48 function key rows; with the 53
// written out that makes 257.
static_assert(std::size(kKeyNames) == 257);

#undef ZOPWIN_MOVE
#undef ZOPWIN_DIGIT
#undef ZOPWIN_LETTER
#undef ZOPWIN_FKEY

// GetKeyState returns a short whose top bit means pressed, so a pressed key reads as negative. The
// state belongs to the message last taken from the queue, not to the keyboard at this instant,
// which keeps it in step with the key being translated.
bool down(int vk) { return GetKeyState(vk) < 0; }

}  // namespace

// Returns 0 when the key has no row or the modifiers have no code in it; zopwinKeyEvent then runs
// no callback.
int zopwinKeyCode(int vk) {
  const KeyRow* row = nullptr;
  // Asked for at each key, so a change of layout by the user takes effect with the next one.
  HKL layout = GetKeyboardLayout(0);
  if (HIWORD(reinterpret_cast<UINT_PTR>(layout)) == kAbntLanguage) row = findRow(kKeyTableAbnt, vk);
  // The ABNT table holds just the keys that differ, and the others fall through to the common
  // table. A row found there is final even if the chosen column is 0: key 187 with Alt gives no
  // code on that layout.
  if (!row) row = findRow(kKeyTable, vk);
  if (!row) return 0;
  bool alt = down(VK_MENU), control = down(VK_CONTROL);
  // Alt with Control is how AltGr arrives.
  if (control) return row->control;
  // Control has been tested before Alt, so AltGr reads the control column: AltGr with 1 on ABNT
  // gives 0xB9 - 256 = -71. Shift plays no part once either of them is down.
  if (alt) return row->alt;
  // The low bit is the toggle state, not whether the key is held. Caps Lock and Shift cancel out:
  // the A key gives 'A' with one of them and 'a' with both.
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  return caps != down(VK_SHIFT) ? row->shift : row->plain;
}

// The result is a literal of the table or the static buffer below, which the next unnamed code
// overwrites. A caller that goes on to run other code has to copy it, as zopwinKeyCallback does.
const char* zopwinKeyName(int code) {
  for (const KeyName& k : kKeyNames)
    if (k.code == code) return k.name;
  static char single[2];
  // Negative codes return to their character byte: -25 becomes 0xE7.
  single[0] = static_cast<char>(code);
  single[1] = '\0';
  return single;
}

// Names are compared with case, since "K_a" is 97 and "K_A" is 65. A null name gives 0.
int zopwinKeyFromName(const char* name) {
  if (!name) return 0;
  for (const KeyName& k : kKeyNames)
    if (std::strcmp(k.name, name) == 0) return k.code;
  // The signed cast makes the one-character names of zopwinKeyName read back as the same code:
  // byte 0xE7 gives -25, as latin1(0xE7) does.
  return static_cast<signed char>(name[0]);
}
