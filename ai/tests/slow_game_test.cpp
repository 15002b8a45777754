#include <gtest/gtest.h>

#include <memory>

#include "headless_game.h"

namespace lumovar {
namespace {

// Kind 3 with the strength bonus searches at level 7: seconds per game.
TEST(SlowHeadlessGame, Level7AgainstLevel1) {
  auto ai = std::make_unique<ComputerPlayer>();
  ai->BuildLineTable();
  testing::PlayHeadlessGame(*ai, {0, 3, 2}, 5, 7);
}

}  // namespace
}  // namespace lumovar
