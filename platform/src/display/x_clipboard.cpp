// Owning and serving the X CLIPBOARD selection.
#include "display/x_clipboard.h"

#include <X11/Xatom.h>

#include <array>
#include <vector>

#include "display/display.h"
#include "display/mapping.h"
#include "display/x_display.h"
#include "kernel/codepage.h"

namespace display {
namespace {

// Offers one text as the X CLIPBOARD selection and hands it to other clients when they ask.
// x_clipboard_own makes an unmapped window on first use, stores the text in three encodings and
// claims the selection; no text is sent at that point. Requests come later as events, so
// x_clipboard_serve has to run when the descriptor from x_clipboard_fd turns readable: it passes
// each request to answer and drops the text once another client takes over. All of this shares one
// Owner, whose atoms are filled only when its window is created.
enum AtomId { kClipboard, kTargets, kTimestamp, kUtf8String, kText, kTextPlain, kTextPlainUtf8, kAtomCount };
constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "CLIPBOARD", "TARGETS", "TIMESTAMP", "UTF8_STRING", "TEXT", "text/plain", "text/plain;charset=utf-8"};

struct Owner {
  Window win = 0;
  std::array<Atom, kAtomCount> atom{};
  bool owned = false;
  Time since = 0;  // the server time the selection became ours
  std::string text, utf8, latin1;
};
Owner& owner() {
  static Owner o;
  return o;
}

// The server's time now: a property appended to with nothing, and the time of its notice.
Time server_time(const XConnection& c, Window win) {
  unsigned char none = 0;
  // Appending zero bytes leaves the property's content alone, yet the server still sends a
  // PropertyNotify stamped with its clock. The window must already have PropertyChangeMask
  // selected, or the wait below would never end.
  c.x->XChangeProperty(c.dpy, win, XA_STRING, XA_STRING, 8, PropModeAppend, &none, 0);
  XEvent ev;
  c.x->XWindowEvent(c.dpy, win, PropertyChangeMask, &ev);
  return ev.xproperty.time;
}

bool fits(const XConnection& c, size_t bytes) {
  // Zero when the server has no big requests; the core limit then holds. Both count 4-byte units,
  // and 64 of them are set aside for the request's header: with a limit of 65535, 261880 bytes
  // give 65470 + 64 = 65534 and fit, while 261884 bytes do not.
  long words = c.x->XExtendedMaxRequestSize(c.dpy);
  if (words == 0) words = c.x->XMaxRequestSize(c.dpy);
  return bytes / 4 + 64 < static_cast<size_t>(words);
}

// Answers one request: the property filled and named in the notice, or None when refused.
void answer(const XConnection& c, const XSelectionRequestEvent& r) {
  Owner& o = owner();
  XEvent reply{};
  XSelectionEvent& n = reply.xselection;
  n.type = SelectionNotify;
  n.display = r.display;
  n.requestor = r.requestor;
  n.selection = r.selection;
  n.target = r.target;
  n.time = r.time;
  // Stays None unless put runs, which tells the requestor of a refusal: an unknown target, a text
  // too large for one request, or a selection not held at the time asked about.
  n.property = None;
  Atom property = r.property == None ? r.target : r.property;  // clients of old conventions
  bool ours = o.owned && r.selection == o.atom[kClipboard] && (r.time == CurrentTime || r.time >= o.since);
  if (ours) {
    // The count is in items of the format's width, not in bytes.
    auto put = [&](Atom type, int format, const void* data, size_t count) {
      c.x->XChangeProperty(c.dpy, r.requestor, property, type, format, PropModeReplace,
                           static_cast<const unsigned char*>(data), static_cast<int>(count));
      n.property = property;
    };
    const Atom t = r.target;
    if (t == o.atom[kTargets]) {
      // Xlib takes format 32 data as an array of long, even where long has 64 bits; an array of
      // 32-bit integers would be misread there.
      std::vector<long> list = {static_cast<long>(o.atom[kTargets]), static_cast<long>(o.atom[kTimestamp]),
                                static_cast<long>(o.atom[kUtf8String]), static_cast<long>(XA_STRING),
                                static_cast<long>(o.atom[kText]), static_cast<long>(o.atom[kTextPlain]),
                                static_cast<long>(o.atom[kTextPlainUtf8])};
      put(XA_ATOM, 32, list.data(), list.size());
    } else if (t == o.atom[kTimestamp]) {
      long when = static_cast<long>(o.since);
      put(XA_INTEGER, 32, &when, 1);
    } else if (t == XA_STRING && fits(c, o.latin1.size())) {
      put(XA_STRING, 8, o.latin1.data(), o.latin1.size());
    } else if (t == o.atom[kText] && fits(c, o.utf8.size())) {
      // The owner chooses the encoding: STRING when Latin-1 holds the whole text.
      if (o.latin1 == o.text)
        put(XA_STRING, 8, o.latin1.data(), o.latin1.size());
      else
        put(o.atom[kUtf8String], 8, o.utf8.data(), o.utf8.size());
    } else if ((t == o.atom[kUtf8String] || t == o.atom[kTextPlain] || t == o.atom[kTextPlainUtf8]) &&
               fits(c, o.utf8.size())) {
      put(t, 8, o.utf8.data(), o.utf8.size());
    }
  }
  // Sent after the property is written, because the notice tells the requestor that the data can
  // be read. A refusal is sent too, so that the requestor need not wait for a timeout.
  c.x->XSendEvent(c.dpy, r.requestor, False, 0, &reply);
}

}  // namespace

