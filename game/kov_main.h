// The main form: the game's fields, its event handlers, the turn sequencer
// and the mouse commands. It draws through Screen onto its image and asks the
// computer player for moves; the window around it is the platform's business.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ai/computer_player.h"
#include "ai/random.h"
#include "board/board.h"
#include "platform/controls.h"
#include "screen/font.h"
#include "screen/screen.h"

namespace lumovar {

class TfrmKovMain : public Form {
 public:
  // Game states; above 100 the timer drives the game.
  static constexpr int kHumanToMove = 0;
  static constexpr int kNewGamePrompt = 1;
  static constexpr int kEndPromptInGame = 2;
  static constexpr int kGameOver = 3;
  static constexpr int kSetup = 4;
  static constexpr int kEndPromptAfterGame = 5;
  static constexpr int kEndPromptInSetup = 6;
  static constexpr int kComputerToMove = 110;
  static constexpr int kFlipping = 121;
  static constexpr int kMoveFinished = 128;
  static constexpr int kTurnStarts = 129;
  static constexpr int kQuit = -1;

  explicit TfrmKovMain(CellFont& font);
  ~TfrmKovMain() override;

  // Controls.
  ImageControl imgScreen;
  Timer tmrTimer;
  ShapeControl Shape1;

  // Game state; the three arrays exist from FormCreate until FormClose.
  std::unique_ptr<Board> board;
  std::unique_ptr<std::array<std::int32_t, 3>> panelCount;  // empty, player 1, player 2
  std::unique_ptr<std::array<std::int32_t, 3>> playerKind;  // [1], [2]: 0 human, 1..6 computer level 0..5
  std::int32_t turn = 0;
  std::int32_t state = 0;
  std::int32_t savedState = 0;
  Cursor savedCursor = crDefault;
  std::int32_t hover = 0;
  std::int32_t prevHover = 0;
  std::int32_t messageLine = 0;
  int flipCursor = 0;  // index into flipList of the next panel to show turned
  std::int32_t strengthBonus = 0;

  // Event handlers.
  void FormCreate();
  void imgScreenMouseMove(ShiftState shift, int x, int y);
  void imgScreenMouseDown(MouseButton button, ShiftState shift, int x, int y);
  void FormClose();
  void tmrTimerTimer();
  void Shape1MouseDown(MouseButton button, ShiftState shift, int x, int y);

  // Turn sequencer.
  void PlayMove(Cell cell);
  void ShowGameResult();
  void NewGame();

  // Where the computer's choice (levels 1..10) and the generator's seed come
  // from; by default the search and the calendar time in seconds. Tests
  // replace them to make games deterministic or cheap.
  std::function<Cell(int player, int level, const Board& board, Rng& rng)> chooseComputerMove;
  std::function<std::uint32_t()> timeOfDaySeed;
  // When set before FormCreate, every text the screen draws is logged here.
  std::vector<TextRecord>* textLog = nullptr;

  Screen& screen() { return *screen_; }
  ComputerPlayer& computer() { return *computer_; }
  Rng& rng() { return rng_; }
  const Rng& rng() const { return rng_; }

 private:
  bool Alive() const { return board != nullptr; }
  void PlaceCommand(int x, int y);
  void TopCommand();
  void BottomCommand();
  void ChooseKind();
  void NewPrompt();
  void EndPrompt();
  void CancelPrompt();
  void BackToSetup();

  CellFont& font_;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<ComputerPlayer> computer_;
  Rng rng_;
};

}  // namespace lumovar
