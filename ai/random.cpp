/*
 * Each draw advances the 64-bit state and scrambles the value it held before.
 */
#include "ai/random.h"

namespace lumovar {
namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

}  // namespace

void Rng::Seed(std::uint32_t seed) {
  state_ = 0;
  // From zero, this leaves state_ equal to kIncrement.
  Step();
  state_ += seed;
  Step();
}

std::uint32_t Rng::Step() {
  const std::uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  const auto x = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rot = static_cast<std::uint32_t>(old >> 59);
  // With rot 0 the mask turns a shift by 32, which is undefined, into 0.
  return (x >> rot) | (x << ((32 - rot) & 31));
}

int Rng::Next() { return static_cast<int>(Step() >> 17); }

}  // namespace lumovar
