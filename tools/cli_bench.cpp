#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "ai/computer_player.h"
#include "ai/fast_engine.h"
#include "ai/random.h"
#include "ai/random_player.h"
#include "board/board.h"
#include "board/notation.h"
#include "board/rules.h"
#include "tools/cli.h"
#include "tools/cli_options.h"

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

// The slowest places for the literal search at level 10: two of seventeen
// empty cells, where the solver takes over, and two of the middle game.
constexpr BenchPosition kHard[] = {
    {"022222222222222211111112000022222221121110222222112202221112111222211111111212220022222222222222000002220020", 2},
    {"001110111000001111111222222221122211222222222222211222011222222111100011222222111111111111111111010111111000", 2},
    {"000000000000202000001100000022221111100002222211112000010221211210000022222211110000000000221101000000010000", 1},
    {"000000200000000002201100000000022222222000002222222000002222211220011111111111000000000011122000000001120000", 1},
};

struct Job {
  Board board;
  int player, level;
  int group;  // index into kGroups
};

enum Group { kFixed, kMiddle, kRandomEnd, kGroupCount };
constexpr const char* kGroups[kGroupCount] = {"fixed", "middle games", "17-empty endgames"};

// The player who moves after player has placed, as the turn sequencer
// decides it; 0 when the game is over.
int NextMover(const Board& board, int player) {
  const int movers = LegalMovers(board);
  if (movers == 0) return 0;
  return (movers & (3 - player)) != 0 ? 3 - player : player;
}

// Level 10 (kind 6 with the bonus) against levels 6 and 7, one game each
// way round from a fixed seed: every level-10 move of the middle game,
// where its slowest searches lie.
void AddMiddleGames(ComputerPlayer& ai, std::uint32_t seed, std::vector<Job>& jobs) {
  constexpr int kFirst = 75, kLast = 41;  // empty cells
  const int levels[][2] = {{6, 10}, {10, 7}};
  Rng rng(seed);
  for (const auto& game : levels) {
    Board board = kStartPosition;
    int empty = kOnBoardCells - 6;
    for (int player = 1; player != 0 && empty >= kLast;) {
      const int level = game[player - 1];
      if (level == 10 && empty <= kFirst) jobs.push_back({board, player, 10, kMiddle});
      const Cell cell = ai.ChooseComputerMove(player, level, board, rng);
      PlaceAndFlip(cell, player, board);
      --empty;
      player = NextMover(board, player);
    }
  }
}

// Positions at 17 empty cells from random-vs-random games of a fixed seed:
// lopsided endgames, where level 10 solves from the first move on.
void AddRandomEndgames(int positions, std::uint32_t seed, std::vector<Job>& jobs) {
  constexpr int kEmpty = 17;
  Rng rng(seed);
  for (int found = 0; found < positions;) {
    Board board = kStartPosition;
    int empty = kOnBoardCells - 6;
    int player = 1;
    while (player != 0 && empty > kEmpty) {
      PlaceAndFlip(PickRandomMove(player, board, rng), player, board);
      --empty;
      player = NextMover(board, player);
    }
    if (player == 0) continue;  // over before it got there
    jobs.push_back({board, player, 10, kRandomEnd});
    ++found;
  }
}

struct Timed {
  Cell cell;
  double ms;
};

Timed Run(ComputerPlayer& ai, const Board& board, int player, int level, int idleMs = 0) {
  // As in a game, where every computer move follows idle ticks.
  if (idleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
  Rng rng(1);
  const auto start = std::chrono::steady_clock::now();
  const Cell cell = ai.ChooseComputerMove(player, level, board, rng);
  const auto took = std::chrono::steady_clock::now() - start;
  return {cell, std::chrono::duration<double, std::milli>(took).count()};
}

struct Summary {
  double worst, median, p90, total;
};

Summary Summarise(std::vector<double> ms) {
  if (ms.empty()) return {0, 0, 0, 0};
  std::sort(ms.begin(), ms.end());
  const std::size_t n = ms.size(), mid = n / 2;
  Summary s{};
  s.worst = ms.back();
  s.median = n % 2 ? ms[mid] : (ms[mid - 1] + ms[mid]) / 2;
  s.p90 = ms[(9 * n + 9) / 10 - 1];  // the smallest at least 90 % lie at or below
  for (double t : ms) s.total += t;
  return s;
}

bool SameRoots(const ComputerPlayer& a, const ComputerPlayer& b) {
  if (a.rootLength() != b.rootLength()) return false;
  for (int i = 0; i < a.rootLength(); ++i) {
    if (a.state().rootMoves[i] != b.state().rootMoves[i] ||
        a.state().rootScores[i] != b.state().rootScores[i])
      return false;
  }
  return true;
}

}  // namespace

