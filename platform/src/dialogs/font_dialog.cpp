// ChooseFont: the modal font dialog. It disables its owner, shows a dialog window, delivers what
// is already pending in its nested loop and takes its answer from the scripted answers (a font,
// or a cancel). On a screen, or when a test asks for it, a person answers: the families the
// layer's fonts offer, their styles, sizes in points, the effects the flags ask for and a sample
// in the chosen font, with OK and Cancel. Otherwise it cancels. Every call is logged.
#include <win32/comdlg.h>
#include <win32/testing.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/answers.h"
#include "dialogs/dialog_window.h"
#include "display/display.h"
#include "gdi/font.h"
#include "reset.h"

namespace dialogs {
namespace {

// An answer: a font, a cancel (no font), or "run the dialog" (shown).
struct FontAnswer {
  // Read when `shown` is false; an empty value then means cancel.
  std::optional<LOGFONTA> font;
  bool shown = false;
};

// Shared by ChooseFontA and the plat_test functions: tests add answers at the back, and each valid
// call takes one from the front.
struct FontDialogs {
  std::deque<FontAnswer> answers;
  std::vector<PlatFontDialogCall> log;
};
// A local static is built on first use, so it is ready even if another file's static initializer
// gets here first.
FontDialogs& fonts() {
  static FontDialogs f;
  return f;
}

// Assigns into the same object, so a log reference a test already holds stays valid and becomes
// empty.
void reset_fonts() { fonts() = FontDialogs{}; }
// Exists for its initializer: the comma expression registers the reset at program start and then
// yields true.
[[maybe_unused]] const bool registered = (plat::register_reset(plat::kResetUser, reset_fonts), true);

// The order is fixed by the bits of Choice::style: 1 is Italic, 2 is Bold and 3 is both. The list
// box shows them in this order, so its index is the style.
constexpr const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The combo box is filled in this order, and read_controls uses its index directly in this table.
constexpr struct {
  const char* name;
  COLORREF color;
} kColors[] = {
    {"Black", RGB(0, 0, 0)},        {"Maroon", RGB(128, 0, 0)},    {"Green", RGB(0, 128, 0)},
    {"Olive", RGB(128, 128, 0)},    {"Navy", RGB(0, 0, 128)},      {"Purple", RGB(128, 0, 128)},
    {"Teal", RGB(0, 128, 128)},     {"Gray", RGB(128, 128, 128)},  {"Silver", RGB(192, 192, 192)},
    {"Red", RGB(255, 0, 0)},        {"Lime", RGB(0, 255, 0)},      {"Yellow", RGB(255, 255, 0)},
    {"Blue", RGB(0, 0, 255)},       {"Fuchsia", RGB(255, 0, 255)}, {"Aqua", RGB(0, 255, 255)},
    {"White", RGB(255, 255, 255)},
};
constexpr int kDpi = 96;

// What the person has chosen so far.
struct Choice {
  std::string face;
  int style = 0;   // index into kStyles: bit 0 italic, bit 1 bold
  int points = 0;  // 0: none chosen
  bool underline = false, strikeout = false;
  COLORREF color = 0;
};

// Lives on the stack of ChooseFontA and is reached by font_proc through DWLP_USER, so the window
// is destroyed before it goes.
struct Session {
  CHOOSEFONTA* cf = nullptr;
  HWND dialog = nullptr;
  Choice choice;
  // Owned here. The sample control draws with it, so it may be deleted only after the control has
  // another font or is gone.
  HFONT sample_font = nullptr;
  Commands* commands = nullptr;
};

INT_PTR CALLBACK font_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<Session*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      // The queue exists only while run_dialog waits, so notifications sent while the controls are
      // being filled are dropped.
      if (!s || !s->commands) return FALSE;
      s->commands->emplace_back(LOWORD(wp), HIWORD(wp));
      return TRUE;
    case WM_CTLCOLORSTATIC:
      // The sample shows the chosen colour.
      if (!s || GetDlgCtrlID(reinterpret_cast<HWND>(lp)) != kPlatFontSample) return FALSE;
      SetTextColor(reinterpret_cast<HDC>(wp), s->choice.color);
      SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_BTNFACE));
      // For this message a dialog procedure returns the brush itself, not TRUE. System colour
      // brushes are shared and must not be deleted.
      return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    default: return FALSE;
  }
}

