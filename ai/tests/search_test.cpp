#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "ai/computer_player.h"
#include "ai/evaluate.h"
#include "board/board.h"
#include "board/notation.h"
#include "board/rules.h"
#include "test_positions.h"

namespace lumovar {
namespace {

using Roots = std::vector<std::pair<Cell, int>>;

Roots RootsOf(const ComputerPlayer& ai) {
  Roots roots;
  for (int i = 0; i < ai.rootLength(); ++i)
    roots.emplace_back(ai.state().rootMoves[i], ai.state().rootScores[i]);
  return roots;
}

Board AfterFirstOn102() {
  Board b = kStartPosition;
  PlaceAndFlip(102, 1, b);
  return b;
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override { ai.BuildLineTable(); }

  // Searches and checks that the generator was drawn from exactly when more
  // than one placement tied for the best score.
  Cell Choose(int player, int level, const Board& b, std::uint32_t seed = 1) {
    Rng rng(seed), shadow(seed);
    const Cell c = ai.ChooseComputerMove(player, level, b, rng);
    const Roots roots = RootsOf(ai);
    const bool tie = roots.size() >= 2 && roots[1].second == roots[0].second;
    if (tie) shadow.Next();  // keep step with the draw PickAmongBest made
    EXPECT_EQ(rng.Next(), shadow.Next()) << "draws did not match the ties";
    return c;
  }

  std::unique_ptr<ComputerPlayer> owner_ = std::make_unique<ComputerPlayer>();
  ComputerPlayer& ai = *owner_;
};

struct RootCase {
  const char* name;
  Board board;
  int player, level;
  Roots roots;
  std::set<Cell> choices;
};

TEST_F(SearchTest, DocumentedRootLists) {
  const Board after102 = AfterFirstOn102();
  const RootCase cases[] = {
      {"start, level 1", kStartPosition, 1, 1,
       {{102, 18}, {106, 18}, {142, 18}}, {102, 106, 142}},
      {"start, level 3", kStartPosition, 1, 3,
       {{102, 33}, {106, 33}, {142, 33}}, {102, 106, 142}},
      {"after 102, level 1", after102, 2, 1,
       {{83, -34}, {101, -34}, {85, 0}, {121, 0}, {125, 0}}, {83, 101}},
      {"after 102, level 2", after102, 2, 2,
       {{83, 33}, {101, 33}, {85, 62}, {121, 62}, {125, 62}}, {83, 101}},
      {"eight empty, exact", testing::EightEmptyEndgame(), 1, 1,
       {{110, 14}, {58, 12}, {199, 12}, {167, 8}, {135, -2}}, {110}},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<Cell> chosen;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      chosen.insert(Choose(c.player, c.level, c.board, seed));
      ASSERT_EQ(RootsOf(ai), c.roots);
    }
    // Over many seeds every tied placement comes up, and nothing else.
    EXPECT_EQ(chosen, c.choices);
  }
}

TEST_F(SearchTest, StoredCutOffScoreIsABoundAndTheExactValueIsLower) {
  // 199 is stored as 12 in the eight-empty endgame; its exact value is what
  // player 2's best reply leaves, the first root score of a solve for them.
  Board b = testing::EightEmptyEndgame();
  PlaceAndFlip(199, 1, b);
  Rng rng(1);
  ASSERT_NE(ai.ChooseComputerMove(2, 1, b, rng), kNoCell);
  EXPECT_EQ(ai.state().rootScores[0], 10);
}

TEST_F(SearchTest, SolverTakesOverAtLevelPlusSevenEmptyCells) {
  // Eight empty cells at level 1: the exact solver, scores are final panel
  // differences reached through more than one node per placement.
  Choose(1, 1, testing::EightEmptyEndgame());
  EXPECT_EQ(RootsOf(ai)[0], std::make_pair(110, 14));
  EXPECT_GT(ai.nodes(), 5u);

  // One more empty cell: a one-ply search, one static evaluation per
  // placement, with the late phase weights.
  Board nine = testing::EightEmptyEndgame();
  nine[198] = kEmpty;
  Choose(1, 1, nine);
  const Roots roots = RootsOf(ai);
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(ai.nodes(), roots.size());
  auto s = std::make_unique<SearchState>();
  s->BuildLineTable();
  s->mobilityWeight = 10;
  s->discWeight = -5;
  for (auto [cell, score] : roots) {
    Board after = nine;
    PlaceAndFlip(cell, 1, after);
    s->LoadSearchBoard(after);
    EXPECT_EQ(score, Evaluate(*s)) << "cell " << cell;
  }

  // At level 2 the same nine empty cells are solved again.
  Choose(1, 2, nine);
  EXPECT_GT(ai.nodes(), RootsOf(ai).size());
}

// Positions where one root placement leaves the opponent without a legal
// placement: (a) the mover can go on, (b) nobody can, (c) nobody can, with
// few enough empty cells for the solver.
constexpr const char* kOpponentPasses =
    "022222222002222222122222200022212211221220221122211222022112222112222222"
    "112221111100000221222222211022000000";
constexpr const char* kNobodyMovesAfter =
    "011011222000222222222222222222222122222222222221222222222222222222202222"
    "222222222000222222002222220220020000";
constexpr const char* kNobodyMovesEndgame =
    "001110011111111111111222201111111111111111111111111111111111211111111111"
    "122111111111111111121111111112111111";

class RootPassTest : public SearchTest {
 protected:
  int ScoreOf(Cell cell) const {
    for (auto [c, score] : RootsOf(ai))
      if (c == cell) return score;
    ADD_FAILURE() << "cell " << cell << " not in the root list";
    return 0;
  }
  // Static evaluation, or the terminal score, of a position, with the late
  // phase weights every case here uses.
  int StaticScore(const Board& b, int final) {
    s->LoadSearchBoard(b);
    s->mobilityWeight = 10;
    s->discWeight = -5;
    const int terminal = TerminalScore(*s, final);
    return terminal != kNotTerminal ? terminal : Evaluate(*s);
  }
  std::vector<Cell> Legal(const Board& b, int player) {
    std::vector<Cell> cells;
    for (Cell c = 0; c < kSlots; ++c)
      if (b[c] == kEmpty && (LegalMaskAt(c, b) & player)) cells.push_back(c);
    return cells;
  }
  void SetUp() override {
    SearchTest::SetUp();
    s->BuildLineTable();
  }
  std::unique_ptr<SearchState> s = std::make_unique<SearchState>();
};

TEST_F(RootPassTest, OpponentPassesAtTheRootChild) {
  const Board b = *ParsePosition(kOpponentPasses);
  Board after = b;
  PlaceAndFlip(9, 1, after);
  ASSERT_TRUE(Legal(after, 2).empty());
  ASSERT_FALSE(Legal(after, 1).empty());

  // Depth limit 1: the child returns its evaluation at once, pass or not.
  Choose(1, 1, b);
  EXPECT_EQ(ScoreOf(9), StaticScore(after, 0));

  // Depth limit 2: player 2 passes back to player 1 at the same depth, so
  // the score is player 1's best reply, evaluated one ply further.
  int bestReply = kMaxNodeStart;
  for (Cell reply : Legal(after, 1)) {
    Board next = after;
    PlaceAndFlip(reply, 1, next);
    bestReply = std::max(bestReply, StaticScore(next, 0));
  }
  ASSERT_NE(bestReply, StaticScore(after, 0));
  Choose(1, 2, b);
  EXPECT_EQ(ScoreOf(9), bestReply);
}

TEST_F(RootPassTest, NobodyCanMoveAfterTheRootPlacement) {
  const Board b = *ParsePosition(kNobodyMovesAfter);
  Board after = b;
  PlaceAndFlip(9, 2, after);
  ASSERT_TRUE(Legal(after, 1).empty());
  ASSERT_TRUE(Legal(after, 2).empty());

  Choose(2, 1, b);
  EXPECT_EQ(ScoreOf(9), StaticScore(after, 0));
  // From depth limit 2 on, the game is over and scored with the win bonus.
  Choose(2, 2, b);
  EXPECT_EQ(ScoreOf(9), StaticScore(after, 1));
  EXPECT_GT(std::abs(ScoreOf(9)), kWinBonus);
}

TEST_F(RootPassTest, NobodyCanMoveInTheSolver) {
  const Board b = *ParsePosition(kNobodyMovesEndgame);
  Board after = b;
  PlaceAndFlip(74, 1, after);
  ASSERT_TRUE(Legal(after, 1).empty());
  ASSERT_TRUE(Legal(after, 2).empty());
  ASSERT_GT(testing::CountOf(after, kEmpty), 0);
  Choose(1, 1, b);
  // The plain panel difference, without the bonus.
  EXPECT_EQ(ScoreOf(74), testing::CountOf(after, 1) - testing::CountOf(after, 2));
}

// Plain minimax without pruning, on the game board with the game's rules:
// the pruned search must find the same best value, and its tied best cells
// must be exactly the placements of that value.
class MinimaxTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    s->BuildLineTable();
  }
  std::vector<Cell> Legal(const Board& b, int side) {
    std::vector<Cell> cells;
    for (Cell c = 0; c < kSlots; ++c)
      if (b[c] == kEmpty && (LegalMaskAt(c, b) & side)) cells.push_back(c);
    return cells;
  }
  int Terminal(const Board& b, int final) {
    s->LoadSearchBoard(b);
    return TerminalScore(*s, final);
  }
  int Difference(const Board& b) { return testing::CountOf(b, 1) - testing::CountOf(b, 2); }
  int Search(const Board& b, int side, int depth, int passed) {
    if (depth == limit) {
      s->LoadSearchBoard(b);
      s->mobilityWeight = mobilityWeight;
      s->discWeight = discWeight;
      return Evaluate(*s);
    }
    const std::vector<Cell> moves = Legal(b, side);
    if (moves.empty())
      return passed ? Terminal(b, 1) : Search(b, 3 - side, depth, 1);
    int best = side == 1 ? kMaxNodeStart : kMinNodeStart;
    for (Cell m : moves) {
      Board next = b;
      PlaceAndFlip(m, side, next);
      int v = Terminal(next, 0);
      if (v == kNotTerminal) v = Search(next, 3 - side, depth + 1, 0);
      best = side == 1 ? std::max(best, v) : std::min(best, v);
    }
    return best;
  }
  int Solve(const Board& b, int side, int passed) {
    const std::vector<Cell> moves = Legal(b, side);
    if (moves.empty()) return passed ? Difference(b) : Solve(b, 3 - side, 1);
    int best = side == 1 ? kMaxNodeStart : kMinNodeStart;
    for (Cell m : moves) {
      Board next = b;
      PlaceAndFlip(m, side, next);
      const int v = testing::CountOf(next, kEmpty) == 0 ? Difference(next)
                                                        : Solve(next, 3 - side, 0);
      best = side == 1 ? std::max(best, v) : std::min(best, v);
    }
    return best;
  }
  // Checks the search of (b, player, level) against minimax.
  void Compare(const Board& b, int player, int level) {
    const int panels = kOnBoardCells - testing::CountOf(b, kEmpty);
    const bool late = level + panels > 60;
    mobilityWeight = late ? 10 : 5;
    discWeight = late ? -5 : -10;
    limit = level;
    const bool solve = testing::CountOf(b, kEmpty) <= level + 7;
    std::vector<std::pair<Cell, int>> values;
    for (Cell m : Legal(b, player)) {
      Board next = b;
      PlaceAndFlip(m, player, next);
      int v = Terminal(next, 0);
      if (v == kNotTerminal)
        v = solve ? Solve(next, 3 - player, 0) : Search(next, 3 - player, 1, 0);
      values.emplace_back(m, v);
    }
    ASSERT_FALSE(values.empty());
    Rng rng(1);
    const Cell chosen = ai.ChooseComputerMove(player, level, b, rng);
    int best = values[0].second;
    for (auto [m, v] : values) best = player == 1 ? std::max(best, v) : std::min(best, v);
    std::set<Cell> bestCells;
    for (auto [m, v] : values)
      if (v == best) bestCells.insert(m);
    const Roots roots = RootsOf(ai);
    ASSERT_EQ(roots.size(), values.size());
    EXPECT_EQ(roots[0].second, best);
    std::set<Cell> tied;
    for (auto [m, v] : roots)
      if (v == roots[0].second) tied.insert(m);
    EXPECT_EQ(tied, bestCells);
    EXPECT_TRUE(bestCells.count(chosen)) << "chose " << chosen;
  }
  std::unique_ptr<SearchState> s = std::make_unique<SearchState>();
  int limit = 0, mobilityWeight = 5, discWeight = -10;
};

