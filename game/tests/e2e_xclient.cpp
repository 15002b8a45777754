// A small X client for the end-to-end tests: what xdotool cannot do.
//   delete WINDOW          send WM_DELETE_WINDOW, as a window manager's close button does
//   ping WINDOW MS         send _NET_WM_PING and wait up to MS for the answer; prints the delay
//   cover WINDOW MS        cover the window with another one, uncover it, wait MS and check
//                          that the window has painted its picture back (exposure answered)
//   cursor                 print a signature of the pointer's current cursor image
//   cursors MS             watch the cursor for MS and print each signature seen, once
// Exit status 0 on success, 1 when the window did not answer, 2 on bad use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long Ms(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void SendProtocol(Display* d, Window w, const char* protocol, Time time) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, protocol, False));
  e.xclient.data.l[1] = static_cast<long>(time);
  e.xclient.data.l[2] = static_cast<long>(w);
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
}

std::vector<unsigned long> Grab(Display* d, Window w, int& width, int& height) {
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  width = a.width;
  height = a.height;
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return pixels;
  pixels.reserve(static_cast<std::size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return pixels;
}

int Ping(Display* d, Window w, long timeoutMs) {
  const Window root = DefaultRootWindow(d);
  // The answer is sent to the root window for the window manager; without
  // one, this client takes its place.
  XSelectInput(d, root, SubstructureNotifyMask | SubstructureRedirectMask);
  XSync(d, False);
  const Time stamp = 4242;
  const auto start = Clock::now();
  SendProtocol(d, w, "_NET_WM_PING", stamp);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  while (Ms(start) < timeoutMs) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == ping &&
          static_cast<Time>(e.xclient.data.l[1]) == stamp) {
        std::printf("%ld\n", Ms(start));
        return 0;
      }
      if (e.type == MapRequest) XMapWindow(d, e.xmaprequest.window);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::printf("no answer within %ld ms\n", timeoutMs);
  return 1;
}

int Cover(Display* d, Window w, long waitMs) {
  int width = 0, height = 0;
  const std::vector<unsigned long> before = Grab(d, w, width, height);
  Window child;
  int x = 0, y = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(d, DefaultScreen(d));
  const Window cover =
      XCreateWindow(d, DefaultRootWindow(d), x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(d, cover);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  XUnmapWindow(d, cover);
  XDestroyWindow(d, cover);
  XSync(d, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
  int w2 = 0, h2 = 0;
  const std::vector<unsigned long> after = Grab(d, w, w2, h2);
  if (after.size() != before.size() || before.empty()) {
    std::printf("could not read the window\n");
    return 1;
  }
  long differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
  std::printf("%ld pixels differ\n", differing);
  return differing == 0 ? 0 : 1;
}

std::string CursorSignature(Display* d) {
  XFixesCursorImage* c = XFixesGetCursorImage(d);
  if (!c) return "";
  unsigned long hash = 1469598103u;
  for (int i = 0; i < c->width * c->height; ++i) hash = (hash ^ (c->pixels[i] & 0xFFFFFFFFu)) * 1099511628211u;
  char text[80];
  std::snprintf(text, sizeof text, "%dx%d hot %d,%d %016lx", c->width, c->height, c->xhot, c->yhot, hash);
  XFree(c);
  return text;
}

int Cursors(Display* d, long ms) {
  int event = 0, error = 0;
  if (!XFixesQueryExtension(d, &event, &error)) return 1;
  std::vector<std::string> seen;
  const auto start = Clock::now();
  do {
    const std::string s = CursorSignature(d);
    if (s.empty()) return 1;
    bool known = false;
    for (const std::string& k : seen) known = known || k == s;
    if (!known) {
      seen.push_back(s);
      std::printf("%s\n", s.c_str());
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (Ms(start) < ms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  const std::string command = argv[1];
  int status = 2;
  if (command == "cursor") {
    status = Cursors(d, 0);
  } else if (command == "cursors" && argc >= 3) {
    status = Cursors(d, std::strtol(argv[2], nullptr, 10));
  } else if (argc >= 3) {
    const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    const long ms = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 1000;
    if (command == "delete") {
      SendProtocol(d, w, "WM_DELETE_WINDOW", CurrentTime);
      status = 0;
    } else if (command == "ping") {
      status = Ping(d, w, ms);
    } else if (command == "cover") {
      status = Cover(d, w, ms);
    }
  }
  XCloseDisplay(d);
  return status;
}
