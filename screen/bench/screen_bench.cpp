#include <benchmark/benchmark.h>

#include "screen/screen.h"
#include "screen/tests/first_screen.h"

namespace lumovar {
namespace {

CellFont& BenchFont() {
  static std::unique_ptr<CellFont> font = CellFont::Load();
  return *font;
}

// Start-up's whole first screen, glyphs already cached after the first round.
void BM_FirstScreen(benchmark::State& state) {
  Canvas canvas;
  Screen screen(canvas, BenchFont());
  for (auto _ : state) {
    DrawFirstScreen(screen);
    benchmark::DoNotOptimize(canvas.pixels());
  }
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMicrosecond);

// One step of the flip animation: a turned panel and two counters.
void BM_FlipStep(benchmark::State& state) {
  Canvas canvas;
  Screen screen(canvas, BenchFont());
  DrawFirstScreen(screen);
  int n = 0;
  for (auto _ : state) {
    screen.DrawCell(104, 2 - (n & 1));
    screen.DrawCounter(1, 3 + (n & 1));
    screen.DrawCounter(2, 3 - (n & 1));
    ++n;
    benchmark::DoNotOptimize(canvas.pixels());
  }
}
BENCHMARK(BM_FlipStep)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumovar

BENCHMARK_MAIN();