TEST_F(MinimaxTest, DepthLimitedSearchFindsTheMinimaxBest) {
  std::mt19937 gen(31);
  int compared = 0;
  for (int round = 0; compared < 24; ++round) {
    const Board b = testing::RandomGamePosition(gen, 4 + gen() % 80);
    const int player = 1 + round % 2;
    if (testing::CountOf(b, kEmpty) <= 12 || Legal(b, player).empty()) continue;
    SCOPED_TRACE(FormatPosition(b));
    Compare(b, player, 1 + compared % 3);
    ++compared;
  }
}

TEST_F(MinimaxTest, SolverFindsTheExactBest) {
  std::mt19937 gen(32);
  int solved = 0;
  for (int round = 0; solved < 16; ++round) {
    const Board b = testing::RandomGamePosition(gen, 94 + gen() % 6);
    const int empty = testing::CountOf(b, kEmpty);
    const int player = 1 + round % 2;
    if (empty < 3 || empty > 8 || Legal(b, player).empty()) continue;
    SCOPED_TRACE(FormatPosition(b));
    Compare(b, player, 1);
    ++solved;
  }
}

TEST_F(SearchTest, NoLegalPlacementGivesNoCell) {
  // Player 2 has no panel to bracket with; player 1 none to bracket.
  const Board b = testing::BoardWith(0, {{104, 1}, {105, 1}});
  for (int level : {1, 2, 5}) {
    Rng rng(1), shadow(1);
    EXPECT_EQ(ai.ChooseComputerMove(2, level, b, rng), kNoCell);
    EXPECT_EQ(ai.rootLength(), 0);
    EXPECT_EQ(rng.Next(), shadow.Next());
  }
  // A full board goes to the solver with nothing to list.
  Rng rng(1);
  EXPECT_EQ(ai.ChooseComputerMove(1, 1, testing::BoardWith(1, {{9, 2}}), rng),
            kNoCell);
}

