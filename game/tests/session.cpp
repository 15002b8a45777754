/*
 * Drives a TfrmKovMain form without a real user, turning screen points into mouse events and
 * firing timer ticks by hand. The constructor sets the form's hooks and text log before it calls
 * FormCreate. Results are read back from the form's fields or from the log. Tick checks the
 * invariants itself; after mouse input the caller has to ask for them.
 */
#include "game/tests/session.h"

#include <gtest/gtest.h>

#include <sstream>

#include "board/rules.h"

namespace lumovar::testing {

// Cell 41 is column 3, row 2, so x and y are both 100; being odd, it gives the point (100, 126).
ScreenPoint CellPoint(Cell cell) {
  const int x = 26 * (cell % 19) + 22;
  const int y = 39 * (cell / 19) + 22;
  // Odd cells point up (apex at the top), even cells down.
  return (cell & 1) ? ScreenPoint{x, y + 26} : ScreenPoint{x, y + 13};
}

// Players count from 1 and kinds from 0: player 2, kind 2 gives (607, 351).
ScreenPoint KindButton(int player, int kind) {
  return {553 + 25 * kind + 4, 317 + 28 * (player - 1) + 6};  // left of the digit
}

CellFont& TestFont() {
  static std::unique_ptr<CellFont> font = CellFont::Load();
  return *font;
}

Session::Session(bool stubComputer, std::uint32_t seed)
    : stubRng_(seed), form_(std::make_unique<TfrmKovMain>(TestFont())) {
  TfrmKovMain& f = *form_;
  f.timeOfDaySeed = [seed] { return seed; };
  if (stubComputer) {
    // The hook captures this, so the Session must stay at one address while the form can call it.
    f.chooseComputerMove = [this](int player, int level, const Board& board, Rng&) -> Cell {
      levelsAsked_.push_back(level);
      std::vector<Cell> legal;
      for (Cell c = 0; c < kSlots; ++c)
        if (board[c] == kEmpty && (LegalMaskAt(c, board) & player)) legal.push_back(c);
      // Must come before the draw, since size() - 1 would wrap around on an empty list.
      if (legal.empty()) return kNoCell;
      return legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(stubRng_)];
    };
  }
  f.textLog = &log_;
  f.FormCreate();
}

void Session::Move(int x, int y) { form_->imgScreenMouseMove(0, x, y); }

void Session::Press(MouseButton button, int x, int y) { form_->imgScreenMouseDown(button, 0, x, y); }

void Session::Click(ScreenPoint p, MouseButton button) {
  Move(p);
  Press(button, p.x, p.y);
}

void Session::Strip(MouseButton button) { form_->Shape1MouseDown(button, 0, 2, 100); }

// False means that no tick ran; a broken invariant records a test failure but still returns true.
bool Session::Tick() {
  if (!form_->tmrTimer.enabled() || form_->closed()) return false;
  form_->tmrTimerTimer();
  const std::string broken = Invariants();
  if (!broken.empty()) ADD_FAILURE() << broken;
  return true;
}

// Also stops at the limit or when Tick refuses, so the caller should check the state reached.
int Session::TickUntilState(int state, int limit) {
  int ticks = 0;
  while (ticks < limit && form_->state != state && Tick()) ++ticks;
  return ticks;
}

int Session::BoardCount(Owner owner) const {
  int n = 0;
  for (Cell c = 0; c < kSlots; ++c)
    if (IsOnBoard(c) && (*form_->board)[c] == owner) ++n;
  return n;
}

// A prompt opened during flipping keeps that state in savedState, so it still counts as animating.
bool Session::Animating() const {
  const TfrmKovMain& f = *form_;
  return f.state == TfrmKovMain::kFlipping ||
         ((f.state == TfrmKovMain::kNewGamePrompt || f.state == TfrmKovMain::kEndPromptInGame) &&
          f.savedState == TfrmKovMain::kFlipping);
}

std::string Session::Invariants() const {
  const TfrmKovMain& f = *form_;
  if (f.closed()) return "";
  std::ostringstream out;
  const auto& n = *f.panelCount;
  if (n[0] + n[1] + n[2] != 108)
    out << "counters " << n[0] << "+" << n[1] << "+" << n[2] << " do not add up to 108; ";
  if (!Animating()) {
    for (int o = 0; o < 3; ++o)
      if (n[o] != BoardCount(o))
        out << "counter " << o << " is " << n[o] << " but the board has " << BoardCount(o) << "; ";
  }
  // A slot that differs from the start position must have begun on the board and now hold 0 to 2.
  for (Cell c = 0; c < kSlots; ++c)
    if ((*f.board)[c] != kStartPosition[c] && (kStartPosition[c] == kOffBoard || (*f.board)[c] < 0 ||
                                              (*f.board)[c] > 2))
      out << "slot " << c << " holds " << (*f.board)[c] << "; ";
  if (f.turn != 1 && f.turn != 2) out << "turn " << f.turn << "; ";
  if (f.messageLine < 0 || f.messageLine > 3) out << "messageLine " << f.messageLine << "; ";
  return out.str();
}

// Text at x 572, y 304 becomes "1@" plus the text: row (304 - 272) / 32, with @ marking the
// indented column.
std::vector<std::string> Session::MessagesSince(std::size_t from) const {
  std::vector<std::string> lines;
  for (std::size_t i = from; i < log_.size(); ++i) {
    const TextRecord& r = log_[i];
    if (r.h != 24 || r.w != 12 || (r.x != 540 && r.x != 572)) continue;
    if (r.y < 272 || r.y > 336 || (r.y - 272) % 32 != 0) continue;
    lines.push_back(std::to_string((r.y - 272) / 32) + (r.x == 572 ? "@" : " ") + r.text);
  }
  return lines;
}

// The last match wins; with none the result is empty.
std::string Session::TopCaptionSince(std::size_t from) const {
  std::string caption;
  for (std::size_t i = from; i < log_.size(); ++i)
    if (log_[i].x == 544 && log_[i].y == 400 && log_[i].h == 24) caption = log_[i].text;
  return caption;
}

}  // namespace lumovar::testing
