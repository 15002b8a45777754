#include "platform/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace lumovar {
namespace {

XErrorHandler previousHandler = nullptr;

// SDL wakes its own event wait by sending the window a message over a second
// X connection. When the event that woke it closes the game, the window can be
// destroyed before the server delivers that message; the send then fails with
// BadWindow, reported when SDL closes the connection, and Xlib's default
// handler would end the process with status 1. A message to a window that is
// gone has nothing left to wake, so that one error is ignored; every other
// error goes on to the handler that was there before.
//
// The handler goes in before SDL opens the display. SDL's X11 driver keeps
// the handler it finds and puts it back as it shuts down, just before it
// closes that second connection, which is when the error comes in: a
// handler put in after SDL had started was gone by then.
int IgnoreSendToVanishedWindow(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

void TolerateStaleWakeups() {
  if (previousHandler) return;
  previousHandler = XSetErrorHandler(IgnoreSendToVanishedWindow);
}

}  // namespace lumovar
