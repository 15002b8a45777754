// A game form driven through its handlers, as the window would drive it, with
// a deterministic seed, a cheap recorded computer player and the screen's text
// log, and the sequencer's invariants checked after every tick.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/kov_main.h"
#include "screen/font.h"
#include "screen/screen.h"

namespace lumovar::testing {

struct ScreenPoint {
  int x, y;
};

// A point well inside the triangle of a slot.
ScreenPoint CellPoint(Cell cell);
// The command buttons and player p's kind-and-level button for kind k.
constexpr ScreenPoint kTopButton{620, 412};
constexpr ScreenPoint kBottomButton{620, 452};
ScreenPoint KindButton(int player, int kind);

// The one cell font of the test process.
CellFont& TestFont();

class Session {
 public:
  // With stubComputer, levels 1..10 answer with a random legal cell drawn
  // from the session's own generator, and every level asked for is recorded;
  // otherwise the real search plays.
  explicit Session(bool stubComputer = true, std::uint32_t seed = 12345);

  TfrmKovMain& form() { return *form_; }
  const TfrmKovMain& form() const { return *form_; }
  std::vector<TextRecord>& log() { return log_; }
  const std::vector<int>& levelsAsked() const { return levelsAsked_; }

  void Move(int x, int y);
  void Move(ScreenPoint p) { Move(p.x, p.y); }
  void Press(MouseButton button, int x, int y);
  // A move to the point, then a press there.
  void Click(ScreenPoint p, MouseButton button = MouseButton::mbLeft);
  void Strip(MouseButton button = MouseButton::mbLeft);

  // One tick if the timer runs (as the window only ticks then); false if it
  // is stopped. The invariants are checked afterwards.
  bool Tick();
  // Ticks until the timer stops or the state is `state`; the number of ticks.
  int TickUntilState(int state, int limit = 100000);

  // "" when the sequencer's invariants hold, else what is wrong.
  std::string Invariants() const;
  int BoardCount(Owner owner) const;
  // Whether the counters may lag the board: the flip animation, or a prompt
  // raised during it.
  bool Animating() const;

  // The message lines drawn since log index `from`: "<line> <text>", with
  // "@" in place of the blank when the text follows a swatch.
  std::vector<std::string> MessagesSince(std::size_t from) const;
  // The caption row last drawn on the top button since `from`, or "".
  std::string TopCaptionSince(std::size_t from) const;

 private:
  std::vector<TextRecord> log_;
  std::vector<int> levelsAsked_;
  std::mt19937 stubRng_;
  std::unique_ptr<TfrmKovMain> form_;
};

}  // namespace lumovar::testing