// Pixels to points, rounded to nearest, with the sign ignored: -13 gives (936 + 48) / 96 = 10. A
// height of 0 means no size was chosen.
int points_of(LONG height) {
  if (height == 0) return 0;
  const LONG px = height < 0 ? -height : height;
  return static_cast<int>((px * 72 + kDpi / 2) / kDpi);
}

BYTE pitch_family(const std::string& face) {
  if (face == "Liberation Mono") return FIXED_PITCH | FF_MODERN;
  if (face == "Liberation Serif") return VARIABLE_PITCH | FF_ROMAN;
  return VARIABLE_PITCH | FF_SWISS;
}

LOGFONTA logfont_of(const Choice& c) {
  LOGFONTA lf{};
  // Points to pixels, rounded; the minus sign asks for the em height, not the cell height. 10
  // points give (960 + 36) / 72 = 13, so -13, which points_of turns back into 10.
  lf.lfHeight = -((c.points * kDpi + 36) / 72);
  lf.lfWeight = (c.style & 2) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (c.style & 1) ? 1 : 0;
  lf.lfUnderline = c.underline ? 1 : 0;
  lf.lfStrikeOut = c.strikeout ? 1 : 0;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_STROKE_PRECIS;
  lf.lfClipPrecision = CLIP_STROKE_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = pitch_family(c.face);
  // A name longer than 31 characters is cut, and the ending zero is still written.
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", c.face.c_str());
  return lf;
}

