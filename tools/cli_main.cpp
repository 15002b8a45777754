/*
 * Picks the command named by the first argument and turns its return value into the process exit
 * status. Help and version are answered in main itself; other names are looked up in kCommands,
 * and a missing or unknown one goes through Fail, which yields kUsageError.
 */
#include <cstdio>
#include <cstring>
#include <iostream>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "lumovar/version.h"
#include "tools/cli.h"

namespace lumovar::cli {

int Fail(const std::string& message) {
  std::cerr << "lumovar-cli: " << message << "\n";
  return kUsageError;
}

namespace {

struct Command {
  const char* name;
  int (*run)(const Args&);
  const char* synopsis;
};

// Both the help text and the lookup in main walk this table, so an entry here is enough to make a
// command appear and run.
const Command kCommands[] = {
    {"moves", RunMoves, "moves POSITION"},
    {"analyse", RunAnalyse, "analyse [--seed S] [--reference] [--threads N] POSITION PLAYER LEVEL"},
    {"selfplay", RunSelfplay, "selfplay [--seed S] [--games N] [--bonus] [--threads N] KIND1 KIND2"},
    {"bench", RunBench, "bench [--compare] [--threads N]"},
};

void PrintUsage(std::ostream& out) {
  out << "usage: lumovar-cli COMMAND [OPTIONS] ARGS\n"
         "       lumovar-cli --version\n";
  for (const Command& c : kCommands) out << "  lumovar-cli " << c.synopsis << "\n";
}

}  // namespace
}  // namespace lumovar::cli

int main(int argc, char** argv) {
  using namespace lumovar::cli;
#ifdef _WIN32
  // The same bytes on every system: no carriage return before each newline.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  if (argc < 2) return Fail("no command given (try --help)");
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    PrintUsage(std::cout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::cout << "lumovar-cli " << LUMOVAR_VERSION << "\n";
    return 0;
  }
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) {
      // Skips the program and command names; with argc 2 the range is empty and the command gets
      // no arguments.
      Args args(argv + 2, argv + argc);
      return c.run(args);
    }
  }
  return Fail(std::string("unknown command '") + argv[1] + "' (try --help)");
}
