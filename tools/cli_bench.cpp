#include <chrono>
#include <cstdio>
#include <memory>

#include "ai/computer_player.h"
#include "ai/random.h"
#include "board/board.h"
#include "board/notation.h"
#include "tools/cli.h"

namespace lumovar::cli {
namespace {

struct BenchPosition {
  const char* position;
  int player;
};

// Positions from games between levels 3 and 4, one from every stage.
constexpr BenchPosition kStages[] = {
    {"000000000000000000000000000000022200000000002212200000001111122100000000200020000000000000000000000000000000", 1},  // 90 empty
    {"000000000000001000200000000000111220000000001122210000002222121100000122211100000000002200000000000000000000", 1},  // 78 empty
    {"000000000000000000200000000000001122100000001021122000001122222200000222222220000000000001020000000000000000", 1},  // 78 empty
    {"000020000002222220200000000022211111100000001122112000002222112200000122222220000000002200000000000000000000", 1},  // 66 empty
    {"000010000000022111110000000022222201022000122222222222001222112210000002211222000000000011220000000022102010", 1},  // 54 empty
    {"000010000002111111110000002222222201022002222222222222001222222210000002222221100000000222221120000222112010", 1},  // 42 empty
    {"000010101000022222222000000001111112211000011111221111002111221200000222112211200000220001222111100022222020", 1},  // 42 empty
    {"010011102002111111122200002221111211022002111122222222222222222220000222222222220000000222221120000222112010", 1},  // 30 empty
};

// Seventeen empty cells: level 10 hands these to the exact solver.
constexpr BenchPosition kEndgames[] = {
    {"010111111002111111111200102222211222112112111111222111111111111111211121122221120000211111111120000222112010", 2},
    {"020222122002222221122200002222222222211112222222221111122111111111211122111111111100011111111111100221012000", 2},
    {"010111111000021111111111000021111211111112111122221111111122221121111222222222220001111111111111100222222020", 2},
};

}  // namespace

// A fixed set of searches. The total node count is the search's signature:
// it changes only when the search's behaviour does.
int RunBench(const Args& args) {
  if (!args.empty()) return Fail("usage: bench");
  struct Job {
    Board board;
    int player, level;
  };
  Job jobs[10 + 4 * std::size(kStages) + std::size(kEndgames)];
  int count = 0;
  for (int level = 1; level <= 10; ++level) jobs[count++] = {kStartPosition, 1, level};
  for (const BenchPosition& p : kStages)
    for (int level = 5; level <= 8; ++level)
      jobs[count++] = {*ParsePosition(p.position), p.player, level};
  for (const BenchPosition& p : kEndgames)
    jobs[count++] = {*ParsePosition(p.position), p.player, 10};

  auto ai = std::make_unique<ComputerPlayer>();
  ai->BuildLineTable();
  std::uint64_t total = 0;
  double seconds = 0;
  for (int i = 0; i < count; ++i) {
    const Job& job = jobs[i];
    Rng rng(1);
    const auto start = std::chrono::steady_clock::now();
    const Cell cell = ai->ChooseComputerMove(job.player, job.level, job.board, rng);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds += took;
    total += ai->nodes();
    std::printf("%2d. player %d level %2d, %3d empty: cell %3d, %10llu nodes, %8.1f ms\n",
                i + 1, job.player, job.level, ai->state().rootCount, cell,
                static_cast<unsigned long long>(ai->nodes()), 1000 * took);
    std::fflush(stdout);
  }
  std::printf("nodes: %llu\n", static_cast<unsigned long long>(total));
  std::printf("time: %.0f ms\n", 1000 * seconds);
  std::printf("nodes/second: %.0f\n", seconds > 0 ? total / seconds : 0.0);
  return 0;
}

}  // namespace lumovar::cli