// The list box item whose text is `text`, or -1.
int find_item(HWND list, const char* text) {
  // Starting at -1 searches the whole list from its first item.
  return static_cast<int>(
      SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
}

std::string item_text(HWND list, int i) {
  const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (i < 0 || n < 0) return {};
  // LB_GETTEXTLEN does not count the ending zero that LB_GETTEXT writes, hence one extra byte,
  // removed again by the resize.
  std::string t(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(n));
  return t;
}

void update_sample(Session& s) {
  HWND sample = GetDlgItem(s.dialog, kPlatFontSample);
  if (!sample) return;
  LOGFONTA lf = logfont_of(s.choice);
  // With no size chosen the height would be 0, so the sample uses a fixed one. The choice itself
  // stays at 0, and OK still refuses it.
  if (s.choice.points == 0) lf.lfHeight = -12;
  HFONT f = CreateFontIndirectA(&lf);
  SendMessageA(sample, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
  // The old font is deleted only after the control has been given the new one.
  if (s.sample_font) DeleteObject(s.sample_font);
  s.sample_font = f;
  // A change of colour needs a repaint too, since font_proc sets the colour when the control
  // draws.
  InvalidateRect(sample, nullptr, TRUE);
}

// The choice from the controls' state.
void read_controls(Session& s) {
  // A list with no selection reports -1 and leaves the earlier value alone, so a choice from the
  // caller's record survives until the person picks another.
  HWND d = s.dialog;
  const int face = static_cast<int>(SendDlgItemMessageA(d, kPlatFontFaceList, LB_GETCURSEL, 0, 0));
  if (face >= 0) s.choice.face = item_text(GetDlgItem(d, kPlatFontFaceList), face);
  const int style = static_cast<int>(SendDlgItemMessageA(d, kPlatFontStyleList, LB_GETCURSEL, 0, 0));
  if (style >= 0) s.choice.style = style;
  const int size = static_cast<int>(SendDlgItemMessageA(d, kPlatFontSizeList, LB_GETCURSEL, 0, 0));
  if (size >= 0) s.choice.points = std::atoi(item_text(GetDlgItem(d, kPlatFontSizeList), size).c_str());
  // Without CF_EFFECTS these controls are not created, and reading them would clear the caller's
  // underline and strikeout.
  if (s.cf->Flags & CF_EFFECTS) {
    s.choice.underline = IsDlgButtonChecked(d, kPlatFontUnderline) == BST_CHECKED;
    s.choice.strikeout = IsDlgButtonChecked(d, kPlatFontStrikeOut) == BST_CHECKED;
    const int color = static_cast<int>(SendDlgItemMessageA(d, kPlatFontColorCombo, CB_GETCURSEL, 0, 0));
    if (color >= 0 && color < static_cast<int>(std::size(kColors))) s.choice.color = kColors[color].color;
  }
}

// The initial choice: the caller's LOGFONT (CF_INITTOLOGFONTSTRUCT), style name (CF_USESTYLE),
// point size and colour; what is missing starts at the first family, Regular and none.
Choice initial_choice(const CHOOSEFONTA& cf, const std::vector<std::string>& families) {
  Choice c;
  c.color = (cf.Flags & CF_EFFECTS) ? cf.rgbColors : 0;
  if (cf.Flags & CF_INITTOLOGFONTSTRUCT) {
    const LOGFONTA& lf = *cf.lpLogFont;
    // lfFaceName may fill all its characters without an ending zero; the extra byte here supplies
    // one.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    // An empty face is not mapped, so it matches no family and the first family is used below.
    const std::string mapped = face[0] ? gdi::map_family(lf) : "";
    for (const std::string& f : families)
      if (strcasecmp(f.c_str(), face) == 0 || f == mapped) c.face = f;
    // A weight of FW_SEMIBOLD or more counts as bold: weight 700 with italic gives 2 | 1 = 3,
    // "Bold Italic".
    c.style = (lf.lfWeight >= FW_SEMIBOLD ? 2 : 0) | (lf.lfItalic ? 1 : 0);
    c.points = points_of(lf.lfHeight);
    c.underline = lf.lfUnderline != 0;
    c.strikeout = lf.lfStrikeOut != 0;
  }
  // Comes after the LOGFONT, so a known style name overrides its weight and italic. An unknown
  // name changes nothing.
  if ((cf.Flags & CF_USESTYLE) && cf.lpszStyle)
    for (int i = 0; i < 4; i++)
      if (strcasecmp(cf.lpszStyle, kStyles[i]) == 0) c.style = i;
  // With no families at all the face stays empty, and OK will not close the dialog.
  if (c.face.empty() && !families.empty()) c.face = families.front();
  return c;
}

bool size_allowed(const CHOOSEFONTA& cf, int points) {
  if (!(cf.Flags & CF_LIMITSIZE)) return true;
  // A maximum of 0 or less means no upper limit: a minimum of 10 with a maximum of 0 allows 10 and
  // above.
  return points >= cf.nSizeMin && (cf.nSizeMax <= 0 || points <= cf.nSizeMax);
}

// Builds the controls, sets them to the initial choice and runs the dialog's loop. True when OK
// took a font.
bool run_dialog(Session& s) {
  CHOOSEFONTA& cf = *s.cf;
  std::vector<std::string> families = gdi::font_families();
  if (cf.Flags & CF_FIXEDPITCHONLY)
    families.erase(std::remove_if(families.begin(), families.end(),
                                  [](const std::string& f) { return f != "Liberation Mono"; }),
                   families.end());
  // The families are filtered first, so the starting face is one that the list will show.
  s.choice = initial_choice(cf, families);
  auto add = [&](const char* cls, const char* text, DWORD style, int id, int x, int y, int cx, int cy, DWORD ex = 0) {
    return add_control(s.dialog, cls, text, style, id, x, y, cx, cy, ex);
  };
  // No LBS_SORT: the styles must keep the order of kStyles and the sizes their numeric order.
  const DWORD list_style = WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;
  add("Static", "Font:", SS_LEFT, -1, 10, 8, 150, 16);
  HWND faces = add("ListBox", "", list_style | WS_GROUP, kPlatFontFaceList, 10, 24, 150, 120, WS_EX_CLIENTEDGE);
  add("Static", "Font style:", SS_LEFT, -1, 170, 8, 100, 16);
  HWND styles = add("ListBox", "", list_style | WS_GROUP, kPlatFontStyleList, 170, 24, 100, 120, WS_EX_CLIENTEDGE);
  add("Static", "Size:", SS_LEFT, -1, 280, 8, 60, 16);
  HWND sizes = add("ListBox", "", list_style | WS_GROUP, kPlatFontSizeList, 280, 24, 60, 120, WS_EX_CLIENTEDGE);
  add("Button", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, 350, 24, 72, 24);
  add("Button", "Cancel", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, IDCANCEL, 350, 54, 72, 24);
  for (const std::string& f : families) SendMessageA(faces, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  for (const char* st : kStyles) SendMessageA(styles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(st));
  std::vector<int> points;
  for (int p : kSizes)
    if (size_allowed(cf, p)) points.push_back(p);
  // The caller's own size is listed as well when the limits allow it: 13 is added and sorted in
  // between 12 and 14.
  if (s.choice.points > 0 && size_allowed(cf, s.choice.points) &&
      std::find(points.begin(), points.end(), s.choice.points) == points.end()) {
    points.push_back(s.choice.points);
    std::sort(points.begin(), points.end());
  }
  for (int p : points) SendMessageA(sizes, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_string(p).c_str()));
  // If the face is not in the list, find_item gives -1, which clears the selection.
  SendMessageA(faces, LB_SETCURSEL, static_cast<WPARAM>(find_item(faces, s.choice.face.c_str())), 0);
  SendMessageA(styles, LB_SETCURSEL, static_cast<WPARAM>(s.choice.style), 0);
  if (s.choice.points > 0) {
    const int at = find_item(sizes, std::to_string(s.choice.points).c_str());
    SendMessageA(sizes, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
  }
  if (cf.Flags & CF_EFFECTS) {
    add("Button", "Effects", BS_GROUPBOX, -1, 10, 154, 150, 112);
    add("Button", "Strikeout", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, kPlatFontStrikeOut, 20, 172, 130, 20);
    add("Button", "Underline", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, kPlatFontUnderline, 20, 194, 130, 20);
    add("Static", "Color:", SS_LEFT, -1, 20, 218, 130, 16);
    // The height of 200 includes the dropped-down list.
    HWND colors = add("ComboBox", "", WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, kPlatFontColorCombo,
                      20, 234, 130, 200);
    int current = 0;
    for (size_t i = 0; i < std::size(kColors); i++) {
      SendMessageA(colors, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kColors[i].name));
      if (kColors[i].color == s.choice.color) current = static_cast<int>(i);
    }
    SendMessageA(colors, CB_SETCURSEL, static_cast<WPARAM>(current), 0);
    // A colour outside the table falls back to the first entry, Black. The choice follows, so that
    // the sample agrees with the combo box.
    s.choice.color = kColors[current].color;
    CheckDlgButton(s.dialog, kPlatFontStrikeOut, s.choice.strikeout ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(s.dialog, kPlatFontUnderline, s.choice.underline ? BST_CHECKED : BST_UNCHECKED);
  }
  add("Button", "Sample", BS_GROUPBOX, -1, 170, 154, 252, 112);
  add("Static", "AaBbYyZz", SS_CENTER | SS_NOPREFIX, kPlatFontSample, 180, 172, 232, 86);
  // Needs the sample control, so it comes after all of them have been created.
  update_sample(s);
  SendMessageA(s.dialog, DM_SETDEFID, IDOK, 0);
  SetFocus(faces);
  Commands commands;
  s.commands = &commands;
  bool chosen = false;
  // Handles one queued command; true ends the loop. Cancel leaves `chosen` false.
  auto command = [&](int id, int code) {
    if (id == IDCANCEL) return true;
    if (id == IDOK) {
      // The controls are read once more, so OK takes what they show now and not what the last
      // notification left.
      read_controls(s);
      if (s.choice.face.empty() || s.choice.points <= 0) {
        MessageBeep(0);  // nothing to take yet: the dialog stays
        return false;
      }
      chosen = true;
      return true;
    }
    const bool list_change = (id == kPlatFontFaceList || id == kPlatFontStyleList || id == kPlatFontSizeList) &&
                             (code == LBN_SELCHANGE || code == LBN_DBLCLK);
    const bool effect = ((id == kPlatFontUnderline || id == kPlatFontStrikeOut) && code == BN_CLICKED) ||
                        (id == kPlatFontColorCombo && code == CBN_SELCHANGE);
    // A double click in a list counts as a plain change here and does not close the dialog.
    if (list_change || effect) {
      read_controls(s);
      update_sample(s);
    }
    return false;
  };
  modal_loop(s.dialog, commands, command);
  // The queue is a local, so font_proc must not see it after this function returns.
  s.commands = nullptr;
  // If the window was destroyed during the loop, the call counts as cancelled even after OK.
  return chosen && IsWindow(s.dialog);
}

// Fills the caller's record with the choice, as the caller reads it.
void fill_record(CHOOSEFONTA& cf, const Choice& c) {
  *cf.lpLogFont = logfont_of(c);
  // The choice may still carry effects from the caller's LOGFONT; without CF_EFFECTS they are not
  // handed back.
  if (!(cf.Flags & CF_EFFECTS)) cf.lpLogFont->lfUnderline = cf.lpLogFont->lfStrikeOut = 0;
  // Tenths of a point: 12 points are stored as 120.
  cf.iPointSize = c.points * 10;
  if (cf.Flags & CF_EFFECTS) cf.rgbColors = c.color;
  cf.nFontType = static_cast<WORD>(SCREEN_FONTTYPE | ((c.style & 2) ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                   ((c.style & 1) ? ITALIC_FONTTYPE : 0));
  // Writes the style's name and its ending zero, at most 12 bytes for "Bold Italic", into the
  // caller's buffer.
  if ((cf.Flags & CF_USESTYLE) && cf.lpszStyle) std::snprintf(cf.lpszStyle, LF_FACESIZE, "%s", kStyles[c.style]);
}

}  // namespace
}  // namespace dialogs

BOOL ChooseFontA(LPCHOOSEFONTA cf) {
  dialogs::FontDialogs& f = dialogs::fonts();
  // A call refused here is not logged and uses up no scripted answer.
  if (!cf || cf->lStructSize != sizeof(CHOOSEFONTA) || !cf->lpLogFont) {
    dialogs::answers().comdlg_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  HWND owner = cf->hwndOwner && IsWindow(cf->hwndOwner) ? cf->hwndOwner : nullptr;
  PlatFontDialogCall call{};
  call.owner = owner;
  call.flags = cf->Flags;
  // Copied now, because a chosen font overwrites the caller's record.
  call.initial = *cf->lpLogFont;
  f.log.push_back(call);
  // Kept as an index because a font dialog opened while messages are delivered would add to the
  // log and could move the entries.
  size_t index = f.log.size() - 1;

  // Taken before the dialog exists, so a nested call gets the next answer and not this one.
  std::optional<dialogs::FontAnswer> answer;
  if (!f.answers.empty()) {
    answer = f.answers.front();
    f.answers.pop_front();
  }
  dialogs::ModalOwner modal(owner);
  dialogs::Session s;
  s.cf = cf;
  s.dialog = dialogs::create_dialog(modal.root(), WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                    WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, dialogs::centred(438, 310), "Font",
                                    dialogs::font_proc, reinterpret_cast<LONG_PTR>(&s));
  if (s.dialog) {
    SendMessageA(s.dialog, WM_INITDIALOG, 0, 0);
    ShowWindow(s.dialog, SW_SHOWNORMAL);
  }
  bool alive = dialogs::pump_pending();
  bool chosen = false;
  // A scripted answer decides for itself whether the dialog is run; the display matters only when
  // there is none.
  const bool shown = answer ? answer->shown : display::on_screen();
  if (answer && !answer->shown) {
    f.log[index].answered = true;
    if (answer->font) {
      *cf->lpLogFont = *answer->font;
      // The point size in tenths, from the em height at the screen's 96 dots per inch.
      LONG h = answer->font->lfHeight < 0 ? -answer->font->lfHeight : answer->font->lfHeight;
      // The division drops the remainder: height 16 gives 120, height 13 gives 97.
      cf->iPointSize = INT(h * 720 / 96);
      cf->nFontType = 0x0004;
      chosen = true;
    }
  } else if (shown && alive && s.dialog && IsWindow(s.dialog)) {
    // True when a test asked for the dialog, false when it runs because there is a screen.
    f.log[index].answered = answer.has_value();
    chosen = dialogs::run_dialog(s);
    // Done only after OK, so a cancel leaves the caller's record as it was.
    if (chosen) dialogs::fill_record(*cf, s.choice);
  }
  f.log[index].chosen = chosen;
  modal.restore();
  if (s.dialog && IsWindow(s.dialog)) DestroyWindow(s.dialog);
  // Comes after the window is destroyed, since its sample control was using this font.
  if (s.sample_font) DeleteObject(s.sample_font);
  // Cleared for a cancel too, so that a caller who gets FALSE can tell a cancel from an error.
  dialogs::answers().comdlg_error = 0;
  return chosen ? TRUE : FALSE;
}

void plat_test_answer_font_dialog(const LOGFONTA& chosen) { dialogs::fonts().answers.push_back({chosen, false}); }
void plat_test_cancel_font_dialog() { dialogs::fonts().answers.push_back({std::nullopt, false}); }
// This answer makes the next call run the real dialog, even without a screen; the test then drives
// its controls.
void plat_test_show_font_dialog() { dialogs::fonts().answers.push_back({std::nullopt, true}); }
// A live reference: later calls add to it, and a reset empties it.
const std::vector<PlatFontDialogCall>& plat_test_font_dialog_log() { return dialogs::fonts().log; }
