// Option and number parsing shared by lumovar-cli's commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/cli.h"

namespace lumovar::cli {

// A decimal integer in [low, high], nothing else.
std::optional<long long> ParseInteger(const std::string& text, long long low,
                                      long long high);

// Leading options: --seed S (0..4294967295) and, where allowed, --reference,
// --games N, --bonus and --threads N (1 to FastEngine::kMaxThreads; 0 in Options leaves the
// engine's default). On return, next is the index of the first argument
// that is not an option.
struct Options {
  std::uint32_t seed = 1;
  bool reference = false;
  int games = 1;
  bool bonus = false;
  int threads = 0;
  std::size_t next = 0;
};

struct AllowedOptions {
  bool reference = false;
  bool games = false;
  bool bonus = false;
  bool threads = false;
};

// Fills options; on a bad or unknown option returns the message to fail
// with.
std::optional<std::string> ParseOptions(const Args& args, AllowedOptions allowed,
                                        Options& options);

}  // namespace lumovar::cli
