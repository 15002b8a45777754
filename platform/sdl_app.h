// The application object on SDL2: one real window for one form. Initialize
// opens the connection to the display (failing, rather than running
// invisibly, when there is none), CreateForm runs the form's creation handler
// and opens its window, Run is the event loop until the form has closed.
// Nothing of SDL shows through this header.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/keyboard.h"

namespace lumovar {

class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Throws std::runtime_error when no display can be opened.
  void Initialize();
  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& title() const { return title_; }
  // The window icon: draw(size) gives size x size pixels of 0xAARRGGBB. It
  // is drawn and applied right after the window is first shown.
  void SetIcon(std::function<std::vector<std::uint32_t>(int size)> draw, int size);

  // Where the game takes the pointer, for the keys (see KeyPointer).
  void SetKeyAnswers(KeyPointer::Answers answers);

  // Opens and shows the form's window, then runs the form's creation handler
  // and puts up its first picture (throws std::runtime_error when the window
  // cannot be made).
  void CreateForm(Form& form);
  // Shows the form's events to it until it has closed.
  void Run();

  // The standard display of an error: always on standard error, and in a
  // message box titled with the application's title where a display exists.
  void ShowException(const std::exception& e);

  // For long computations inside a handler: at most every 20 ms, lets the
  // window system's own traffic through (repainting the unchanged picture,
  // answering the desktop's liveness checks) while the user's input and close
  // requests wait, in order, for the handler to return. `app` is the
  // Application.
  static void KeepAlive(void* app);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string title_;
};

}  // namespace lumovar
