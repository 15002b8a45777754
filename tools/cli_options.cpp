/*
 * Turns the leading "--" arguments into an Options value and leaves the rest to the caller through
 * next. One index walks the arguments, and both ParseOptions and its value helper advance it.
 * Numbers go through ParseInteger, so malformed and out-of-range values fail alike.
 */
#include "tools/cli_options.h"

#include <cerrno>
#include <cstdlib>

#include "ai/fast_engine.h"

namespace lumovar::cli {

std::optional<long long> ParseInteger(const std::string& text, long long low,
                                      long long high) {
  // At most 18 characters, sign included, always fit in a long long, so strtoll below cannot
  // overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t i = text[0] == '-' ? 1 : 0;
  // A lone "-" has no digits.
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<std::string> ParseOptions(const Args& args, AllowedOptions allowed,
                                        Options& options) {
  std::size_t i = 0;
  // A bare "--" or a negative number such as "-5" ends the options.
  while (i < args.size() && args[i].size() > 2 && args[i].compare(0, 2, "--") == 0) {
    const std::string& name = args[i];
    auto value = [&](long long low, long long high) -> std::optional<long long> {
      if (i + 1 >= args.size()) return std::nullopt;
      // Steps onto the value; the increment ending the loop body then steps past it.
      return ParseInteger(args[++i], low, high);
    };
    if (name == "--seed") {
      auto v = value(0, 4294967295LL);
      if (!v) return "--seed wants a number from 0 to 4294967295";
      options.seed = static_cast<std::uint32_t>(*v);
    } else if (name == "--reference" && allowed.reference) {
      options.reference = true;
    } else if (name == "--games" && allowed.games) {
      auto v = value(1, 1000000);
      if (!v) return "--games wants a number from 1 to 1000000";
      options.games = static_cast<int>(*v);
    } else if (name == "--bonus" && allowed.bonus) {
      options.bonus = true;
    } else if (name == "--threads" && allowed.threads) {
      auto v = value(1, FastEngine::kMaxThreads);
      if (!v) return "--threads wants a number from 1 to " + std::to_string(FastEngine::kMaxThreads);
      options.threads = static_cast<int>(*v);
    } else {
      // An option this command does not allow also lands here.
      return "unknown option '" + name + "'";
    }
    ++i;
  }
  options.next = i;
  return std::nullopt;
}

}  // namespace lumovar::cli
