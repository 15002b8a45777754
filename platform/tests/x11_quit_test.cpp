// The X error that SDL's stale wake-up raises as it shuts down (a message sent
// to a window that is gone) must not end the game. The error comes in after
// SDL has put back the X error handler it found when it started, so the
// game's handler has to be the one in place once the application is gone.
#include <X11/Xlib.h>

#include <cstdio>

#include "platform/sdl_app.h"

int main() {
  {
    lumovar::Application app;
    app.Initialize();
  }  // SDL's video shuts down here.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  const Window gone =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);
  XEvent wakeup{};
  wakeup.xclient.type = ClientMessage;
  wakeup.xclient.window = gone;
  wakeup.xclient.format = 32;
  XSendEvent(display, gone, False, NoEventMask, &wakeup);
  // The BadWindow error arrives here; Xlib's own handler would exit with 1.
  XSync(display, False);
  XCloseDisplay(display);
  std::puts("a wake-up sent to a vanished window after shutdown was ignored");
  return 0;
}
