/*
 * Plays two computer players against each other for a number of games, logging moves and results
 * to stdout and then printing timing statistics per level. Each turn picks a cell, checks it,
 * applies it to the board and updates running panel counts, which also decide the winner. One
 * random generator and one engine object serve all the games, so a game's random draws depend on
 * those before it.
 */
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "ai/computer_player.h"
#include "ai/random.h"
#include "ai/random_player.h"
#include "board/board.h"
#include "board/rules.h"
#include "tools/cli.h"
#include "tools/cli_options.h"

namespace lumovar::cli {
namespace {

constexpr int kLevels = 11;  // 0 (random) .. 10

struct MoveTimes {
  long long moves = 0;
  double total = 0;  // seconds
  double worst = 0;
  std::uint64_t nodes = 0;
  std::vector<double> each;  // seconds, for the median and 90th percentile
};

}  // namespace

int RunSelfplay(const Args& args) {
  const char* usage = "usage: selfplay [--seed S] [--games N] [--bonus] [--threads N] KIND1 KIND2";
  Options options;
  AllowedOptions allowed;
  allowed.games = true;
  allowed.bonus = true;
  allowed.threads = true;
  if (auto error = ParseOptions(args, allowed, options)) return Fail(*error);
  // next never exceeds args.size(), so the unsigned subtraction cannot wrap.
  if (args.size() - options.next != 2) return Fail(usage);
  std::array<int, 3> kind{};
  for (int p = 1; p <= 2; ++p) {
    auto k = ParseInteger(args[options.next + p - 1], 1, 6);
    if (!k) return Fail("kinds are 1 (random) to 6 (level 5); 0 (human) cannot play here");
    kind[p] = static_cast<int>(*k);
  }
  const int bonus = options.bonus ? 5 : 0;
  // Kind 1 plays at random whatever the bonus says.
  auto levelOf = [&](int player) { return kind[player] == 1 ? 0 : kind[player] - 1 + bonus; };

  auto ai = std::make_unique<ComputerPlayer>();
  if (options.threads != 0) ai->UseThreads(options.threads);
  ai->BuildLineTable();
  Rng rng(options.seed);
  const bool progress = isatty(STDERR_FILENO) != 0;
  std::array<int, 3> wins{};  // [0] counts draws
  std::array<MoveTimes, kLevels> times{};

  for (int game = 1; game <= options.games; ++game) {
    std::printf("game %d: kinds %d %d, bonus %d, levels %d %d\n", game, kind[1],
                kind[2], bonus, levelOf(1), levelOf(2));
    Board board = kStartPosition;
    // Empty cells, then each player's panels. These must match kStartPosition, since the board is
    // never recounted.
    std::array<int, 3> panelCount{102, 3, 3};
    int turn = 1;
    for (int move = 1;; ++move) {
      if (progress) {
        std::fprintf(stderr, "\rgame %d/%d, move %d ", game, options.games, move);
        std::fflush(stderr);
      }
      const int level = levelOf(turn);
      // Only the choice of the move is timed, not the flipping or printing.
      const auto start = std::chrono::steady_clock::now();
      const Cell cell = level == 0 ? PickRandomMove(turn, board, rng)
                                   : ai->ChooseComputerMove(turn, level, board, rng);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Indexed by level, not player, so two players of equal level share one entry.
      MoveTimes& t = times[level];
      ++t.moves;
      t.total += seconds;
      if (seconds > t.worst) t.worst = seconds;
      t.each.push_back(seconds);
      if (level != 0) t.nodes += ai->nodes();
      // kNoCell is tested first so that it never indexes the board. The legal mask holds bit 1 for
      // player 1 and bit 2 for player 2.
      if (cell == kNoCell || board[cell] != kEmpty ||
          !(LegalMaskAt(cell, board) & turn)) {
        // The sequencer only asks a player who can place.
        std::fprintf(stderr, "\nlumovar-cli: internal error: player %d chose %d\n", turn, cell);
        return 1;
      }
      const FlipList& record = PlaceAndFlip(cell, turn, board);
      // Flipped cells start at index 1 and end at kNoCell.
      int turned = 0;
      while (record[turned + 1] != kNoCell) ++turned;
      // The placed panel counts too: an opening move that turns 2 takes 102, 3, 3 to 101, 6, 1,
      // still 108 in total.
      panelCount[turn] += turned + 1;
      panelCount[3 - turn] -= turned;
      --panelCount[0];
      std::printf("%3d. player %d: %d\n", move, turn, cell);
      // Who moves next, as the turn sequencer decides it.
      const int movers = panelCount[0] > 0 ? LegalMovers(board) : 0;
      if (movers == 0) break;
      // The opponent goes next if able; otherwise the same player moves again, and the pass uses
      // no move number.
      if (movers & (3 - turn)) {
        turn = 3 - turn;
      } else {
        std::printf("     player %d passes\n", 3 - turn);
      }
    }
    const int winner = panelCount[1] > panelCount[2] ? 1 : panelCount[2] > panelCount[1] ? 2 : 0;
    ++wins[winner];
    if (winner == 0) {
      std::printf("result: draw, %d to %d, %d empty\n", panelCount[1], panelCount[2], panelCount[0]);
    } else {
      std::printf("result: player %d wins, %d to %d, %d empty\n", winner, panelCount[1],
                  panelCount[2], panelCount[0]);
    }
    std::fflush(stdout);
  }
  // Blanks out the progress line before the summary.
  if (progress) std::fprintf(stderr, "\r%40s\r", "");

  std::printf("summary: %d games, player 1 won %d, player 2 won %d, drawn %d\n",
              options.games, wins[1], wins[2], wins[0]);
  for (int level = 0; level < kLevels; ++level) {
    const MoveTimes& t = times[level];
    // An unused level would divide by zero and index an empty vector below.
    if (t.moves == 0) continue;
    std::vector<double> sorted = t.each;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // An even count averages the two middle times. The 90th percentile rounds its rank up: 10
    // moves give index 99 / 10 - 1 = 8, the ninth smallest, and a single move gives index 0.
    std::printf("level %d: %lld moves, average %.3f ms, worst %.3f ms, median %.3f ms, "
                "90th percentile %.3f ms, nodes/second %.0f\n",
                level, t.moves, 1000 * t.total / t.moves, 1000 * t.worst,
                1000 * (n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2),
                1000 * sorted[(9 * n + 9) / 10 - 1], t.total > 0 ? t.nodes / t.total : 0.0);
  }
  return 0;
}

}  // namespace lumovar::cli