// A fixed set of searches with the game's engine. The total node count on
// one thread is its signature: it changes only when the search's behaviour
// does (with more threads it varies from run to run). With
// --compare the literal reference search runs the same positions too (that
// takes minutes), and every root list is checked against it. --only, --seed
// and --endgames pick one group, other games and another number of random
// endgames, for wider measurements; the signature holds only without them.
// --idle MS lets the machine idle that long before each of the engine's
// searches, as the game does before each computer move.
int RunBench(const Args& args) {
  bool compare = false;
  int threads = 0;
  int only = -1;
  std::uint32_t middleSeed = 12, endgameSeed = 17;
  int endgames = 40;
  int idleMs = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool valued = i + 1 < args.size();
    if (args[i] == "--compare") {
      compare = true;
    } else if (args[i] == "--threads" && valued &&
               ParseInteger(args[i + 1], 1, FastEngine::kMaxThreads)) {
      threads = static_cast<int>(*ParseInteger(args[++i], 1, FastEngine::kMaxThreads));
    } else if (args[i] == "--seed" && valued && ParseInteger(args[i + 1], 0, 4294967295LL)) {
      middleSeed = endgameSeed = static_cast<std::uint32_t>(*ParseInteger(args[++i], 0, 4294967295LL));
    } else if (args[i] == "--idle" && valued && ParseInteger(args[i + 1], 0, 10000)) {
      idleMs = static_cast<int>(*ParseInteger(args[++i], 0, 10000));
    } else if (args[i] == "--endgames" && valued && ParseInteger(args[i + 1], 1, 100000)) {
      endgames = static_cast<int>(*ParseInteger(args[++i], 1, 100000));
    } else if (args[i] == "--only" && valued && (args[i + 1] == "fixed" || args[i + 1] == "middle" ||
                                                 args[i + 1] == "endgames")) {
      ++i;
      only = args[i] == "fixed" ? kFixed : args[i] == "middle" ? kMiddle : kRandomEnd;
    } else {
      return Fail("usage: bench [--compare] [--threads N] [--only fixed|middle|endgames] "
                  "[--seed S] [--endgames N] [--idle MS]");
    }
  }
  std::vector<Job> jobs;
  for (int level = 1; level <= 10; ++level) jobs.push_back({kStartPosition, 1, level, kFixed});
  for (const BenchPosition& p : kStages)
    for (int level = 5; level <= 8; ++level)
      jobs.push_back({*ParsePosition(p.position), p.player, level, kFixed});
  for (const BenchPosition& p : kStages)
    jobs.push_back({*ParsePosition(p.position), p.player, 10, kFixed});
  for (const BenchPosition& p : kEndgames)
    jobs.push_back({*ParsePosition(p.position), p.player, 10, kFixed});
  for (const BenchPosition& p : kHard)
    jobs.push_back({*ParsePosition(p.position), p.player, 10, kFixed});

  // Both engines are built before the first search, the fast one with its
  // transposition table.
  auto ai = std::make_unique<ComputerPlayer>();
  if (threads != 0) ai->UseThreads(threads);
  ai->BuildLineTable();
  auto reference = std::make_unique<ComputerPlayer>();
  reference->BuildLineTable();
  reference->UseReference(true);
  // The games' choices match the reference's, so the positions do not
  // depend on the engine or its threads.
  if (only == kMiddle || only == -1) AddMiddleGames(*ai, middleSeed, jobs);
  if (only == kRandomEnd || only == -1) AddRandomEndgames(endgames, endgameSeed, jobs);
  if (only != -1) {
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                              [&](const Job& job) { return job.group != only; }),
               jobs.end());
  }

  std::uint64_t total = 0;
  double seconds = 0;
  std::vector<double> times;
  std::array<std::vector<double>, kGroupCount> groupTimes;
  std::array<std::uint64_t, kGroupCount> groupNodes{};
  std::size_t worst = 0;
  int mismatches = 0;
  double smallestRatio = 0;  // of the level-10 searches, 0 for none yet
  std::size_t smallestAt = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    const Timed fast = Run(*ai, job.board, job.player, job.level, idleMs);
    seconds += fast.ms / 1000;
    total += ai->nodes();
    times.push_back(fast.ms);
    groupTimes[job.group].push_back(fast.ms);
    groupNodes[job.group] += ai->nodes();
    if (fast.ms > times[worst]) worst = i;
    std::printf("%2zu. player %d level %2d, %3d empty: cell %3d, %9llu nodes, %8.1f ms",
                i + 1, job.player, job.level, ai->state().rootCount, fast.cell,
                static_cast<unsigned long long>(ai->nodes()), fast.ms);
    if (compare) {
      const Timed slow = Run(*reference, job.board, job.player, job.level);
      const bool same = fast.cell == slow.cell && SameRoots(*ai, *reference);
      if (!same) ++mismatches;
      const double ratio = fast.ms > 0 ? slow.ms / fast.ms : 0.0;
      if (job.level == 10 && (smallestRatio == 0 || ratio < smallestRatio)) {
        smallestRatio = ratio;
        smallestAt = i;
      }
      std::printf("; reference %10.1f ms, ratio %8.1f%s", slow.ms,
                  fast.ms > 0 ? slow.ms / fast.ms : 0.0,
                  same ? "" : "  ROOT LISTS DIFFER");
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  for (int g = 0; g < kGroupCount; ++g) {
    if (groupTimes[g].empty()) continue;
    const Summary s = Summarise(groupTimes[g]);
    std::printf("group %s: %zu positions, worst %.1f ms, median %.1f ms, 90th percentile %.1f ms, "
                "nodes/second %.0f\n",
                kGroups[g], groupTimes[g].size(), s.worst, s.median, s.p90,
                s.total > 0 ? groupNodes[g] / (s.total / 1000) : 0.0);
  }
  std::printf("worst: %.1f ms (%zu.)\n", times[worst], worst + 1);
  std::printf("median: %.1f ms\n", Summarise(times).median);
  if (compare) {
    std::printf("root lists differing: %d\n", mismatches);
    if (smallestRatio > 0)
      std::printf("smallest level-10 ratio: %.1f (%zu.)\n", smallestRatio, smallestAt + 1);
  }
  std::printf("nodes: %llu\n", static_cast<unsigned long long>(total));
  std::printf("time: %.0f ms\n", 1000 * seconds);
  std::printf("nodes/second: %.0f\n", seconds > 0 ? total / seconds : 0.0);
  return compare && mismatches > 0 ? 1 : 0;
}

}  // namespace lumovar::cli
