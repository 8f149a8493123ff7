// Text-editing setters of texts, multilines and editable lists: mask, length limit, appending,
// tab size, caret, insertion, typed selection replacement, selection, read-only state and the
// drop-down state; with the line-end and line/column conversions they share.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zopmask.h"
#include "win/zopwinattr.h"

namespace {

// Carries out attribute changes on the Windows edit controls behind texts, multilines and editable
// lists. The setters check the element's class and mostly return without effect when it has no
// window; the mask and append setters work through the VALUE attribute instead. Multiline
// positions given as line and column pass through zopwinLineColToPos, which turns them into the
// character index that EM_SETSEL needs. A text's mask lives in a record attached to the element,
// which is released by zopwinMaskRecordFree.
const ZopClassNames& N = zopClassName;

bool is(const Zhandle* e, const char* c) { return e && e->className == c; }

bool editsText(const Zhandle* e) { return is(e, N.text) || is(e, N.multiline) || is(e, N.list); }

// The edit window of a mapped text, multiline or editable list.
HWND editOf(Zhandle* e) { return editsText(e) && zopwinWindowOf(e) ? zopwinEditWindow(e) : nullptr; }

int sendInt(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return static_cast<int>(SendMessageA(window, message, wParam, lParam));
}

void select(HWND edit, int start, int end) {
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void focus(Zhandle* e) {
  if (HWND window = zopwinWindowOf(e)) SetFocus(window);
}

}  // namespace

// Counts the line feeds lacking a carriage return, then copies with one added before each.
// "a\nb\r\nc" has one such, so its 6 characters need 6 + 1 + 1 = 8 bytes. When nothing needs
// adding, or memory runs out, the input pointer itself comes back; the caller may free the result
// only when *allocated is 1.
char* zopwinToCrLf(const char* text, int* allocated) {
  *allocated = 0;
  if (!text) return nullptr;
  size_t extra = 0, length = 0;
  for (; text[length]; ++length)
    if (text[length] == '\n' && (length == 0 || text[length - 1] != '\r')) ++extra;
  if (!extra) return const_cast<char*>(text);
  char* out = static_cast<char*>(std::malloc(length + extra + 1));
  if (!out) return const_cast<char*>(text);
  size_t o = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out[o++] = '\r';
    out[o++] = text[i];
  }
  out[o] = '\0';
  *allocated = 1;
  return out;
}

// ---- mask ----------------------------------------------------------------------------------------

void zopwinMaskRecordFree(Zhandle* e) {
  auto* record = reinterpret_cast<ZopwinMaskRecord*>(zopAttribGetLocal(e, "__ZOPWIN_TXTINFO__"));
  if (!record) return;
  // Detached before it is freed, so the element never points to a released record.
  zopAttribSet(e, "__ZOPWIN_TXTINFO__", nullptr);
  zopTextMaskFree(record->mask);
  delete record;
}

void zopwinSetMask(Zhandle* e, const char*, const char* value) {
  if (!is(e, N.text)) return;
  ZopTextMaskNode* mask = value ? zopTextMaskCompile(value) : nullptr;
  auto* record = reinterpret_cast<ZopwinMaskRecord*>(zopAttribGetLocal(e, "__ZOPWIN_TXTINFO__"));
  // A null value and a mask that does not compile both end here, removing any earlier mask.
  if (!mask) {
    zopwinMaskRecordFree(e);
    return;
  }
  // The record stays off the element until the end, so code reached through the VALUE calls below
  // finds no half-changed record.
  zopAttribSet(e, "__ZOPWIN_TXTINFO__", nullptr);
  if (!record) record = new ZopwinMaskRecord{nullptr, 0};
  zopTextMaskFree(record->mask);
  record->mask = mask;
  const char* current = ZopGetAttribute(e, "VALUE");
  std::string text = current ? current : "";
  char completion[ZOP_MASK_COMPLETION_SIZE];
  record->match = zopTextMaskMatch(mask, text.c_str(), completion);
  // Text that cannot fit the mask is replaced by what the mask supplies for an empty text. Text
  // that fits keeps its characters and gains the completion: "12" with completion "-" becomes
  // "12-".
  if (record->match == 0) {
    record->match = zopTextMaskMatch(mask, "", completion);
    ZopStoreAttribute(e, "VALUE", completion);
  } else if (completion[0]) {
    ZopStoreAttribute(e, "VALUE", (text + completion).c_str());
  }
  zopAttribSet(e, "__ZOPWIN_TXTINFO__", record);
}

