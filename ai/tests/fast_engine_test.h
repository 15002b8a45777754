// The differential check of the fast engine against the reference search,
// shared by the default test run and the long sweep.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "ai/bitboard.h"
#include "ai/computer_player.h"
#include "board/notation.h"
#include "board/rules.h"
#include "test_positions.h"

namespace lumovar::testing {

// The cells of b that hold o, as a bit board.
inline bits::CellSet CellsOf(const Board& b, Owner o) {
  bits::CellSet s{};
  for (Cell c = 0; c < kSlots; ++c)
    if (b[c] == o) s.Add(c);
  return s;
}

class Differential {
 public:
  // threads: one fast engine for each count of threads (0 for the
  // default), each checked against the same reference search.
  explicit Differential(std::uint32_t seed, std::initializer_list<int> threads = {0})
      : gen_(seed) {
    for (int t : threads) {
      auto& fast = fast_.emplace_back(std::make_unique<ComputerPlayer>());
      if (t != 0) fast->UseThreads(t);
      fast->BuildLineTable();
    }
    reference_->BuildLineTable();
    reference_->UseReference(true);
  }

  // A random game's position with between minEmpty and maxEmpty empty cells.
  Board GameWithEmpty(int minEmpty, int maxEmpty, int& empty) {
    Board b;
    do {
      b = RandomGamePosition(gen_, static_cast<int>(gen_() % 107));
      empty = CountOf(b, kEmpty);
    } while (empty < minEmpty || empty > maxEmpty);
    return b;
  }

  // A position of a random game with between minEmpty and maxEmpty empty
  // cells, searched at level; with solve, the level is raised where needed
  // so that the exact solver takes it. One position in eight is made
  // lopsided: most panels go to one side, for wipe-outs and wins by more
  // than the sentinel.
  void GamePosition(int minEmpty, int maxEmpty, int level, bool solve = false) {
    int empty;
    Board b = GameWithEmpty(minEmpty, maxEmpty, empty);
    if (gen_() % 8 == 0) Lopsided(b);
    if (solve && empty > level + 7) level = empty - 7;
    Compare(b, 1 + static_cast<int>(gen_() % 2), level);
  }

  // A position no game reaches: scattered panels with long runs, or a few
  // panels of one side in a sea of the other.
  void OddPosition(int level) {
    Board b = ScatteredPosition(gen_, 20 + static_cast<int>(gen_() % 70));
    if (gen_() % 2 == 0) {
      const Owner sea = 1 + static_cast<Owner>(gen_() % 2);
      for (Cell c = 0; c < kSlots; ++c)
        if (b[c] > 0 && gen_() % 10 != 0) b[c] = sea;
    }
    Compare(b, 1 + static_cast<int>(gen_() % 2), level);
  }

  // Nearly full and nearly one colour: a few panels of the loser and a few
  // empty cells, so that a placement can win by more than 100 panels (or,
  // with more empty cells, wipe the loser out inside a depth-limited
  // search).
  void NearWipeOut(int level, int minEmpty = 1, int maxEmpty = 12) {
    const Owner winner = 1 + static_cast<Owner>(gen_() % 2);
    Board b = BoardWith(winner, {});
    std::vector<Cell> cells;
    for (Cell c = 0; c < kSlots; ++c)
      if (b[c] != kOffBoard) cells.push_back(c);
    std::shuffle(cells.begin(), cells.end(), gen_);
    const int empties =
        minEmpty + static_cast<int>(gen_() % static_cast<unsigned>(maxEmpty - minEmpty + 1));
    for (int i = 0; i < empties; ++i) b[cells[i]] = kEmpty;
    // The loser's panels sit next to empty cells, so that placements there
    // can take them all.
    const int losers = 1 + static_cast<int>(gen_() % 4);
    for (int i = 0; i < losers; ++i) {
      const Cell next = StepFrom(cells[gen_() % empties], static_cast<int>(gen_() % 6));
      if (b[next] == winner) b[next] = 3 - winner;
    }
    Compare(b, 1 + static_cast<int>(gen_() % 2), level);
  }

  // A random game's position with between minEmpty and maxEmpty empty
  // cells where one side keeps only a few panels: the other wins big, the
  // weak side often has to pass, and it may be wiped out.
  void LopsidedGamePosition(int minEmpty, int maxEmpty, int level) {
    int empty;
    Board b = GameWithEmpty(minEmpty, maxEmpty, empty);
    const Owner winner = 1 + static_cast<Owner>(gen_() % 2);
    const unsigned keep = 6 + gen_() % 20;  // one loser's panel in keep stays
    for (Cell c = 0; c < kSlots; ++c)
      if (b[c] == 3 - winner && gen_() % keep != 0) b[c] = winner;
    Compare(b, 1 + static_cast<int>(gen_() % 2), level);
  }

