// The screen tests' own X client: it reads what the server shows and acts as other desktop
// programs would.
//   xclient cursor            the pointer's current image: "WxH hot X,Y", then one line per row
//                             ('.' clear, '#' opaque)
//   xclient drop X Y FILE...  drags the files from elsewhere and drops them at root point (X, Y)
//                             on the window there that takes drops (the XDND protocol, version 5)
//   xclient tray X Y          a minimal system tray at root point (X, Y): owns the tray selection,
//                             embeds each icon asked for in a 24 x 24 slot, and says
//                             "docked N CX CY" (its number and root centre) and "gone N"; runs
//                             until the server goes
// Exits 0 when done, 1 with a message on standard error when the server does not answer as
// expected within a few seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

Display* dpy = nullptr;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "xclient: %s\n", what);
  std::exit(1);
}

void nap() {
  timespec t{0, 10 * 1000 * 1000};
  nanosleep(&t, nullptr);
}

Atom atom(const char* name) { return XInternAtom(dpy, name, False); }

int cursor() {
  int event_base, error_base;
  if (!XFixesQueryExtension(dpy, &event_base, &error_base)) die("no XFIXES on this server");
  XFixesCursorImage* img = XFixesGetCursorImage(dpy);
  if (!img) die("no cursor image");
  std::printf("%dx%d hot %d,%d\n", img->width, img->height, img->xhot, img->yhot);
  for (int y = 0; y < img->height; ++y) {
    std::string row;
    for (int x = 0; x < img->width; ++x) row += (img->pixels[y * img->width + x] >> 24) ? '#' : '.';
    std::printf("%s\n", row.c_str());
  }
  XFree(img);
  return 0;
}

bool aware(Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  bool yes = XGetWindowProperty(dpy, w, atom("XdndAware"), 0, 1, False, AnyPropertyType, &type, &format, &n,
                                &after, &data) == Success &&
             type != None;
  if (data) XFree(data);
  return yes;
}

// The window at the root point that takes drops: the first with XdndAware on the way down.
Window target_at(int x, int y) {
  Window root = DefaultRootWindow(dpy), w = root;
  for (;;) {
    int dx, dy;
    Window child = None;
    if (!XTranslateCoordinates(dpy, root, w, x, y, &dx, &dy, &child) || child == None) return None;
    w = child;
    if (aware(w)) return w;
  }
}

std::string uri_of(const std::string& path) {
  static const char* keep = "-._~/";
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::strchr(keep, c)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

void send(Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = dpy;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  long l[5] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = l[i];
  XSendEvent(dpy, to, False, NoEventMask, &e);
  XFlush(dpy);
}

// Waits for a client message of `type`, answering selection requests for the data meanwhile.
bool wait_for(Atom type, XEvent* got, const std::string& data, Window source) {
  Atom uri_list = atom("text/uri-list");
  for (int tries = 0; tries < 500; ++tries) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == ClientMessage && e.xclient.message_type == type) {
        *got = e;
        return true;
      }
      if (e.type == SelectionRequest) {
        XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = dpy;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (r.target == uri_list && r.owner == source) {
          Atom property = r.property != None ? r.property : r.target;
          XChangeProperty(dpy, r.requestor, property, uri_list, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
          reply.xselection.property = property;
        }
        XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
        XFlush(dpy);
      }
    }
    nap();
  }
  return false;
}

