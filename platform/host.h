// What a window shell does with a form, without the window: routes presses and
// moves in client coordinates to the image or the strip (capturing the pointer
// while a button is held), schedules the timer's ticks, turns a close request
// into Form::Close, and composes the client-area picture. Once the form is
// closed nothing reaches it any more.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/controls.h"

namespace lumovar {

class FormHost {
 public:
  using Clock = std::function<std::int64_t()>;  // milliseconds, monotonic

  FormHost(Form& form, Clock clock);

  void MouseMove(int x, int y);
  void MouseDown(MouseButton button, int x, int y);
  void MouseUp(MouseButton button, int x, int y);
  void CloseRequest();

  // Milliseconds until the next tick is due (0 when overdue); -1 when the
  // timer is off or the form closed.
  std::int64_t MillisecondsToTick() const;
  // Fires the timer's tick when due. The next one is due a full interval after
  // this one has returned: a long tick delays it, and nothing is made up.
  bool TickIfDue();

  // The client area as the window shows it: the image one to one and the
  // strip's visible part, 0x00RRGGBB row-major, clientWidth x clientHeight.
  void ComposeClient(std::vector<std::uint32_t>& out) const;
  // The same into clientWidth x clientHeight pixels at out, rows packed.
  void ComposeClient(std::uint32_t* out) const;
  bool NeedsRepaint() const;
  void Repainted();

 private:
  enum class Target { kNone, kImage, kShape };
  Target TargetAt(int x, int y) const;
  void Deliver(Target target, MouseButton button, int x, int y);
  // After every handler: a timer switched on starts its interval anew.
  void Settle();

  Form& form_;
  Clock clock_;
  Target capture_ = Target::kNone;
  unsigned held_ = 0;  // bit per button
  std::uint64_t seenStarts_ = 0;
  std::int64_t nextTick_ = 0;
};

}  // namespace lumovar
