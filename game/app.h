// The whole program: one application, one form, the event loop.
#pragma once

#include <functional>

#include "game/kov_main.h"
#include "platform/sdl_app.h"

namespace lumovar {

// Runs the game until its window closes; returns the exit status: 0, or 1
// when it could not start (no display, no font, no window), after saying why.
// `prepare`, when given, adjusts the form before it is created.
int RunLumovar(const std::function<void(TfrmKovMain&, Application&)>& prepare = {});

}  // namespace lumovar