  // A random game played out from fromEmpty to fromEmpty + 2 empty cells
  // by level against itself, every move checked, with one fast engine all
  // the way: each solve finds part of its last plies remembered from the
  // solves before it.
  void PlayOut(int fromEmpty, int level) {
    int empty;
    Board b = GameWithEmpty(fromEmpty, fromEmpty + 2, empty);
    for (int player = 1 + static_cast<int>(gen_() % 2);; player = 3 - player) {
      const int movers = LegalMovers(b);
      if (movers == 0) return;
      if ((movers & player) == 0) player = 3 - player;
      Compare(b, player, level);
      if (::testing::Test::HasFatalFailure()) return;
      PlaceAndFlip(choice_, player, b);
      ++playedOut_;
    }
  }

  void Compare(const Board& b, int player, int level) {
    SCOPED_TRACE(::testing::Message() << "analyse " << FormatPosition(b) << " "
                                      << player << " " << level);
    const std::uint32_t seed = gen_();
    Rng referenceRng(seed);
    const Cell reference =
        reference_->ChooseComputerMove(player, level, b, referenceRng);
    const std::uint32_t afterReference = referenceRng.Next();
    for (const auto& engine : fast_) {
      Rng fastRng(seed);
      const Cell fast = engine->ChooseComputerMove(player, level, b, fastRng);
      ASSERT_EQ(engine->rootLength(), reference_->rootLength());
      for (int i = 0; i < reference_->rootLength(); ++i) {
        ASSERT_EQ(engine->state().rootMoves[i], reference_->state().rootMoves[i])
            << "entry " << i;
        ASSERT_EQ(engine->state().rootScores[i], reference_->state().rootScores[i])
            << "entry " << i << ", cell " << reference_->state().rootMoves[i];
      }
      ASSERT_EQ(fast, reference);
      // Both drew from the generator exactly when placements tied.
      ASSERT_EQ(fastRng.Next(), afterReference);
    }
    choice_ = reference;
    roots_ += reference_->rootLength();
    if (reference == kNoCell) ++unplayable_;
    for (int i = 0; i < reference_->rootLength(); ++i) {
      const int score = reference_->state().rootScores[i];
      if (score > kMinNodeStart || score < kMaxNodeStart) ++beyondSentinel_;
      if (score > 100 || score < -100) ++bigWins_;
      Board after = b;
      PlaceAndFlip(reference_->state().rootMoves[i], player, after);
      const int movers = LegalMovers(after);
      if (movers != 0 && (movers & (3 - player)) == 0) ++opponentPasses_;
      if (CountOf(after, static_cast<Owner>(3 - player)) == 0) ++wipeOuts_;
    }
  }

  int roots() const { return roots_; }
  int unplayable() const { return unplayable_; }
  // Root scores beyond the sentinels (wins by more than 100 panels).
  int beyondSentinel() const { return beyondSentinel_; }
  // Root scores of wins by more than 100 panels, beyond the sentinels or not.
  int bigWins() const { return bigWins_; }
  // Root placements after which the opponent must pass, and those that
  // take the opponent's last panel.
  int opponentPasses() const { return opponentPasses_; }
  int wipeOuts() const { return wipeOuts_; }
  int playedOut() const { return playedOut_; }

 private:
  void Lopsided(Board& b) {
    const Owner winner = 1 + static_cast<Owner>(gen_() % 2);
    const unsigned keep = 2 + gen_() % 20;  // one panel in keep stays
    for (Cell c = 0; c < kSlots; ++c)
      if (b[c] > 0 && gen_() % keep != 0) b[c] = winner;
  }

  std::mt19937 gen_;
  std::vector<std::unique_ptr<ComputerPlayer>> fast_;
  std::unique_ptr<ComputerPlayer> reference_ = std::make_unique<ComputerPlayer>();
  int roots_ = 0;
  int unplayable_ = 0;
  int beyondSentinel_ = 0;
  int bigWins_ = 0;
  int opponentPasses_ = 0;
  int wipeOuts_ = 0;
  int playedOut_ = 0;
  Cell choice_ = kNoCell;
};

}  // namespace lumovar::testing