// The two code pages differ only in 0x80 to 0x9F, so the other bytes pass unchanged: 0xE9 stays,
// while 0x80, the euro sign in Windows-1252, becomes '?'.
std::string latin1_of_cp1252(const std::string& text) {
  std::string out = text;
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) >= 0x80 && static_cast<unsigned char>(ch) < 0xA0) ch = '?';
  return out;
}

bool x_clipboard_own(const std::string& text) {
  const XConnection& c = x_connection();
  if (!c.dpy) return false;
  Owner& o = owner();
  if (!o.win) {
    Window root = c.x->XRootWindow(c.dpy, c.x->XDefaultScreen(c.dpy));
    o.win = c.x->XCreateSimpleWindow(c.dpy, root, 0, 0, 1, 1, 0, 0, 0);
    if (!o.win) return false;
    // Has to come before the first server_time, which waits for a property event on this window.
    c.x->XSelectInput(c.dpy, o.win, PropertyChangeMask);
    for (int i = 0; i < kAtomCount; ++i) o.atom[i] = c.x->XInternAtom(c.dpy, kAtomNames[i], False);
  }
  o.text = text;
  o.utf8 = codepage::to_utf8(text);
  o.latin1 = latin1_of_cp1252(text);
  // A real server time rather than CurrentTime, since answer compares requests with it and returns
  // it for TIMESTAMP.
  o.since = server_time(c, o.win);
  c.x->XSetSelectionOwner(c.dpy, o.atom[kClipboard], o.win, o.since);
  // XSetSelectionOwner does not report whether the claim took effect, so the server is asked who
  // owns the selection now.
  o.owned = c.x->XGetSelectionOwner(c.dpy, o.atom[kClipboard]) == o.win;
  return o.owned;
}

bool x_clipboard_owned(std::string* text) {
  x_clipboard_serve();  // a loss of the selection not taken yet
  const Owner& o = owner();
  if (!o.owned) return false;
  *text = o.text;
  return true;
}

int x_clipboard_fd() {
  const XConnection& c = x_connection();
  return owner().owned && c.dpy ? c.x->XConnectionNumber(c.dpy) : -1;
}

void x_clipboard_serve() {
  Owner& o = owner();
  if (!o.win) return;
  const XConnection& c = x_connection();
  // A server that went away shows as the end of the connection; Xlib would end the process
  // with its own text.
  if (x_server_gone()) display_gone("the X display went away");
  while (c.x->XPending(c.dpy) > 0) {
    XEvent ev;
    c.x->XNextEvent(c.dpy, &ev);
    if (ev.type == SelectionRequest) {
      answer(c, ev.xselectionrequest);
    } else if (ev.type == SelectionClear && ev.xselectionclear.window == o.win &&
               ev.xselectionclear.selection == o.atom[kClipboard]) {
      o.owned = false;
      o.text.clear(), o.utf8.clear(), o.latin1.clear();
    }
  }
  c.x->XFlush(c.dpy);
}

}  // namespace display