// ---- limits, read-only, appending, insertion -----------------------------------------------------

void zopwinSetNc(Zhandle* e, const char*, const char* value) {
  HWND window = editsText(e) ? zopwinWindowOf(e) : nullptr;
  if (!window || !value) return;
  WPARAM limit = static_cast<WPARAM>(zopIntOf(value));
  if (is(e, N.list))
    SendMessageA(window, CB_LIMITTEXT, limit, 0);
  else
    SendMessageA(window, EM_LIMITTEXT, limit, 0);
}

void zopwinSetReadOnly(Zhandle* e, const char*, const char* value) {
  if (HWND edit = editOf(e)) SendMessageA(edit, EM_SETREADONLY, zopwinExactly(value, "YES"), 0);
}

void zopwinSetAppend(Zhandle* e, const char*, const char* value) {
  if (!editsText(e)) return;
  const char* current = ZopGetAttribute(e, "VALUE");
  std::string text = current ? current : "";
  // The line break goes in before the new text, even when the present text is empty: "a" and "b"
  // give "a\nb".
  if (is(e, N.multiline)) text += '\n';
  if (value) text += value;
  ZopStoreAttribute(e, "VALUE", text.c_str());
}

void zopwinSetInsert(Zhandle* e, const char*, const char* value) {
  HWND edit = editOf(e);
  if (!edit || !value) return;
  int allocated = 0;
  char* text = zopwinToCrLf(value, &allocated);
  SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  if (allocated) std::free(text);
}

void zopwinSetSelectedText(Zhandle* e, const char*, const char* value) {
  HWND edit = editOf(e);
  if (!edit || !value) return;
  std::string text = value;
  // A read-only edit control ignores typed characters, so the style is lifted for the typing and
  // put back afterwards.
  bool readOnly = (GetWindowLongPtrA(edit, GWL_STYLE) & ES_READONLY) != 0;
  if (readOnly) SendMessageA(edit, EM_SETREADONLY, FALSE, 0);
  // The control measures and repaints once, after the last character.
  SendMessageA(edit, WM_SETREDRAW, FALSE, 0);
  // The first character replaces the selection and the rest follow at the caret. Reading bytes as
  // unsigned keeps those above 127 from becoming negative codes.
  for (unsigned char c : text) SendMessageA(edit, WM_CHAR, c, 1);
  SendMessageA(edit, WM_SETREDRAW, TRUE, 0);
  if (readOnly) SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
}

