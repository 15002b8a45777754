/*
 * Times how fast the computer player picks a move. One benchmark runs three stored positions at
 * two levels, the other a nearly full board, and both go through one shared loop that reports
 * search nodes per second beside the time.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "ai/computer_player.h"
#include "ai/random.h"
#include "board/board.h"
#include "board/notation.h"

namespace lumovar {
namespace {

struct Stage {
  const char* name;
  const char* position;
  int player;
};

// Positions from a game between levels 3 and 4 (the CLI bench uses them too).
constexpr Stage kStages[] = {
    {"opening", "000000000000000000000000000000022200000000002212200000001111122100000000200020000000000000000000000000000000", 1},
    {"middle", "000010000000022111110000000022222201022000122222222222001222112210000002211222000000000011220000000022102010", 1},
    {"late", "010011102002111111122200002221111211022002111122222222222222222220000222222222220000000222221120000222112010", 1},
};

constexpr const char* kSeventeenEmpty =
    "010111111002111111111200102222211222112112111111222111111111111111211121122221120000211111111120000222112010";

// Setup stays outside the timed loop. Without BuildLineTable the player has no fast engine, and
// its own slower search would be timed instead.
void Search(benchmark::State& state, const Board& board, int player, int level) {
  auto ai = std::make_unique<ComputerPlayer>();
  ai->BuildLineTable();
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    // A fresh generator with the same seed makes each iteration break ties alike.
    Rng rng(1);
    benchmark::DoNotOptimize(ai->ChooseComputerMove(player, level, board, rng));
    // Each choice restarts the player's node count, so the counts are summed here.
    nodes += ai->nodes();
  }
  state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes),
                                                 benchmark::Counter::kIsRate);
}

void BM_ChooseAtStage(benchmark::State& state) {
  const Stage& stage = kStages[state.range(0)];
  state.SetLabel(stage.name);
  Search(state, *ParsePosition(stage.position), stage.player,
         static_cast<int>(state.range(1)));
}
BENCHMARK(BM_ChooseAtStage)
    ->ArgsProduct({{0, 1, 2}, {5, 8}})
    ->ArgNames({"stage", "level"})
    ->Unit(benchmark::kMillisecond);

void BM_SolveSeventeenEmpty(benchmark::State& state) {
  // Level 10 solves exactly up to 10 + 7 = 17 empty cells, so this position just qualifies.
  Search(state, *ParsePosition(kSeventeenEmpty), 2, 10);
}
BENCHMARK(BM_SolveSeventeenEmpty)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumovar

BENCHMARK_MAIN();
