// The program's one pseudo-random generator: integers 0..32767.
//
// It is PCG32 (permuted congruential generator, XSH-RR output) by
// M. E. O'Neill: a 64-bit linear congruential state
//   state = state * 6364136223846793005 + 1442695040888963407  (mod 2^64)
// whose old value is turned into 32 output bits by
//   x = uint32(((old >> 18) ^ old) >> 27), rot = old >> 59,
//   out = rotate_right(x, rot);
// Next() returns the top 15 bits of that output. Seed(s) starts from state 0,
// steps once, adds s and steps again. Everything is fixed-width unsigned
// arithmetic, so a seed gives the same sequence on every platform and
// standard library.
#pragma once

#include <cstdint>

namespace lumovar {

class Rng {
 public:
  static constexpr int kMax = 32767;

  explicit Rng(std::uint32_t seed = 1) { Seed(seed); }

  void Seed(std::uint32_t seed);

  // 0..32767, uniformly distributed.
  int Next();

  // The whole 64-bit state, for keeping a game and taking it up again: a
  // generator set to another's state draws the same numbers from there on.
  std::uint64_t state() const { return state_; }
  void SetState(std::uint64_t state) { state_ = state; }

 private:
  std::uint32_t Step();

  std::uint64_t state_ = 0;
};

}  // namespace lumovar
