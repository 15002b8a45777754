#pragma once

namespace lumovar {

// Keeps a harmless X error raised inside SDL from ending the process: see
// x11_errors.cpp. Call after the video subsystem is up; does nothing where
// the window system is not X11.
void TolerateStaleWakeups();

}  // namespace lumovar