int drop(int x, int y, const std::vector<std::string>& files) {
  Window target = target_at(x, y);
  if (target == None) die("no window takes drops there");
  Window root = DefaultRootWindow(dpy);
  Window source = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
  std::string data;
  for (const std::string& f : files) data += uri_of(f) + "\r\n";
  Atom selection = atom("XdndSelection");
  XSetSelectionOwner(dpy, selection, source, CurrentTime);
  if (XGetSelectionOwner(dpy, selection) != source) die("cannot own the drag selection");
  long src = static_cast<long>(source);
  send(target, atom("XdndEnter"), src, 5L << 24, static_cast<long>(atom("text/uri-list")), 0, 0);
  send(target, atom("XdndPosition"), src, 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(atom("XdndActionCopy")));
  XEvent e;
  if (!wait_for(atom("XdndStatus"), &e, data, source)) die("no XdndStatus from the target");
  if (!(e.xclient.data.l[1] & 1)) {
    send(target, atom("XdndLeave"), src, 0, 0, 0, 0);
    die("the target refused the drop");
  }
  send(target, atom("XdndDrop"), src, 0, CurrentTime, 0, 0);
  if (!wait_for(atom("XdndFinished"), &e, data, source)) die("no XdndFinished from the target");
  return 0;
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

// The _XEMBED_INFO flags of `w` (bit 0: mapped); 1 when it has none.
long xembed_flags(Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  long flags = 1;
  if (XGetWindowProperty(dpy, w, atom("_XEMBED_INFO"), 0, 2, False, AnyPropertyType, &type, &format, &n, &after,
                         &data) == Success &&
      data && format == 32 && n == 2)
    flags = reinterpret_cast<long*>(data)[1];
  if (data) XFree(data);
  return flags;
}

int tray(int x, int y) {
  constexpr int kSlot = 24;
  XSetErrorHandler(ignore_errors);
  Window root = DefaultRootWindow(dpy);
  Window tray = XCreateSimpleWindow(dpy, root, x, y, 8 * kSlot, kSlot, 0, 0, 0x808080);
  XSelectInput(dpy, tray, SubstructureNotifyMask);
  XMapWindow(dpy, tray);
  char name[40];
  std::snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", DefaultScreen(dpy));
  Atom selection = atom(name);
  XSetSelectionOwner(dpy, selection, tray, CurrentTime);
  if (XGetSelectionOwner(dpy, selection) != tray) die("cannot own the tray selection");
  send(root, atom("MANAGER"), CurrentTime, static_cast<long>(selection), static_cast<long>(tray), 0, 0);
  std::printf("ready\n");
  std::fflush(stdout);
  Atom opcode = atom("_NET_SYSTEM_TRAY_OPCODE"), xembed = atom("_XEMBED");
  std::vector<Window> docked;
  for (;;) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0) {
      Window icon = static_cast<Window>(e.xclient.data.l[2]);
      int n = static_cast<int>(docked.size());
      docked.push_back(icon);
      XReparentWindow(dpy, icon, tray, n * kSlot, 0);
      XResizeWindow(dpy, icon, kSlot, kSlot);
      if (xembed_flags(icon) & 1) XMapRaised(dpy, icon);
      send(icon, xembed, CurrentTime, 0, 0, static_cast<long>(tray), 0);  // XEMBED_EMBEDDED_NOTIFY
      XSync(dpy, False);
      std::printf("docked %d %d %d\n", n, x + n * kSlot + kSlot / 2, y + kSlot / 2);
      std::fflush(stdout);
    } else if (e.type == DestroyNotify || e.type == UnmapNotify) {
      Window w = e.type == DestroyNotify ? e.xdestroywindow.window : e.xunmap.window;
      for (size_t n = 0; n < docked.size(); ++n)
        if (docked[n] == w) {
          docked[n] = None;
          std::printf("gone %zu\n", n);
          std::fflush(stdout);
        }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) die("usage: xclient cursor | drop X Y FILE... | tray X Y");
  dpy = XOpenDisplay(nullptr);
  if (!dpy) die("cannot open the display");
  std::string cmd = argv[1];
  if (cmd == "cursor") return cursor();
  if (cmd == "tray" && argc == 4) return tray(std::atoi(argv[2]), std::atoi(argv[3]));
  if (cmd == "drop" && argc >= 5) return drop(std::atoi(argv[2]), std::atoi(argv[3]), {argv + 4, argv + argc});
  die("unknown command");
}
