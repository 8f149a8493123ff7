// Menus: the storage behind menu handles (items, submenus, state flags, check bitmaps), the
// menu bar of a window, the system menu, and the modal menu loops (TrackPopupMenu and the menu
// bar), which send the owner the menu notifications and take their choice from the scripted
// answers.
#include "menus/bar.h"
#include "display/display.h"
#include "menus/popup.h"
#include "user/queue.h"

#include <win32/headless.h>
#include <win32/kernel.h>
#include <win32/testing.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <functional>

namespace user {
namespace {

// One entry of a menu. For a popup entry `id` holds the submenu's handle value as passed in by the
// caller and `sub` the same handle; for other entries `sub` stays null. The bitmaps are plain
// handles that this code stores but does not delete.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::string text;
  HMENU sub = nullptr;
  HBITMAP unchecked = nullptr;
  HBITMAP checked = nullptr;
};
// `items` is in display order, and an index into it is the position that MF_BYPOSITION calls use.
// An insert or erase shifts the later positions and invalidates references into the vector.
struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};
struct Menus {
  // Owns every Menu, keyed by handle value. The handle table holds just the raw pointer, so a
  // handle must be freed there whenever its entry is erased here.
  std::map<uint32_t, std::unique_ptr<Menu>> all;
  // Filled on demand by GetSystemMenu. An entry can outlive its menu if the program destroys the
  // handle itself, hence the IsMenu check there.
  std::map<HWND, HMENU> system_menus;
  struct Answer {
    UINT id;
    bool help;  // F1 on the item instead of choosing it
  };
  // First in, first out. A session takes one answer, unless the user opened a plain bar item,
  // which is a choice in itself and leaves the queue alone.
  std::deque<Answer> answers;
  std::vector<PlatMenuCall> log;
  // Makes run_menu take the on-screen path even when no display is present.
  bool on_screen_under_test = false;
};
Menus& menus() {
  static Menus m;
  return m;
}

// Together the two masks select what an item stores from the caller's flags. Lookup flags such as
// MF_BYPOSITION fall outside them and are dropped, so they never turn up in GetMenuState or
// WM_MENUSELECT.
constexpr UINT kStateMask = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;
constexpr UINT kKindMask = MF_POPUP | MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK |
                           MF_MENUBREAK | MF_HELP;

// Sets the last error on a bad handle. `find` does not, so callers that must report
// ERROR_INVALID_MENU_HANDLE come through here first.
Menu* menu_of(HMENU h) {
  Menu* m = plat::handle_get<Menu>(h, plat::HandleKind::Menu);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

// The handle is allocated for the raw pointer first, then ownership moves to `all`. The Menu stays
// at the same address, so the pointer in the handle table remains valid.
HMENU create(bool popup) {
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  uint32_t h = plat::handle_alloc(plat::HandleKind::Menu, m.get());
  menus().all[h] = std::move(m);
  return plat::handle_cast<HMENU>(h);
}

// The item `pos` names in `h` (by position, or by command searching submenus too).
struct Found {
  Menu* menu = nullptr;
  HMENU handle = nullptr;
  size_t index = 0;
};
// A null `menu` in the result means not found. The index is good until the items of that menu
// change. The depth limit ends the search when a menu contains itself through its submenus.
Found find(HMENU h, UINT pos, UINT flags, int depth = 0) {
  Menu* m = plat::handle_get<Menu>(h, plat::HandleKind::Menu);
  if (!m || depth > 32) return {};
  if (flags & MF_BYPOSITION) {
    if (pos >= m->items.size()) return {};
    return {m, h, pos};
  }
  // Plain items of this level are tried before any submenu, so a command on the outer level wins
  // over the same id further in.
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (!(it.flags & MF_POPUP) && it.id == pos) return {m, h, i};
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (!(it.flags & MF_POPUP)) continue;
    // The result names the menu that really holds the item. Looking up 101 from a bar whose first
    // popup has item 101 at its top gives that popup's handle and index 0, not the bar.
    Found f = find(it.sub, pos, flags, depth + 1);
    if (f.menu) return f;
    // A popup entry can also be named by its own id, but after its contents, so a command inside
    // it takes precedence.
    if (it.id == pos) return {m, h, i};
  }
  return {};
}