void zopwinSetTabSize(Zhandle* e, const char*, const char* value) {
  HWND window = is(e, N.multiline) ? zopwinWindowOf(e) : nullptr;
  if (!window) return;
  if (!value) {
    SendMessageA(window, EM_SETTABSTOPS, 0, 0);
  } else {
    int size = 0;
    if (!zopReadIntAt(value, 0, &size)) return;
    int width = 0, height = 0;
    zopwinGetCharSize(e, &width, &height);
    // Computed in long long and clamped because size comes from the attribute and the product
    // could overflow an int. A size of 4 with width 8 gives 4 * (8 / 4) = 8.
    int stop = static_cast<int>(std::clamp<long long>(static_cast<long long>(size) * (width / 4),
                                                      INT_MIN, INT_MAX));
    SendMessageA(window, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  }
  InvalidateRect(window, nullptr, TRUE);
}

// ---- caret and selection -------------------------------------------------------------------------

void zopwinCaretParse(const char* text, int* line, int* column) {
  if (!text) return;
  const char* comma = std::strchr(text, ',');
  if (!comma) return;
  std::string before(text, static_cast<size_t>(comma - text));
  zopReadIntAt(before.c_str(), 0, line);
  zopReadIntAt(comma + 1, 0, column);
}

int zopwinLineColToPos(Zhandle* e, int line, int column) {
  HWND window = zopwinWindowOf(e);
  if (!window) return 0;
  int start = sendInt(window, EM_LINEINDEX, static_cast<WPARAM>(zopwinIndexOf(line)));
  // A line below 1 or past the end falls back to the last line. Below 1 needs its own test, since
  // EM_LINEINDEX takes -1 to mean the caret's line.
  if (line < 1 || start < 0) {
    int lines = sendInt(window, EM_GETLINECOUNT);
    start = sendInt(window, EM_LINEINDEX, static_cast<WPARAM>(lines > 0 ? lines - 1 : 0));
    if (start < 0) start = 0;
  }
  int length = sendInt(window, EM_LINELENGTH, static_cast<WPARAM>(start));
  int offset = zopwinIndexOf(column);
  if (offset < 0) offset = 0;
  // If the line starts at 20 and has 5 characters, an offset of 9 gives 25, the end of that line.
  return start + (offset > length ? length : offset);
}

void zopwinSetCaret(Zhandle* e, const char*, const char* value) {
  if (!value || !zopwinWindowOf(e)) return;
  if (is(e, N.multiline)) {
    int line = 1, column = 1;
    zopwinCaretParse(value, &line, &column);
    HWND window = zopwinWindowOf(e);
    int lines = sendInt(window, EM_GETLINECOUNT);
    // A line past the end puts the caret at the very end of the text: zopwinLineColToPos cuts the
    // huge column down to the line's length.
    if (line > lines) {
      line = lines;
      column = 0x7FFFFFFF;
    }
    int position = zopwinLineColToPos(e, line, column);
    SetFocus(window);
    select(window, position, position);
    SendMessageA(window, EM_SCROLLCARET, 0, 0);
    return;
  }
  HWND edit = editOf(e);
  int p;
  if (!edit || !zopReadIntAt(value, 0, &p)) return;
  focus(e);
  select(edit, zopwinIndexOf(p), zopwinIndexOf(p));
}

// Multilines take "line,column:line,column", the others "start:end", all counted from 1. The end
// is exclusive: "2:5" becomes EM_SETSEL 1, 4 and selects characters 2 to 4. Values of zero or less
// are refused, because EM_SETSEL gives -1 a special meaning.
void zopwinSetSelection(Zhandle* e, const char*, const char* value) {
  HWND edit = editOf(e);
  if (!edit || !value) return;
  if (is(e, N.multiline)) {
    int n[4];
    if (zopReadInts(value, ",:,", n) != 4) return;
    int l1 = n[0], c1 = n[1], l2 = n[2], c2 = n[3];
    if (l1 <= 0 || c1 <= 0 || l2 <= 0 || c2 <= 0) return;
    select(edit, zopwinLineColToPos(e, l1, c1), zopwinLineColToPos(e, l2, c2));
  } else {
    int n[2];
    if (zopReadInts(value, ":", n) != 2) return;
    int start = n[0], end = n[1];
    if (start <= 0 || end <= 0) return;
    select(edit, start - 1, end - 1);
  }
  focus(e);
}

void zopwinSetShowDropdown(Zhandle* e, const char*, const char* value) {
  HWND window = is(e, N.list) ? zopwinWindowOf(e) : nullptr;
  if (!window || !value || !zopwinOnlyYes(e, "DROPDOWN")) return;
  SendMessageA(window, CB_SHOWDROPDOWN, zopwinExactly(value, "YES"), 0);
}
