/*
 * Holds the state behind a form's controls. Setters record bounds, colours and the timer's switch,
 * and leave marks (a changed flag, a start count) for whoever repaints or schedules. Close stops
 * the timer before it runs the close handler.
 */
#include "platform/controls.h"

#include <algorithm>

namespace lumovar {

void ImageControl::SetBounds(int left, int top, int width, int height) {
  bounds_ = {left, top, width, height};
}

Canvas& ImageControl::canvas() {
  // The size is taken from the bounds at the first call, so SetBounds has to come before it; later
  // bounds move the picture without resizing it.
  if (!canvas_) canvas_ = std::make_unique<Canvas>(bounds_.width, bounds_.height);
  return *canvas_;
}

void ShapeControl::SetBounds(int left, int top, int width, int height) {
  bounds_ = {left, top, width, height};
  changed_ = true;
}

void ShapeControl::SetPenColor(Color c) {
  if (c != pen_) changed_ = true;
  pen_ = c;
}

void ShapeControl::SetBrushColor(Color c) {
  if (c != brush_) changed_ = true;
  brush_ = c;
}

void ShapeControl::PaintInto(std::uint32_t* pixels, int width, int height) const {
  const Bounds& b = bounds_;
  if (b.width <= 0 || b.height <= 0) return;
  auto fill = [&](int left, int top, int right, int bottom, Color c) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) pixels[y * width + x] = c;
  };
  // The outline first, then the fill inside it.
  fill(b.left, b.top, b.left + b.width, b.top + b.height, pen_);
  // A 10 by 4 shape at 0,0 gets the brush in x 1..8 and y 1..2; one a single pixel wide stays all
  // pen.
  fill(b.left + 1, b.top + 1, b.left + b.width - 1, b.top + b.height - 1, brush_);
}

void Timer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  if (on) ++starts_;
}

void Form::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

void Form::Create() {
  if (OnCreate) OnCreate();
}

void Form::Close() {
  if (closed_) return;
  // Set before the handler runs, so a Close from inside OnClose returns at once.
  closed_ = true;
  if (timer_) timer_->SetEnabled(false);
  if (OnClose) OnClose();
}

void Form::SetControls(ImageControl* image, ShapeControl* shape, Timer* timer) {
  image_ = image;
  shape_ = shape;
  timer_ = timer;
}

}  // namespace lumovar