// Overwrites all but the bitmaps of `it`. It returns false, with the last error set, when MF_POPUP
// comes with an id that is not a live menu handle.
bool fill_item(MenuItem& it, UINT flags, UINT_PTR id, LPCSTR item) {
  it.flags = flags & (kStateMask | kKindMask);
  it.id = id;
  it.sub = nullptr;
  it.text.clear();
  if (flags & MF_POPUP) {
    it.sub = reinterpret_cast<HMENU>(id);
    if (!plat::handle_get<Menu>(it.sub, plat::HandleKind::Menu)) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
  }
  // For bitmap and owner-drawn items the argument is not a string (it carries a handle or the
  // owner's data), so it must not be read as text.
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && item) it.text = item;
  return true;
}

// Destroys `h` and its submenus. The handle is freed before the recursion, so a menu met a second
// time, through a cycle or because two entries share it, is no longer found and the call returns.
void destroy(HMENU h, int depth) {
  Menu* m = plat::handle_get<Menu>(h, plat::HandleKind::Menu);
  if (!m || depth > 32) return;
  uint32_t v = plat::handle_value(h);
  plat::handle_free(v, plat::HandleKind::Menu);
  // The submenu handles are copied out first because erasing the entry from `all` deletes the Menu
  // that `m` points to.
  std::vector<HMENU> subs;
  for (const MenuItem& it : m->items)
    if (it.flags & MF_POPUP) subs.push_back(it.sub);
  menus().all.erase(v);
  for (HMENU s : subs) destroy(s, depth + 1);
}

// The path from `top` to the item with command `id`: the popup entries passed on the way.
bool path_to(HMENU top, UINT id, std::vector<std::pair<HMENU, size_t>>& path, int depth = 0) {
  Menu* m = plat::handle_get<Menu>(top, plat::HandleKind::Menu);
  if (!m || depth > 32) return false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (it.flags & MF_POPUP) {
      path.emplace_back(top, i);
      if (path_to(it.sub, id, path, depth + 1)) return true;
      // Takes back the entry of a submenu that does not hold the item, so a failed branch leaves
      // no trace in the path.
      path.pop_back();
    } else if (it.id == id && !(it.flags & MF_SEPARATOR)) {
      path.emplace_back(top, i);
      return true;
    }
  }
  return false;
}

// The entry of `menu` whose label has mnemonic `ch` (case ignored), or -1.
int mnemonic_entry(HMENU menu, int ch) {
  Menu* m = plat::handle_get<Menu>(menu, plat::HandleKind::Menu);
  if (!m || ch <= 0 || ch > 255) return -1;
  int want = std::tolower(ch);
  for (size_t i = 0; i < m->items.size(); ++i) {
    const std::string& t = m->items[i].text;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
      if (t[k] != '&') continue;
      // A doubled & is a literal ampersand, not a mark. In "R&&D &Tools" the pair is skipped and
      // the mnemonic is T.
      if (t[k + 1] == '&') {
        ++k;
        continue;
      }
      if (std::tolower(static_cast<unsigned char>(t[k + 1])) == want) return static_cast<int>(i);
      // The first single & decides the label's mnemonic; later marks in the same label are not
      // considered.
      break;
    }
  }
  return -1;
}