TEST_F(SearchTest, ChoosingNeverChangesTheGameBoard) {
  std::mt19937 gen(77);
  for (int round = 0; round < 12; ++round) {
    const Board b = testing::RandomGamePosition(gen, 8 * round);
    const Board copy = b;
    Rng rng(round);
    for (int player = 1; player <= 2; ++player) {
      const Cell c = ai.ChooseComputerMove(player, 1 + round % 4, b, rng);
      EXPECT_EQ(b, copy);
      if (c != kNoCell) {
        EXPECT_EQ(b[c], kEmpty);
        EXPECT_TRUE(LegalMaskAt(c, b) & player) << "cell " << c;
      }
    }
  }
}

TEST_F(SearchTest, ProgressHookRunsEvery4096Nodes) {
  // Both engines (the fast one on one thread), each on a search of more
  // than 4096 of its own nodes.
  ai.UseThreads(1);
  for (auto [reference, level] : {std::pair{true, 7}, std::pair{false, 10}}) {
    SCOPED_TRACE(reference ? "reference" : "fast");
    int calls = 0;
    ai.UseReference(reference);
    ai.SetProgressHook([](void* context) { ++*static_cast<int*>(context); }, &calls);
    Rng rng(1);
    ai.ChooseComputerMove(1, level, kStartPosition, rng);
    EXPECT_GT(ai.nodes(), 4096u);
    EXPECT_EQ(calls, static_cast<int>(ai.nodes() / 4096));
  }
}

TEST_F(SearchTest, ProgressHookRunsWhileTheHelperThreadSearches) {
  // With two threads the hook comes from the calling thread only: every
  // 4096 of its own nodes, and after every wait for the helper. A search
  // of over a hundred thousand nodes cannot pass without either. The
  // choice is the one thread's.
  const Board board = *ParsePosition(
      "000000000000202000001100000022221111100002222211112000010221211210"
      "000022222211110000000000221101000000010000");
  ComputerPlayer single;
  single.UseThreads(1);
  single.BuildLineTable();
  Rng same(1);
  const Cell alone = single.ChooseComputerMove(1, 9, board, same);

  ai.UseThreads(2);
  int calls = 0;
  ai.SetProgressHook([](void* context) { ++*static_cast<int*>(context); }, &calls);
  Rng rng(1);
  EXPECT_EQ(ai.ChooseComputerMove(1, 9, board, rng), alone);
  EXPECT_GT(ai.nodes(), 100000u);
  EXPECT_GE(calls, 1);
}

}  // namespace
}  // namespace lumovar
