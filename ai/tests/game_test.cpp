#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "headless_game.h"

namespace lumovar {
namespace {

struct Pairing {
  int kind1, kind2, bonus;
};

// Every kind plays at least once: random, levels 1 to 5, and the shallow
// levels again with the strength bonus (levels 6 and 7 are in the slow set).
class HeadlessGame : public ::testing::TestWithParam<Pairing> {};

TEST_P(HeadlessGame, EndsInALegalFinalPosition) {
  auto ai = std::make_unique<ComputerPlayer>();
  ai->BuildLineTable();
  const Pairing p = GetParam();
  testing::PlayHeadlessGame(*ai, {0, p.kind1, p.kind2}, p.bonus, 2024);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessGame,
                         ::testing::Values(Pairing{1, 2, 0}, Pairing{3, 4, 0},
                                           Pairing{5, 1, 0}, Pairing{1, 6, 0},
                                           Pairing{2, 1, 5}),
                         [](const ::testing::TestParamInfo<Pairing>& info) {
                           const Pairing& p = info.param;
                           return "Kind" + std::to_string(p.kind1) + "Against" +
                                  std::to_string(p.kind2) + "Bonus" +
                                  std::to_string(p.bonus);
                         });

}  // namespace
}  // namespace lumovar