// The menu bar's entries on the screen, entry `open`'s menu open below it; the user may move
// along the bar (the arrows, the pointer), each entry's menu announced as it opens and closed
// as it is left. `open` ends as the entry whose menu was open last; the result is the command.
UINT track_bar_on_screen(HMENU top, HWND owner, int* open, std::vector<HMENU>& opened, bool notify,
                         bool by_key) {
  menus::BarEntries bar;
  bar.items = plat_test_menu_bar_items(owner);
  Menu* m = plat::handle_get<Menu>(top, plat::HandleKind::Menu);
  if (!m) return 0;
  // `opens` runs parallel to `bar.items`: true where the entry has a submenu and is not greyed or
  // disabled.
  for (size_t i = 0; i < bar.items.size(); ++i)
    bar.opens.push_back(i < m->items.size() && (m->items[i].flags & MF_POPUP) &&
                        !(m->items[i].flags & (MF_GRAYED | MF_DISABLED)));
  // The entry stays highlighted while its menu is open.
  auto hilite = [&](int entry, bool on) {
    // The menu is fetched anew on each call, since messages sent to the owner in between may have
    // destroyed it or changed its items.
    Menu* b = plat::handle_get<Menu>(top, plat::HandleKind::Menu);
    if (!b || entry < 0 || static_cast<size_t>(entry) >= b->items.size()) return;
    UINT& f = b->items[static_cast<size_t>(entry)].flags;
    f = on ? (f | MF_HILITE) : (f & ~static_cast<UINT>(MF_HILITE));
    DrawMenuBar(owner);
  };
  for (;;) {
    HMENU shown = GetSubMenu(top, *open);
    // A plain entry, or one with no rectangle on the bar, cannot be opened, so the session ends
    // with no choice.
    if (!shown || static_cast<size_t>(*open) >= bar.items.size()) return 0;
    bar.current = *open;
    POINT at{bar.items[static_cast<size_t>(*open)].left, bar.items[static_cast<size_t>(*open)].bottom};
    hilite(*open, true);
    menus::Tracked t = menus::track_on_screen(shown, owner, at, &bar, by_key);
    hilite(*open, false);
    // A negative `next_entry` means the user did not move along the bar, so the choice is final.
    // The same exit is taken if the owner or the bar went away while the menu was open.
    if (t.next_entry < 0 || !IsWindow(owner) || !IsMenu(top)) return t.choice;
    // The menu left closes, the next one opens.
    if (notify) send(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(shown), 0);
    // The closing message for this menu was handled just above, so it is dropped here; otherwise
    // run_menu would send WM_UNINITMENUPOPUP for it a second time.
    if (!opened.empty() && opened.back() == shown) opened.pop_back();
    Menu* b = plat::handle_get<Menu>(top, plat::HandleKind::Menu);
    size_t next = static_cast<size_t>(t.next_entry);
    if (!b || next >= b->items.size()) return 0;
    if (notify)
      send(owner, WM_MENUSELECT, MAKEWPARAM(next, (b->items[next].flags | MF_HILITE) & 0xFFFF),
           reinterpret_cast<LPARAM>(top));
    // The owner's WM_MENUSELECT handler may have changed the bar, so the menu and the index are
    // checked again before the submenu is read.
    if (!(b = plat::handle_get<Menu>(top, plat::HandleKind::Menu)) || next >= b->items.size()) return 0;
    HMENU sub = b->items[next].sub;
    opened.push_back(sub);
    if (notify) send(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(next, FALSE));
    *open = t.next_entry;
    // The next menu is told whether the user got there by key or by pointer.
    by_key = t.by_key;
  }
}

