/*
 * Times the legality scan and a single placement, both from the starting position.
 */
#include <benchmark/benchmark.h>

#include "board/board.h"
#include "board/rules.h"

namespace lumovar {
namespace {

void BM_LegalMoversStart(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LegalMovers(kStartPosition));
}
BENCHMARK(BM_LegalMoversStart);

void BM_PlaceAndFlipStart(benchmark::State& state) {
  FlipList record;
  for (auto _ : state) {
    // A placement changes the board, so each round needs a fresh copy, whose cost is timed too.
    Board b = kStartPosition;
    PlaceAndFlip(102, 1, b, record);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_PlaceAndFlipStart);

}  // namespace
}  // namespace lumovar

BENCHMARK_MAIN();
