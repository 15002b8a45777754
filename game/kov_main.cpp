/*
 * Runs the game as a state machine driven by mouse presses and timer ticks. A mouse move stores a
 * hover code, a press turns that code and the state into an action, and ticks then carry the turn
 * through choosing, flipping and handing over. A placement changes the board at once, but its
 * turned panels are drawn and counted one per tick from the shared flipList. That list must
 * therefore stay untouched until the replay reaches its end marker.
 */
#include "game/kov_main.h"

#include <cstdio>
#include <ctime>

#include "ai/random_player.h"
#include "board/rules.h"
#include "screen/canvas.h"
#include "screen/hit_test.h"
#include "screen/palette.h"

namespace lumovar {

namespace {
constexpr int kImageWidth = 762;
constexpr int kImageHeight = 512;
}  // namespace

// The handlers capture this, so the form must stay at one address. Seeding and move choice go
// through function objects; FormCreate calls the seed one, so a replacement must be set before
// then.
TfrmKovMain::TfrmKovMain(CellFont& font)
    : font_(font), computer_(std::make_unique<ComputerPlayer>()) {
  // The form as designed: caption, client size, the strip and the timer, and
  // which handler each event goes to.
  SetCaption("Lumovar");
  SetClientSize(768, 512);
  Shape1.SetBounds(762, 0, 7, 512);
  tmrTimer.SetEnabled(false);
  tmrTimer.SetInterval(50);
  SetControls(&imgScreen, &Shape1, &tmrTimer);
  OnCreate = [this] { FormCreate(); };
  OnClose = [this] { FormClose(); };
  imgScreen.OnMouseMove = [this](ShiftState s, int x, int y) { imgScreenMouseMove(s, x, y); };
  imgScreen.OnMouseDown = [this](MouseButton b, ShiftState s, int x, int y) {
    imgScreenMouseDown(b, s, x, y);
  };
  Shape1.OnMouseDown = [this](MouseButton b, ShiftState s, int x, int y) {
    Shape1MouseDown(b, s, x, y);
  };
  tmrTimer.OnTimer = [this] { tmrTimerTimer(); };
  chooseComputerMove = [this](int player, int level, const Board& b, Rng& r) {
    return computer_->ChooseComputerMove(player, level, b, r);
  };
  timeOfDaySeed = [] { return static_cast<std::uint32_t>(std::time(nullptr)); };
}

TfrmKovMain::~TfrmKovMain() = default;

// The order matters: NewGame writes the board and counts, draws on the screen and reads the player
// kinds, so all of these must exist first. Slot 0 of the kinds belongs to no player.
void TfrmKovMain::FormCreate() {
  board = std::make_unique<Board>();
  panelCount = std::make_unique<std::array<std::int32_t, 3>>();
  playerKind = std::make_unique<std::array<std::int32_t, 3>>();
  SetClientSize(768, 512);
  imgScreen.SetBounds(0, 0, kImageWidth, kImageHeight);
  screen_ = std::make_unique<Screen>(imgScreen.canvas(), font_);
  screen_->SetTextLog(textLog);
  Shape1.SetPenColor(kBackgroundGreen);
  Shape1.SetBrushColor(kBackgroundGreen);

  Screen& s = *screen_;
  s.DrawBackdrop();
  s.DrawRestLabel();
  for (int i = 0; i < 3; ++i) s.DrawCounter(i, 0);
  s.DrawTurnMarker(1);
  s.ClearMessages();
  s.DrawButtonLabels(4);
  s.DrawPlayerKind(1, 0);
  s.DrawPlayerKind(2, 1);
  *playerKind = {-1, 0, 1};
  rng_.Seed(timeOfDaySeed());
  computer_->BuildLineTable();
  NewGame();
  state = kSetup;
  savedState = 0;
  savedCursor = crDefault;
  strengthBonus = 0;
  prevHover = -1;
  messageLine = 0;
}

void TfrmKovMain::FormClose() {
  // Nothing reaches the game after this: the timer is off, the shell stops
  // delivering events, and every handler refuses to run without the arrays.
  tmrTimer.SetEnabled(false);
  board.reset();
  panelCount.reset();
  playerKind.reset();
}

void TfrmKovMain::imgScreenMouseMove(ShiftState, int x, int y) {
  if (!Alive()) return;
  // Presses rely on this stored code, which stays as it is until the next mouse move, even if the
  // state changes meanwhile.
  hover = HoverCodeAt(x, y, *board, state);
  const HoverMarkPlan plan = PlanHoverMarks(hover, prevHover);
  for (int i = 0; i < plan.count; ++i) screen_->DrawHoverMark(plan.steps[i].box, plan.steps[i].on);
  prevHover = hover;
}

void TfrmKovMain::imgScreenMouseDown(MouseButton button, ShiftState, int x, int y) {
  if (!Alive()) return;
  // Each press stops the timer, and only a state above 100 starts it again below. Any other state
  // leaves the game standing still until the next press.
  tmrTimer.SetEnabled(false);

  int action = -1;
  if (button == MouseButton::mbRight) {
    action = 11;
  } else if (button == MouseButton::mbLeft) {
    if (hover == 10 || hover == 11) action = hover;
    if ((*playerKind)[turn] == 0 && hover == 0 && state == kHumanToMove) action = 0;
    // Codes 0 to 2 act as a shortcut to a button: they cancel a prompt raised during play, and
    // start the game from setup.
    if (hover >= 0 && hover <= 2) {
      if (state == kNewGamePrompt || state == kEndPromptInGame) action = 11;
      else if (state == kSetup) action = 10;
    }
    if (hover >= 12 && state == kSetup) action = 12;
  }

  switch (action) {
    case 0: PlaceCommand(x, y); break;
    case 10: TopCommand(); break;
    case 11: BottomCommand(); break;
    case 12: ChooseKind(); break;
    default: break;
  }

  if (state == kQuit) {
    Close();
  } else if (state > 100) {
    tmrTimer.SetEnabled(true);
  }
}

void TfrmKovMain::PlaceCommand(int x, int y) {
  const Cell cell = CellAtPoint(x, y);
  // The action was chosen from the hover code of the last move; the press
  // itself may land elsewhere. Only an empty cell of the board is a placement.
  if (!IsOnBoard(cell) || (*board)[cell] != kEmpty) return;
  if (LegalMaskAt(cell, *board) & turn) {
    PlayMove(cell);
    state = kFlipping;
  } else {
    screen_->ShowMessageLine("Don't put !", messageLine, 1);
  }
}

// Gives the top button its meaning for the current state: it confirms a prompt, starts a game from
// setup, or asks for a new game during play.
void TfrmKovMain::TopCommand() {
  screen_->ClearMessages();
  messageLine = 0;
  switch (state) {
    case kHumanToMove: NewPrompt(); break;
    case kNewGamePrompt: BackToSetup(); break;
    case kEndPromptInGame: state = kQuit; break;
    case kGameOver: BackToSetup(); break;
    case kSetup:
      screen_->DrawButtonLabels(0);
      state = kTurnStarts;
      break;
    case kEndPromptAfterGame: state = kQuit; break;
    case kEndPromptInSetup: state = kQuit; break;
    default:
      if (state > 100) NewPrompt();
      break;
  }
}

void TfrmKovMain::BottomCommand() {
  screen_->ClearMessages();
  messageLine = 0;
  switch (state) {
    case kHumanToMove: EndPrompt(); break;
    case kNewGamePrompt: CancelPrompt(); break;
    case kEndPromptInGame: CancelPrompt(); break;
    case kGameOver: EndPrompt(); break;
    case kSetup: EndPrompt(); break;
    // Declining to quit after a finished game leads to a fresh setup, not back to the result.
    case kEndPromptAfterGame: BackToSetup(); break;
    case kEndPromptInSetup:
      screen_->DrawPlayerSelect((*playerKind)[1], (*playerKind)[2]);
      screen_->DrawButtonLabels(4);
      state = kSetup;
      break;
    default:
      if (state > 100) EndPrompt();
      break;
  }
}

// The player kinds and the strength bonus carry over from the last game.
void TfrmKovMain::BackToSetup() {
  NewGame();
  screen_->DrawButtonLabels(4);
  state = kSetup;
}

void TfrmKovMain::NewPrompt() {
  savedCursor = cursor();
  SetCursor(crDefault);
  screen_->ShowMessageLine("NEW GAME ?", messageLine, 0);
  screen_->DrawButtonLabels(1);
  // The messages have been cleared, so a human's turn resumes at kTurnStarts, which shows them
  // again. Other states resume where they were; kFlipping, for instance, goes on from flipCursor.
  savedState = state == kHumanToMove ? kTurnStarts : state;
  state = kNewGamePrompt;
}

void TfrmKovMain::EndPrompt() {
  savedCursor = cursor();
  SetCursor(crDefault);
  screen_->ShowMessageLine("Ｅ Ｎ Ｄ？", messageLine, 0);
  screen_->DrawButtonLabels(3);
  if (state == kHumanToMove || state > 100) {
    savedState = state == kHumanToMove ? kTurnStarts : state;
    state = kEndPromptInGame;
  } else {
    // This relies on the numbering: each of these two prompts must stay two above the state it
    // interrupts. savedState is not needed, as neither prompt ends in CancelPrompt.
    state = state + 2;  // 5 after a game, 6 during setup
  }
}

void TfrmKovMain::CancelPrompt() {
  screen_->DrawButtonLabels(0);
  SetCursor(savedCursor);
  state = savedState;
}

void TfrmKovMain::ChooseKind() {
  // Each player has seven codes, from 12 on. Code 14 is player 1, kind 2; code 21 gives k = 9, so
  // player 2, kind 2.
  const int k = hover - 12;
  const int player = k < 7 ? 1 : 2;
  const int kind = k < 7 ? k : k - 7;
  std::int32_t& current = (*playerKind)[player];
  if (kind == current) return;
  screen_->DrawLevelButton(player, kind, true);
  // Must come before the assignment: current refers into playerKind and still holds the old kind
  // here.
  screen_->DrawLevelButton(player, current, false);
  current = kind;
  screen_->DrawPlayerKind(player, kind);
}

void TfrmKovMain::Shape1MouseDown(MouseButton, ShiftState, int, int) {
  if (!Alive() || state != kSetup) return;
  // The pen colour itself is the switch's memory. The bonus applies to both players and is added
  // to the level when a move is chosen.
  if (Shape1.penColor() == kBackgroundGreen) {
    Shape1.SetPenColor(kMaroon);
    Shape1.SetBrushColor(kPureRed);
    strengthBonus = 5;
  } else {
    Shape1.SetPenColor(kBackgroundGreen);
    Shape1.SetBrushColor(kBackgroundGreen);
    strengthBonus = 0;
  }
}

void TfrmKovMain::tmrTimerTimer() {
  if (!Alive()) return;
  Board& b = *board;
  std::array<std::int32_t, 3>& count = *panelCount;
  char text[32];
  switch (state) {
    case kComputerToMove: {
      const int kind = (*playerKind)[turn];
      // Kind 1 picks at random and ignores the bonus. Kind 3 searches at level 3 - 1 = 2, or 3 + 5
      // - 1 = 7 with the bonus.
      const Cell cell = kind == 1 ? PickRandomMove(turn, b, rng_)
                                  : chooseComputerMove(turn, kind + strengthBonus - 1, b, rng_);
      PlayMove(cell);
      state = kFlipping;
      break;
    }
    case kFlipping: {
      // The board already holds the new owners; the picture and the counts catch up by one panel
      // per tick. turn still names the player who placed.
      const Cell entry = flipList[flipCursor];
      if (entry == kNoCell) {
        SetCursor(crDefault);
        state = kMoveFinished;
        break;
      }
      screen_->DrawCell(entry, turn);
      ++flipCursor;
      count[turn] += 1;
      count[3 - turn] -= 1;
      screen_->DrawCounter(1, count[1]);
      screen_->DrawCounter(2, count[2]);
      break;
    }
    case kMoveFinished: {
      // A full board is not handed to the rules.
      const int movers = count[0] > 0 ? LegalMovers(b) : 0;
      if (movers == 0) {
        ShowGameResult();
        state = kGameOver;
        break;
      }
      // The opponent is next if able to place. With turn 1 and movers 1, 1 & 2 is 0, so player 2
      // passes and player 1 goes again.
      if (movers & (3 - turn)) {
        turn = 3 - turn;
      } else {
        std::snprintf(text, sizeof text, "@%1dDont' put !", 3 - turn);
        screen_->ShowMessageLine(text, messageLine, 0);
        ++messageLine;
      }
      state = kTurnStarts;
      [[fallthrough]];
    }
    case kTurnStarts:
      screen_->DrawTurnMarker(turn);
      screen_->ShowTurnMessage(turn, messageLine);
      ++messageLine;
      if ((*playerKind)[turn] != 0) {
        SetCursor(crHourGlass);
        screen_->ShowMessageLine("THINKING...", messageLine, 0);
        // The choice waits for the next tick, so the message is drawn before a search that may
        // take long.
        state = kComputerToMove;
      } else {
        screen_->ShowMessageLine("Put Panel !", messageLine, 0);
        // Ticks that arrive in this state fall through to the default and do nothing; a press
        // moves the game on.
        state = kHumanToMove;
      }
      break;
    default:
      break;
  }
}

// The cell must be empty and legal for turn. Only the placed panel is drawn and counted here;
// flipCursor starts at 1 because entry 0 of the record is that panel.
void TfrmKovMain::PlayMove(Cell cell) {
  SetCursor(crAppStart);
  const FlipList& record = PlaceAndFlip(cell, turn, *board);
  screen_->DrawCell(record[0], turn);
  flipCursor = 1;
  std::array<std::int32_t, 3>& count = *panelCount;
  count[turn] += 1;
  count[0] -= 1;
  screen_->DrawCounter(turn, count[turn]);
  screen_->DrawCounter(0, count[0]);
  screen_->ClearMessages();
  messageLine = 0;
}

void TfrmKovMain::ShowGameResult() {
  tmrTimer.SetEnabled(false);
  screen_->ShowMessageLine("END GAME !!", 0, 0);
  const std::array<std::int32_t, 3>& count = *panelCount;
  const int winner = count[1] > count[2] ? 1 : count[2] > count[1] ? 2 : 0;
  if (winner != 0) {
    char text[32];
    std::snprintf(text, sizeof text, "@%1dWIN !!", winner);
    screen_->ShowMessageLine(text, 1, 0);
  } else {
    screen_->ShowMessageLine("DRAWN GAME !!", 1, 0);
  }
  screen_->ShowMessageLine("NEW GAME ?", 2, 0);
}

// Needs the arrays and the screen from FormCreate. It leaves state and messageLine for the caller
// to set.
void TfrmKovMain::NewGame() {
  std::array<std::int32_t, 3>& count = *panelCount;
  count = {0, 0, 0};
  Board& b = *board;
  for (Cell slot = 0; slot < kSlots; ++slot) {
    b[slot] = kStartPosition[slot];
    // Off-board slots hold -1, which must never be used as an index into the counts. The start
    // gives 102 empty cells and 3 panels each.
    if (b[slot] != kOffBoard) {
      screen_->DrawCell(slot, b[slot]);
      count[b[slot]] += 1;
    }
  }
  for (int i = 0; i < 3; ++i) screen_->DrawCounter(i, count[i]);
  turn = 1;
  screen_->DrawTurnMarker(1);
  screen_->DrawPlayerSelect((*playerKind)[1], (*playerKind)[2]);
}

}  // namespace lumovar
