/*
 * Turns pointer events into handler calls with control-relative coordinates, and clock readings
 * into timer ticks. A press picks its target by bounds, and moves and further presses go there
 * until the last button is up. After a mouse handler, Settle compares the timer's start count with
 * the last one seen and sets a new deadline if it has grown. Composing does not clear the repaint
 * flags; the caller does that with Repainted.
 */
#include "platform/host.h"

#include <algorithm>

namespace lumovar {

namespace {
unsigned Bit(MouseButton b) { return 1u << static_cast<int>(b); }
}  // namespace

FormHost::FormHost(Form& form, Clock clock) : form_(form), clock_(std::move(clock)) {
  if (Timer* t = form_.timer()) {
    seenStarts_ = t->starts();
    nextTick_ = clock_() + t->interval();
  }
}

FormHost::Target FormHost::TargetAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= form_.clientWidth() || y >= form_.clientHeight())
    return Target::kNone;
  // The image is tested first, so it takes the press where the two bounds overlap.
  if (form_.image() && form_.image()->bounds().Contains(x, y)) return Target::kImage;
  if (form_.shape() && form_.shape()->bounds().Contains(x, y)) return Target::kShape;
  return Target::kNone;
}

void FormHost::Deliver(Target target, MouseButton button, int x, int y) {
  if (target == Target::kImage) {
    ImageControl& image = *form_.image();
    if (image.OnMouseDown)
      image.OnMouseDown(button, 0, x - image.bounds().left, y - image.bounds().top);
  } else if (target == Target::kShape) {
    ShapeControl& shape = *form_.shape();
    if (shape.OnMouseDown)
      shape.OnMouseDown(button, 0, x - shape.bounds().left, y - shape.bounds().top);
  }
}

void FormHost::MouseMove(int x, int y) {
  if (form_.closed()) return;
  // While a button is held the pointer belongs to the control it was pressed
  // on, wherever it goes.
  const Target target = held_ ? capture_ : TargetAt(x, y);
  if (target != Target::kImage) return;  // the strip has no move handler
  ImageControl& image = *form_.image();
  if (image.OnMouseMove) image.OnMouseMove(0, x - image.bounds().left, y - image.bounds().top);
  Settle();
}

void FormHost::MouseDown(MouseButton button, int x, int y) {
  if (form_.closed()) return;
  // Only the first button down chooses the target; a second one pressed elsewhere still goes to
  // the first one's control.
  if (!held_) capture_ = TargetAt(x, y);
  held_ |= Bit(button);
  Deliver(capture_, button, x, y);
  Settle();
}

void FormHost::MouseUp(MouseButton button, int, int) {
  held_ &= ~Bit(button);
  if (!held_) capture_ = Target::kNone;
}

void FormHost::CloseRequest() { form_.Close(); }

void FormHost::Settle() {
  Timer* t = form_.timer();
  if (!t || form_.closed()) return;
  // Switching off and on again within a handler still raises the count, so it restarts the
  // interval; a timer left running keeps its deadline.
  if (t->enabled() && t->starts() != seenStarts_) {
    seenStarts_ = t->starts();
    nextTick_ = clock_() + t->interval();
  }
}

std::int64_t FormHost::MillisecondsToTick() const {
  Timer* t = form_.timer();
  if (!t || !t->enabled() || form_.closed()) return -1;
  return std::max<std::int64_t>(0, nextTick_ - clock_());
}

bool FormHost::TickIfDue() {
  Timer* t = form_.timer();
  if (!t || !t->enabled() || form_.closed()) return false;
  // Catches a start made outside the mouse handlers, which would otherwise be judged by an old
  // deadline.
  Settle();
  if (clock_() < nextTick_) return false;
  if (t->OnTimer) t->OnTimer();
  if (form_.closed()) return true;
  // Starts made during the tick are absorbed here, since the deadline is renewed anyway. With an
  // interval of 100, a tick due at 1000 that returns at 1250 puts the next at 1350.
  seenStarts_ = t->starts();
  nextTick_ = clock_() + t->interval();
  return true;
}

void FormHost::ComposeClient(std::vector<std::uint32_t>& out) const {
  out.resize(static_cast<std::size_t>(form_.clientWidth()) * form_.clientHeight());
  ComposeClient(out.data());
}

void FormHost::ComposeClient(std::uint32_t* out) const {
  const int w = form_.clientWidth(), h = form_.clientHeight();
  std::fill(out, out + static_cast<std::size_t>(w) * h, 0u);
  if (ImageControl* image = form_.image(); image && image->hasCanvas()) {
    const Canvas& canvas = image->canvas();
    const Bounds& b = image->bounds();
    // The part of the picture inside the client area, row by row.
    const int x0 = std::max(0, -b.left), x1 = std::min(canvas.width(), w - b.left);
    // With a top of -10, rows start at 10 and land on client row 0.
    const int y0 = std::max(0, -b.top), y1 = std::min(canvas.height(), h - b.top);
    for (int y = y0; y < y1 && x0 < x1; ++y) {
      const std::uint32_t* row = canvas.pixels() + static_cast<std::size_t>(y) * canvas.width();
      std::copy(row + x0, row + x1, out + static_cast<std::size_t>(b.top + y) * w + b.left + x0);
    }
  }
  // Painted last, so the shape covers the picture where they overlap.
  if (ShapeControl* shape = form_.shape()) shape->PaintInto(out, w, h);
}

bool FormHost::NeedsRepaint() const {
  return (form_.image() && form_.image()->needsRepaint()) ||
         (form_.shape() && form_.shape()->needsRepaint());
}

void FormHost::Repainted() {
  if (form_.image()) form_.image()->Repainted();
  if (form_.shape()) form_.shape()->Repainted();
}

}  // namespace lumovar
