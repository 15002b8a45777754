// lumovar-cli: the engine without a screen. Each command gets the arguments
// after its name and returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace lumovar::cli {

using Args = std::vector<std::string>;

// Status for bad input: one line on standard error, nothing else happens.
constexpr int kUsageError = 2;

// Prints "lumovar-cli: <message>" on standard error and returns kUsageError.
int Fail(const std::string& message);

int RunMoves(const Args& args);
int RunAnalyse(const Args& args);
int RunSelfplay(const Args& args);
int RunBench(const Args& args);

}  // namespace lumovar::cli
