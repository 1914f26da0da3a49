// Drops files on an X window the way a file manager does, through the XDND
// protocol: the window is told a drag entered, where it is over it, then the
// drop; it asks for the list of files (text/uri-list) and says when it has
// taken them. A test stand-in for the user's file manager, not part of the
// program.
// Usage: xdnd_drop WINDOW_ID FILE...   (exit 0 when the window took the drop)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/select.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// file:// URI of an absolute path, every byte outside the unreserved ones
// written as %XX.
std::string uri_of(const char* path) {
  std::string out = "file://";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
    if (std::isalnum(*p) || std::strchr("/-_.~", *p)) {
      out += char(*p);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", *p);
      out += hex;
    }
  }
  return out;
}

void send_client(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = to;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, to, False, NoEventMask, &e);
  XFlush(d);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: xdnd_drop WINDOW_ID FILE...\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "xdnd_drop: no display\n");
    return 1;
  }
  const Window target = Window(std::strtoul(argv[1], nullptr, 0));
  std::string list;
  for (int i = 2; i < argc; ++i) list += uri_of(argv[i]) + "\r\n";

  const Atom aware = XInternAtom(d, "XdndAware", False);
  const Atom selection = XInternAtom(d, "XdndSelection", False);
  const Atom enter = XInternAtom(d, "XdndEnter", False);
  const Atom position = XInternAtom(d, "XdndPosition", False);
  const Atom status = XInternAtom(d, "XdndStatus", False);
  const Atom drop = XInternAtom(d, "XdndDrop", False);
  const Atom finished = XInternAtom(d, "XdndFinished", False);
  const Atom leave = XInternAtom(d, "XdndLeave", False);
  const Atom copy = XInternAtom(d, "XdndActionCopy", False);
  const Atom uri_list = XInternAtom(d, "text/uri-list", False);

  // The protocol version the window speaks.
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char* value = nullptr;
  long version = 0;
  if (XGetWindowProperty(d, target, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &rest, &value) ==
          Success &&
      value && count == 1)
    version = *reinterpret_cast<long*>(value);
  if (value) XFree(value);
  if (version < 3) {
    std::fprintf(stderr, "xdnd_drop: the window takes no drops (XdndAware %ld)\n", version);
    return 1;
  }
  if (version > 5) version = 5;

  const Window root = DefaultRootWindow(d);
  const Window source = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, selection, source, CurrentTime);
  // The middle of the window, on the screen.
  XWindowAttributes wa;
  XGetWindowAttributes(d, target, &wa);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, target, root, wa.width / 2, wa.height / 2, &x, &y, &child);

  send_client(d, target, enter, long(source), version << 24, long(uri_list), 0, 0);
  send_client(d, target, position, long(source), 0, long(x) << 16 | y, CurrentTime, long(copy));

  const time_t until = std::time(nullptr) + 15;
  const int fd = ConnectionNumber(d);
  bool dropped = false;
  while (std::time(nullptr) < until) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && Atom(e.xclient.message_type) == status && !dropped) {
        if (!(e.xclient.data.l[1] & 1)) {
          send_client(d, target, leave, long(source), 0, 0, 0, 0);
          std::fprintf(stderr, "xdnd_drop: the window refused the drag\n");
          return 1;
        }
        send_client(d, target, drop, long(source), 0, CurrentTime, 0, 0);
        dropped = true;
      } else if (e.type == SelectionRequest) {
        // The window asks for the files.
        XSelectionRequestEvent& r = e.xselectionrequest;
        XEvent reply;
        std::memset(&reply, 0, sizeof reply);
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = d;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        if (r.target == uri_list) {
          XChangeProperty(d, r.requestor, r.property, uri_list, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
          reply.xselection.property = r.property;
        }
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XFlush(d);
      } else if (e.type == ClientMessage && Atom(e.xclient.message_type) == finished) {
        XCloseDisplay(d);
        return 0;
      }
    }
    fd_set in;
    FD_ZERO(&in);
    FD_SET(fd, &in);
    timeval tv{0, 100000};
    select(fd + 1, &in, nullptr, nullptr, &tv);
  }
  std::fprintf(stderr, "xdnd_drop: the window did not finish the drop in time\n");
  return 1;
}
