#pragma once

namespace lumovar {

// Keeps a harmless X error raised inside SDL from ending the process: see
// x11_errors.cpp. Call before the video subsystem starts. Harmless where the
// window system turns out not to be X11: Xlib is then never used.
void TolerateStaleWakeups();

}  // namespace lumovar
