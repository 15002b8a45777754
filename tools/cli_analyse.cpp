/*
 * Analyses one position for one player and prints the root moves, the best of them, the node count
 * and the move chosen. Arguments are checked in order, and the first bad one ends the run through
 * Fail. Level 0 takes a branch without search; levels 1 to 10 run ComputerPlayer and read its root
 * list afterwards. Both branches gather the report in a string and write it once.
 */
#include <iostream>
#include <memory>
#include <sstream>

#include "ai/computer_player.h"
#include "ai/random.h"
#include "ai/random_player.h"
#include "board/board.h"
#include "board/notation.h"
#include "board/rules.h"
#include "tools/cli.h"
#include "tools/cli_options.h"

namespace lumovar::cli {

int RunAnalyse(const Args& args) {
  const char* usage = "usage: analyse [--seed S] [--reference] [--threads N] POSITION PLAYER LEVEL";
  Options options;
  AllowedOptions allowed;
  allowed.reference = true;
  allowed.threads = true;
  if (auto error = ParseOptions(args, allowed, options))
    return Fail(*error);
  if (args.size() - options.next != 3) return Fail(usage);
  auto parsed = ParsePosition(args[options.next]);
  if (!parsed)
    return Fail("malformed position: want 108 characters of 0, 1 or 2");
  auto player = ParseInteger(args[options.next + 1], 1, 2);
  if (!player) return Fail("player must be 1 or 2");
  auto level = ParseInteger(args[options.next + 2], 0, 10);
  if (!level) return Fail("level must be from 0 (random) to 10");
  const Board& board = *parsed;
  const int side = static_cast<int>(*player);
  Rng rng(options.seed);

  std::ostringstream out;
  if (*level == 0) {
    // The random player: no search; it picks among all its legal cells.
    out << "roots:\nbest:";
    bool any = false;
    for (Cell c = 0; c < kSlots; ++c) {
      if (board[c] == kEmpty && (LegalMaskAt(c, board) & side)) {
        // Player numbers serve as mask bits, so a mask of 3 means the cell is open to both
        // players.
        out << " " << c;
        any = true;
      }
    }
    if (!any) out << " -1";
    out << "\nnodes: 0\nchoice: " << PickRandomMove(side, board, rng) << "\n";
    std::cout << out.str();
    return 0;
  }

  // The fast engine by default; --reference runs the literal search, whose
  // nodes: counts the calls of its four node functions.
  auto ai = std::make_unique<ComputerPlayer>();
  // Zero leaves the engine's own thread setting untouched.
  if (options.threads != 0) ai->UseThreads(options.threads);
  ai->BuildLineTable();
  ai->UseReference(options.reference);
  const Cell choice =
      ai->ChooseComputerMove(side, static_cast<int>(*level), board, rng);
  const SearchState& s = ai->state();
  const int n = ai->rootLength();
  out << "roots:";
  for (int i = 0; i < n; ++i) out << " " << s.rootMoves[i] << ":" << s.rootScores[i];
  out << "\nbest:";
  if (n == 0) out << " -1";
  // Prints the leading run of equal scores: with 5, 5, 3 the first two moves appear. This relies
  // on the list being ordered best first.
  for (int i = 0; i < n && s.rootScores[i] == s.rootScores[0]; ++i)
    out << " " << s.rootMoves[i];
  out << "\nnodes: " << ai->nodes() << "\nchoice: " << choice << "\n";
  std::cout << out.str();
  return 0;
}

}  // namespace lumovar::cli