// One modal menu session: notifications, the choice, the closing notifications. `open` is the
// entry of `top` the user opened first (a mnemonic or a press on the bar), -1 for none: a plain
// item there is the choice itself; a popup entry is opened before the scripted choice is made.
// `sys`: the window's system menu (opened as a popup, MF_SYSMENU in the announcements).
// Unanswered with a display, the user chooses on the screen: a popup (or the system menu) opens
// at `at`, a bar entry below itself.
UINT run_menu(HMENU top, HWND owner, bool popup, bool notify, int open = -1, bool sys = false,
              POINT at = {}, bool by_key = false) {
  UINT choice = 0;
  bool direct = false, help = false, interactive = false;
  if (Menu* m = plat::handle_get<Menu>(top, plat::HandleKind::Menu);
      m && open >= 0 && static_cast<size_t>(open) < m->items.size() && !(m->items[open].flags & MF_POPUP)) {
    direct = true;
    const MenuItem& it = m->items[open];
    choice = (it.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(it.id);
  } else if (!menus().answers.empty()) {
    choice = menus().answers.front().id;
    help = menus().answers.front().help;
    menus().answers.pop_front();
  } else {
    // With no answer and no screen `choice` stays 0, yet the owner still receives the opening and
    // closing notifications.
    interactive = display::on_screen() || menus().on_screen_under_test;
    // The bar opened from the keyboard (F10, Alt) opens its first entry on the screen.
    if (Menu* m = plat::handle_get<Menu>(top, plat::HandleKind::Menu); interactive && m && !popup && !sys && open < 0)
      for (size_t i = 0; i < m->items.size() && open < 0; ++i)
        if (m->items[i].flags & MF_POPUP) open = static_cast<int>(i);
  }
  if (notify) {
    send(owner, WM_ENTERMENULOOP, popup ? TRUE : FALSE, 0);
    send(owner, WM_INITMENU, reinterpret_cast<WPARAM>(top), 0);
    if (popup || sys) send(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(top), MAKELPARAM(0, sys ? TRUE : FALSE));
  }
  modal_pump();  // the menu's own loop runs while it is open
  // Menus announced as open, outermost first. The closing loop walks it backwards, so it must
  // match the WM_INITMENUPOPUP messages sent.
  std::vector<HMENU> opened;
  if (popup || sys) opened.push_back(top);
  const UINT extra = sys ? MF_SYSMENU : 0;
  // Highlights entry i of h for its announcement; false (nothing chosen) for a greyed one.
  auto announce = [&](HMENU h, size_t i) {
    Menu* m = plat::handle_get<Menu>(h, plat::HandleKind::Menu);
    if (!m || i >= m->items.size()) return false;
    // Flags, id and submenu are copied before anything is sent, because the handler may free or
    // move the item. The flags are read at the time of the announcement, so greying done in an
    // earlier WM_INITMENUPOPUP counts.
    UINT flags = m->items[i].flags;
    UINT_PTR id = m->items[i].id;
    HMENU sub = m->items[i].sub;
    if (flags & (MF_GRAYED | MF_DISABLED)) return false;
    m->items[i].flags |= MF_HILITE;
    // The low word is the position for a popup entry and the command id for any other, as
    // WM_MENUSELECT defines it.
    if (notify)
      send(owner, WM_MENUSELECT, MAKEWPARAM((flags & MF_POPUP) ? i : id, (flags | MF_HILITE | extra) & 0xFFFF),
           reinterpret_cast<LPARAM>(h));
    // The highlight lasts just for the message. The menu is looked up again, as the handler may
    // have destroyed or shortened it.
    if ((m = plat::handle_get<Menu>(h, plat::HandleKind::Menu)) && i < m->items.size())
      m->items[i].flags &= ~static_cast<UINT>(MF_HILITE);
    if (flags & MF_POPUP) {
      opened.push_back(sub);
      if (notify) send(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, FALSE));
    }
    return true;
  };
  // True when a popup entry of the bar is to be opened before a choice is made; a plain item went
  // through `direct` instead.
  bool first_open = open >= 0 && !direct;
  if (first_open && !announce(top, static_cast<size_t>(open))) {
    choice = 0;
  } else if (interactive && (popup || sys)) {
    choice = menus::track_on_screen(top, owner, at, nullptr, by_key).choice;
  } else if (interactive && first_open) {
    choice = track_bar_on_screen(top, owner, &open, opened, notify, by_key);
  }
  std::vector<std::pair<HMENU, size_t>> path;
  // An id that is not in the menu, such as a scripted answer for another menu, ends as no choice.
  if (choice && path_to(top, choice, path)) {
    for (auto [h, i] : path) {
      // This depends on track_bar_on_screen having moved `open` to the entry last shown; otherwise
      // that entry would be announced and closed twice.
      if (first_open && h == top && i == static_cast<size_t>(open)) continue;  // already open
      // A greyed item or a greyed popup on the way cancels the choice. Submenus announced before
      // it stay in `opened` and are closed below as usual.
      if (!announce(h, i)) {
        choice = 0;
        break;
      }
    }
  } else {
    choice = 0;
  }
  if (help && choice) {
    // F1 on the highlighted item: help for it goes to the owner and the menu closes.
    HELPINFO hi{};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_MENUITEM;
    hi.iCtrlId = static_cast<int>(choice);
    // The last step of the path is the item itself, so its menu is the one that directly holds the
    // item.
    hi.hItemHandle = path.empty() ? nullptr : reinterpret_cast<HANDLE>(path.back().first);
    hi.MousePos = cursor_pos();
    send(owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi));
    // Help replaces the command, so callers see a session in which nothing was chosen.
    choice = 0;
  }
  if (notify) {
    // Flags of 0xFFFF with a null menu are the WM_MENUSELECT form that says the menu has closed.
    send(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
      send(owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(*it), 0);
    send(owner, WM_EXITMENULOOP, popup ? TRUE : FALSE, 0);
  }
  return choice;
}

}  // namespace

