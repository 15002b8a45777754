/*
 * Puts the game into sentences, built from the form's fields and the rules and changing neither.
 * DescribeTarget, DescribeState and DescribeBoard answer on request, while PlacementNews::Next
 * remembers the empty count it last saw and speaks when that count has dropped. Sentences about
 * the last move read the shared flipList, so trial placements made here go to a record of their
 * own. These four return an empty string while the form has no board, and the helpers rely on that
 * test having been made.
 */
#include "game/describe.h"

#include "board/rules.h"
#include "screen/screen.h"

namespace lumovar {

namespace {

// The 108 on-board cells less the six panels of the starting position. A lower count means that
// the current game has had a placement.
constexpr int kStartEmpty = 102;

const char* PlayerName(int player) { return player == 1 ? "Blue" : "Red"; }
const char* OwnerWord(Owner owner) { return owner == 1 ? "blue" : owner == 2 ? "red" : "empty"; }

// The caption of a kind-and-level button: "MAN" over the human's, the level
// digit under "COMPUTER" for the others.
std::string KindCaption(int kind) {
  // Kinds 1..6 are levels 0..5, so kind 1 reads COMPUTER 0 and kind 6 reads COMPUTER 5.
  return kind == 0 ? std::string("MAN") : "COMPUTER " + std::to_string(kind - 1);
}

// Starts in lower case because Placement uses it in mid-sentence; DescribeTarget overwrites the
// first letter with a capital and so relies on the text starting with "row".
std::string Place(Cell cell) {
  const CellPlace p = PlaceOfCell(cell);
  return "row " + std::to_string(p.row) + ", cell " + std::to_string(p.position) + " of " +
         std::to_string(p.count);
}

// The caption row the command buttons show in a state.
int CaptionRow(int state) {
  switch (state) {
    case TfrmKovMain::kNewGamePrompt: return 1;
    case TfrmKovMain::kEndPromptInGame:
    case TfrmKovMain::kEndPromptAfterGame:
    case TfrmKovMain::kEndPromptInSetup: return 3;
    case TfrmKovMain::kSetup: return 4;
    default: return 0;
  }
}

bool HumanToMove(const TfrmKovMain& form) {
  return form.state == TfrmKovMain::kHumanToMove && (*form.playerKind)[form.turn] == 0;
}

int Turned(const FlipList& record) {
  // Entry 0 is the placed cell, so counting starts behind it and stops at the -1 marker: {102,
  // 103, -1} gives 1. The record must have that marker, as nothing else ends the loop.
  int turned = 0;
  while (record[1 + turned] != kNoCell) ++turned;
  return turned;
}

// How many panels a placement would turn; -1 when it may not be made.
int WouldTurn(const TfrmKovMain& form, Cell cell) {
  const Board& board = *form.board;
  // A player's number is also that player's bit in the mask. At the start cell 85 has mask 2, so
  // with player 1 to move the answer is -1.
  if (board[cell] != kEmpty || !(LegalMaskAt(cell, board) & form.turn)) return -1;
  // The move is tried on a copy and with a local record: PlaceAndFlip's default record is
  // flipList, and writing there would lose the last real move.
  Board copy = board;
  FlipList record;
  return Turned(PlaceAndFlip(cell, form.turn, copy, record));
}

std::string Counters(const TfrmKovMain& form) {
  const auto& count = *form.panelCount;
  return "Blue " + std::to_string(count[1]) + ", Red " + std::to_string(count[2]) + ", empty " +
         std::to_string(count[0]) + ".";
}

std::string Placement(const TfrmKovMain& form, const char* verb) {
  const Cell cell = flipList[0];
  const int turned = Turned(flipList);
  // No later placement can turn the last one's panel: it is its mover's.
  return std::string(PlayerName((*form.board)[cell])) + " " + verb + " on " + Place(cell) + ", turning " +
         std::to_string(turned) + (turned == 1 ? " panel." : " panels.");
}

bool PlacementMade(const TfrmKovMain& form) {
  // flipList is global and can still hold a move of an earlier game, which the empty counter rules
  // out. IsOnBoard has to come before the cell is used as an index.
  return (*form.panelCount)[0] < kStartEmpty && IsOnBoard(flipList[0]) && (*form.board)[flipList[0]] > 0;
}

}  // namespace

std::string DescribeTarget(const TfrmKovMain& form, const KeyTarget& target) {
  if (!form.board) return std::string();
  if (target.group == KeyGroup::kBoard) {
    const Cell cell = target.id;
    const Owner owner = (*form.board)[cell];
    std::string text = Place(cell);
    text[0] = 'R';
    text += ": ";
    text += OwnerWord(owner);
    if (owner == kEmpty && HumanToMove(form)) {
      const int turned = WouldTurn(form, cell);
      text += "; ";
      text += PlayerName(form.turn);
      if (turned < 0) {
        text += " may not place here";
      } else {
        text += " may place here, turning " + std::to_string(turned) + (turned == 1 ? " panel" : " panels");
      }
    }
    return text + ".";
  }
  if (target.id < 2) {
    const char* caption = kCaptionTable[CaptionRow(form.state)][target.id];
    return std::string(target.id == 0 ? "Top button: " : "Bottom button: ") + caption;
  }
  // Ids 2..8 are the seven kinds of player 1 and 9..15 those of player 2. Id 10 gives player 2 and
  // kind (10 - 2) % 7 = 1, which is COMPUTER 0.
  const int player = target.id < 9 ? 1 : 2;
  const int kind = (target.id - 2) % 7;
  const bool selected = (*form.playerKind)[player] == kind;
  return std::string(PlayerName(player)) + ": " + KindCaption(kind) + (selected ? ", selected." : ", not selected.");
}

std::string DescribeState(const TfrmKovMain& form) {
  if (!form.board) return std::string();
  const auto& kind = *form.playerKind;
  const auto& count = *form.panelCount;
  std::string text;
  switch (form.state) {
    case TfrmKovMain::kSetup:
    case TfrmKovMain::kEndPromptInSetup:
      text = "Setup: Blue is " + KindCaption(kind[1]) + ", Red is " + KindCaption(kind[2]) + ".";
      break;
    case TfrmKovMain::kGameOver:
    case TfrmKovMain::kEndPromptAfterGame: {
      const int winner = count[1] > count[2] ? 1 : count[2] > count[1] ? 2 : 0;
      text = winner ? std::string("Game over: ") + PlayerName(winner) + " wins." : std::string("Game over: drawn.");
      break;
    }
    // The NEW GAME prompt and the END prompt during a game land here too: the turn beneath is told
    // as usual, and the question is put in front of it below.
    default:
      text = std::string(PlayerName(form.turn)) + "'s turn, " + KindCaption(kind[form.turn]) + ".";
      break;
  }
  if (form.state == TfrmKovMain::kNewGamePrompt) text = "Asking NEW GAME ?. " + text;
  if (form.state == TfrmKovMain::kEndPromptInGame || form.state == TfrmKovMain::kEndPromptAfterGame ||
      form.state == TfrmKovMain::kEndPromptInSetup)
    text = "Asking Ｅ Ｎ Ｄ？. " + text;
  text += " " + Counters(form);
  text += PlacementMade(form) ? " Last move: " + Placement(form, "placed") : std::string(" No move yet.");
  return text;
}

std::string DescribeBoard(const TfrmKovMain& form) {
  if (!form.board) return std::string();
  const Board& board = *form.board;
  const bool human = HumanToMove(form);
  std::string text;
  for (int row = 0; row < kRows; ++row) {
    std::string line = "Row " + std::to_string(row + 1) + ":";
    std::string places;
    int empty = 0, position = 0;
    // Holds back a run of empty cells until a panel or the end of the row, so that it is told as
    // one number. At the start row 6 reads "5 empty, red, blue, red, 5 empty", and a human Blue
    // may place at 5 and 9.
    const auto flushEmpty = [&] {
      if (empty == 0) return;
      line += empty == 1 ? std::string(" empty,") : " " + std::to_string(empty) + " empty,";
      empty = 0;
    };
    for (int column = 0; column < kColumns; ++column) {
      const Cell cell = row * kColumns + column;
      if (!IsOnBoard(cell)) continue;
      ++position;
      if (board[cell] == kEmpty) {
        ++empty;
        if (human && WouldTurn(form, cell) >= 0) places += (places.empty() ? " " : ", ") + std::to_string(position);
      } else {
        flushEmpty();
        line += std::string(" ") + OwnerWord(board[cell]) + ",";
      }
    }
    flushEmpty();
    // Each entry ends in a comma and each row has at least one on-board cell, so the last
    // character is a comma that can become the full stop.
    line.back() = '.';
    if (!places.empty()) line += " " + std::string(PlayerName(form.turn)) + " may place at" + places + ".";
    text += (row ? " " : "") + line;
  }
  return text;
}

std::string PlacementNews::Next(const TfrmKovMain& form) {
  if (!form.board) return std::string();
  const int empty = (*form.panelCount)[0];
  // The first call finds -1 and reports nothing. A count that has risen, as when a new game
  // follows a played one, is just noted. After two placements between calls the later one alone is
  // told, since flipList holds no more.
  const bool fresh = seenEmpty_ >= 0 && empty < seenEmpty_;
  seenEmpty_ = empty;
  return fresh && PlacementMade(form) ? Placement(form, "placed") : std::string();
}

}  // namespace lumovar
