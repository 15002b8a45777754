// The small form framework the game is written against: a form with an image
// control, a strip-shaped control and a timer, the application-wide cursor and
// the close request. Nothing here knows about the window system; the shell in
// sdl_app.h shows a form in a real window and feeds it events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "screen/canvas.h"

namespace lumovar {

// Application-wide mouse cursors.
using Cursor = std::int16_t;
constexpr Cursor crDefault = 0;     // the arrow
constexpr Cursor crHourGlass = -11; // the hourglass
constexpr Cursor crAppStart = -19;  // the arrow with a small hourglass

enum class MouseButton { mbLeft, mbRight, mbMiddle };
using ShiftState = unsigned;  // modifier keys; nothing in the game reads them

using MouseDownEvent = std::function<void(MouseButton, ShiftState, int x, int y)>;
using MouseMoveEvent = std::function<void(ShiftState, int x, int y)>;

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
  bool Contains(int x, int y) const {
    return x >= left && x < left + width && y >= top && y < top + height;
  }
};

// A control that shows a retained picture one to one. The picture is created
// blank, at the control's size, the first time its canvas is asked for; every
// drawing marks it for repainting (the canvas's dirty flag).
class ImageControl {
 public:
  MouseDownEvent OnMouseDown;
  MouseMoveEvent OnMouseMove;

  void SetBounds(int left, int top, int width, int height);
  const Bounds& bounds() const { return bounds_; }

  Canvas& canvas();
  bool hasCanvas() const { return canvas_ != nullptr; }
  bool needsRepaint() const { return canvas_ && canvas_->dirty(); }
  void Repainted() {
    if (canvas_) canvas_->ClearDirty();
  }

 private:
  Bounds bounds_;
  std::unique_ptr<Canvas> canvas_;
};

// A rectangle drawn as a one-pixel outline in the pen colour around a fill in
// the brush colour.
class ShapeControl {
 public:
  MouseDownEvent OnMouseDown;

  void SetBounds(int left, int top, int width, int height);
  const Bounds& bounds() const { return bounds_; }

  Color penColor() const { return pen_; }
  Color brushColor() const { return brush_; }
  void SetPenColor(Color c);
  void SetBrushColor(Color c);

  // Paints the shape into a client-area picture (clipped to it).
  void PaintInto(std::uint32_t* pixels, int width, int height) const;

  bool needsRepaint() const { return changed_; }
  void Repainted() { changed_ = false; }

 private:
  Bounds bounds_;
  Color pen_ = 0;
  Color brush_ = 0xFFFFFF;
  bool changed_ = true;
};

// A periodic timer. Switching it on starts a full interval; switching it to
// the state it already has changes nothing.
class Timer {
 public:
  std::function<void()> OnTimer;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  int interval() const { return interval_; }
  void SetInterval(int ms) { interval_ = ms; }
  // How many times the timer has been switched on; the shell restarts the
  // interval whenever this changes.
  std::uint64_t starts() const { return starts_; }

 private:
  bool enabled_ = false;
  int interval_ = 1000;
  std::uint64_t starts_ = 0;
};

// The form: its caption and client size, the controls it shows, the
// application-wide cursor (there is only ever one form) and closing.
class Form {
 public:
  std::function<void()> OnCreate;
  std::function<void()> OnClose;

  Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form() = default;

  const std::string& caption() const { return caption_; }
  void SetCaption(std::string caption) { caption_ = std::move(caption); }
  int clientWidth() const { return clientWidth_; }
  int clientHeight() const { return clientHeight_; }
  void SetClientSize(int width, int height);

  Cursor cursor() const { return cursor_; }
  void SetCursor(Cursor c) { cursor_ = c; }

  // Runs the creation handler; the shell calls this once, before showing it.
  void Create();
  // Runs the close handler once; afterwards the form is closed and no event
  // reaches it any more.
  void Close();
  bool closed() const { return closed_; }

  ImageControl* image() const { return image_; }
  ShapeControl* shape() const { return shape_; }
  Timer* timer() const { return timer_; }

 protected:
  // The controls the shell shows and routes events to.
  void SetControls(ImageControl* image, ShapeControl* shape, Timer* timer);

 private:
  std::string caption_;
  int clientWidth_ = 0, clientHeight_ = 0;
  Cursor cursor_ = crDefault;
  bool closed_ = false;
  ImageControl* image_ = nullptr;
  ShapeControl* shape_ = nullptr;
  Timer* timer_ = nullptr;
};

}  // namespace lumovar