// Runs the session for SC_MOUSEMENU and SC_KEYMENU, on the system menu or the window's bar, then
// logs it and posts the command.
void menu_bar_loop(HWND hwnd, UINT cmd, LPARAM lp) {
  Window* w = get(hwnd);
  if (!w) return;
  // The low four bits of a system command are separate from its code; for a mouse press they carry
  // the hit test. 0xF093 splits into SC_MOUSEMENU (0xF090) and HTSYSMENU (3).
  UINT hit = cmd & 0x000F;
  cmd &= 0xFFF0;
  if ((cmd == SC_MOUSEMENU && hit == HTSYSMENU) || (cmd == SC_KEYMENU && lp == ' ')) {
    if (!(w->style & WS_SYSMENU)) return;
    HMENU sys = GetSystemMenu(hwnd, FALSE);
    POINT at{w->client.left, w->client.top};  // below the caption
    UINT chosen = run_menu(sys, hwnd, false, true, -1, true, at, cmd == SC_KEYMENU);
    menus().log.push_back(PlatMenuCall{sys, hwnd, 0, chosen});
    // The owner may have destroyed its window during the session, so it is looked up again.
    // Posting lets the menu loop unwind before the command is handled.
    if (chosen && get(hwnd)) PostMessageA(hwnd, WM_SYSCOMMAND, chosen, 0);
    return;
  }
  if (!w->menu || !plat::handle_get<Menu>(w->menu, plat::HandleKind::Menu)) return;
  HMENU bar = w->menu;
  int open = -1;
  if (cmd == SC_MOUSEMENU) {
    // The packed coordinates are signed; the GET_ macros keep the sign, which matters for points
    // left of or above the origin.
    open = menus::item_at(hwnd, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
  } else if (lp) {
    open = mnemonic_entry(bar, static_cast<int>(lp));
    if (open < 0) {
      // No entry has it: the owner may pick one (MNC_EXECUTE / MNC_SELECT), else nothing opens.
      LRESULT r = send(hwnd, WM_MENUCHAR, MAKEWPARAM(static_cast<WORD>(lp), 0), reinterpret_cast<LPARAM>(bar));
      if (HIWORD(r) != MNC_EXECUTE && HIWORD(r) != MNC_SELECT) {
        MessageBeep(0);
        return;
      }
      // The owner's reply has the entry's position in its low word and the action in its high
      // word.
      open = LOWORD(r);
    }
  }
  UINT chosen = run_menu(bar, hwnd, false, true, open, false, {}, cmd == SC_KEYMENU);
  menus().log.push_back(PlatMenuCall{bar, hwnd, 0, chosen});
  if (chosen && get(hwnd)) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

void destroy_window_menus(Window* w) {
  // The `menu` of a window with a parent is not treated as a menu bar; GetMenu and SetMenu make
  // the same distinction.
  if (!w->parent && w->menu) destroy(w->menu, 0);
  auto it = menus().system_menus.find(w->hwnd);
  if (it != menus().system_menus.end()) {
    destroy(it->second, 0);
    menus().system_menus.erase(it);
  }
}

void reset_menus() {
  // Handles are freed first, while `all` still lists them. The assignment then deletes the menus
  // and also clears the answers, the log and the on-screen switch.
  for (auto& [h, m] : menus().all) plat::handle_free(h, plat::HandleKind::Menu);
  menus() = Menus{};
}

}  // namespace user

using user::get;

HMENU CreateMenu(void) { return user::create(false); }
HMENU CreatePopupMenu(void) { return user::create(true); }
BOOL IsMenu(HMENU menu) { return plat::handle_get<user::Menu>(menu, plat::HandleKind::Menu) != nullptr; }

BOOL DestroyMenu(HMENU menu) {
  if (!user::menu_of(menu)) return FALSE;
  user::destroy(menu, 0);
  return TRUE;
}

// By command, the new item goes in front of the one found, in whichever submenu holds it. The item
// is built in a local first, so a bad submenu handle leaves the menu unchanged.
BOOL InsertMenuA(HMENU menu, UINT pos, UINT flags, UINT_PTR id, LPCSTR item) {
  user::Menu* m = user::menu_of(menu);
  if (!m) return FALSE;
  user::MenuItem it;
  if (!user::fill_item(it, flags, id, item)) return FALSE;
  if (pos == static_cast<UINT>(-1) && (flags & MF_BYPOSITION)) {
    m->items.push_back(std::move(it));
    return TRUE;
  }
  user::Found f = user::find(menu, pos, flags);
  if (!f.menu) {
    // A position past the end appends: position 7 in a menu of three items gives index 3. An
    // unknown command id has no such fallback and fails.
    if (flags & MF_BYPOSITION) {
      m->items.push_back(std::move(it));
      return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  f.menu->items.insert(f.menu->items.begin() + static_cast<long>(f.index), std::move(it));
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR item) {
  return InsertMenuA(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, item);
}

// The new flags replace the old state as a whole: a checked item modified without MF_CHECKED ends
// up unchecked.
BOOL ModifyMenuA(HMENU menu, UINT pos, UINT flags, UINT_PTR id, LPCSTR item) {
  if (!user::menu_of(menu)) return FALSE;
  user::Found f = user::find(menu, pos, flags);
  if (!f.menu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  user::MenuItem& it = f.menu->items[f.index];
  HBITMAP u = it.unchecked, c = it.checked;
  if (!user::fill_item(it, flags, id, item)) return FALSE;
  it.unchecked = u;
  it.checked = c;
  return TRUE;
}

// Takes out the entry but leaves its submenu alive, so the caller can attach it elsewhere or must
// destroy it. DeleteMenu destroys it as well.
BOOL RemoveMenu(HMENU menu, UINT pos, UINT flags) {
  if (!user::menu_of(menu)) return FALSE;
  user::Found f = user::find(menu, pos, flags);
  if (!f.menu) return FALSE;
  f.menu->items.erase(f.menu->items.begin() + static_cast<long>(f.index));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT pos, UINT flags) {
  if (!user::menu_of(menu)) return FALSE;
  user::Found f = user::find(menu, pos, flags);
  if (!f.menu) return FALSE;
  // Read before the erase, which destroys the item that holds the handle.
  HMENU sub = (f.menu->items[f.index].flags & MF_POPUP) ? f.menu->items[f.index].sub : nullptr;
  f.menu->items.erase(f.menu->items.begin() + static_cast<long>(f.index));
  if (sub) user::destroy(sub, 0);
  return TRUE;
}

// `check` carries both the lookup mode and the new state. The result is the previous MF_CHECKED
// bit, or -1 if there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
  user::Found f = user::find(menu, id, check);
  if (!f.menu) return static_cast<DWORD>(-1);
  UINT& fl = f.menu->items[f.index].flags;
  DWORD old = fl & MF_CHECKED;
  fl = (check & MF_CHECKED) ? (fl | MF_CHECKED) : (fl & ~static_cast<UINT>(MF_CHECKED));
  return old;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT enable) {
  user::Found f = user::find(menu, id, enable);
  if (!f.menu) return -1;
  UINT& fl = f.menu->items[f.index].flags;
  UINT old = fl & (MF_GRAYED | MF_DISABLED);
  // MF_ENABLED is zero, so passing it clears both bits, while MF_GRAYED or MF_DISABLED sets just
  // the one given.
  fl = (fl & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  user::Found f = user::find(menu, id, flags);
  if (!f.menu) return static_cast<UINT>(-1);
  const user::MenuItem& it = f.menu->items[f.index];
  if (it.flags & MF_POPUP) {
    user::Menu* sub = plat::handle_get<user::Menu>(it.sub, plat::HandleKind::Menu);
    UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
    // A popup reports its item count in the high byte and its flags in the low one: five items and
    // MF_POPUP (0x10) alone give 0x0510.
    return ((count & 0xFF) << 8) | (it.flags & 0xFF);
  }
  return it.flags & 0xFFFF;
}

int GetMenuItemCount(HMENU menu) {
  user::Menu* m = user::menu_of(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
  user::Menu* m = user::menu_of(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return static_cast<UINT>(-1);
  const user::MenuItem& it = m->items[static_cast<size_t>(pos)];
  return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int pos) {
  user::Menu* m = user::menu_of(menu);
  if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return nullptr;
  const user::MenuItem& it = m->items[static_cast<size_t>(pos)];
  return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

int GetMenuStringA(HMENU menu, UINT id, LPSTR buf, int size, UINT flags) {
  user::Found f = user::find(menu, id, flags);
  if (!f.menu) return 0;
  const std::string& t = f.menu->items[f.index].text;
  // Without a buffer the result is the full length, which a caller can use to size one; it
  // excludes the terminating zero.
  if (!buf || size <= 0) return static_cast<int>(t.size());
  // Leaves room for the terminator: with size 5, "&Close" is copied as "&Clo" and the result is 4.
  size_t n = std::min(t.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, t.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT pos, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  user::Found f = user::find(menu, pos, flags);
  if (!f.menu) return FALSE;
  f.menu->items[f.index].unchecked = unchecked;
  f.menu->items[f.index].checked = checked;
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  user::Window* w = user::checked(hwnd);
  return w && !w->parent ? w->menu : nullptr;
}

// A null menu removes the bar. The previous menu is not destroyed, so it remains the caller's to
// reuse or free.
BOOL SetMenu(HWND hwnd, HMENU menu) {
  user::Window* w = user::checked(hwnd);
  if (!w || w->parent) return FALSE;
  if (menu && !user::menu_of(menu)) return FALSE;
  w->menu = menu;
  // Nothing moves or resizes here; SWP_FRAMECHANGED has the frame worked out again, as the bar
  // takes room from the client area.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
  user::Window* w = user::checked(hwnd);
  if (!w) return FALSE;
  // The bar is redrawn at once: the frame of a visible window is painted now.
  w->ncpaint = !IsWindowVisible(hwnd);
  if (!w->ncpaint) user::send(hwnd, WM_NCPAINT, 1, 0);
  return TRUE;
}

// The menu is built on the first request and kept per window, so changes the program makes to it
// last. `revert` destroys that copy and returns null; the next plain call builds the default one
// again.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  user::Window* w = user::checked(hwnd);
  if (!w) return nullptr;
  auto& sm = user::menus().system_menus;
  auto it = sm.find(hwnd);
  if (revert) {
    if (it != sm.end()) {
      user::destroy(it->second, 0);
      sm.erase(it);
    }
    return nullptr;
  }
  if (it != sm.end() && IsMenu(it->second)) return it->second;
  HMENU m = CreatePopupMenu();
  AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  sm[hwnd] = m;
  return m;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner,
                    const RECT* /*rc*/) {
  if (!user::menu_of(menu)) return FALSE;
  if (!user::checked(owner)) return FALSE;
  if (user::menus().answers.empty() && PlatNoDisplay() && !user::menus().on_screen_under_test) {
    // With no display nobody chooses: say what the menu offered (without the mnemonic marks).
    std::string items;
    for (const user::MenuItem& it : user::menu_of(menu)->items) {
      if (it.flags & MF_SEPARATOR || it.text.empty()) continue;
      // The shortcut text after the tab is cut off: "&Close\tAlt+F4" is listed as "Close".
      std::string text = it.text.substr(0, it.text.find('\t'));
      text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
      items += (items.empty() ? "" : " | ") + text;
    }
    PlatNotice("no display for popup menu [" + items + "]: nothing chosen");
  }
  UINT chosen = user::run_menu(menu, owner, true, !(flags & TPM_NONOTIFY), -1, false, POINT{x, y});
  user::menus().log.push_back(PlatMenuCall{menu, owner, flags, chosen});
  // With TPM_RETURNCMD the caller gets the command id itself and no WM_COMMAND is posted.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (!chosen) return FALSE;
  PostMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

// Answers queue up, so a test can script several sessions ahead; each must be queued before the
// menu opens.
void plat_test_choose_menu_item(UINT id) { user::menus().answers.push_back({id, false}); }
void plat_test_menu_help(UINT id) { user::menus().answers.push_back({id, true}); }
void plat_test_set_menus_on_screen(bool on) { user::menus().on_screen_under_test = on; }
bool plat_test_menu_item_bitmaps(HMENU menu, UINT item, UINT flags, HBITMAP* unchecked, HBITMAP* checked) {
  user::Found f = user::find(menu, item, flags);
  if (!f.menu) return false;
  if (unchecked) *unchecked = f.menu->items[f.index].unchecked;
  if (checked) *checked = f.menu->items[f.index].checked;
  return true;
}
// Refers to the live log: later sessions show up in it, including those where nothing was chosen,
// and reset_menus empties it.
const std::vector<PlatMenuCall>& plat_test_menu_log() { return user::menus().log; }
