// Pictures of the game window made without a window, through the same form
// and the same client-area composition the window shows, for the end-to-end
// test to compare its screenshots with:
//   first.png    the first screen
//   started.png  after player 2's level-1 button and "ＧＡＭＥ" were clicked and
//                one tick ran (player 1, a human, to move)
//   over.png     a finished game between two level-0 computers
//   prompt.png   "Ｅ Ｎ Ｄ？" asked (by a right press during setup)
//   human-N.png  a game between two humans after its N-th placement (1-8),
//                each the first legal cell of the player to move, once the
//                next player is to move; human.txt lists those cells
// Usage: lumovar_e2e_reference OUTPUT_DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/rules.h"
#include "game/kov_main.h"
#include "platform/host.h"
#include "screen/font.h"
#include "screen/png.h"

namespace {

using namespace lumovar;

bool Save(FormHost& host, const std::string& path) {
  std::vector<std::uint32_t> client;
  host.ComposeClient(client);
  std::string error;
  if (!WritePng(path, client.data(), 768, 512, false, &error)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

void Click(FormHost& host, int x, int y) {
  host.MouseMove(x, y);
  host.MouseDown(MouseButton::mbLeft, x, y);
  host.MouseUp(MouseButton::mbLeft, x, y);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::unique_ptr<CellFont> font = CellFont::Load();
  std::int64_t now = 0;
  auto clock = [&now] { return now; };

  TfrmKovMain first(*font);
  first.timeOfDaySeed = [] { return 1u; };
  first.Create();
  FormHost firstHost(first, clock);
  if (!Save(firstHost, dir + "/first.png")) return 1;

  // The same clicks as the test: player 2's level-1 button, then "ＧＡＭＥ".
  Click(firstHost, 553 + 25 * 2 + 4, 345 + 6);
  Click(firstHost, 620, 412);
  now += 50;
  firstHost.TickIfDue();
  if (first.state != 0) return 1;
  if (!Save(firstHost, dir + "/started.png")) return 1;

  TfrmKovMain prompt(*font);
  prompt.Create();
  FormHost promptHost(prompt, clock);
  promptHost.MouseMove(100, 500);
  promptHost.MouseDown(MouseButton::mbRight, 100, 500);
  promptHost.MouseUp(MouseButton::mbRight, 100, 500);
  if (prompt.state != 6 || !Save(promptHost, dir + "/prompt.png")) return 1;

  TfrmKovMain over(*font);
  over.timeOfDaySeed = [] { return 1u; };
  over.Create();
  FormHost overHost(over, clock);
  Click(overHost, 553 + 25 * 1 + 4, 317 + 6);
  Click(overHost, 620, 412);
  for (int i = 0; i < 100000 && over.state != 3; ++i) {
    now += 50;
    overHost.TickIfDue();
  }
  if (over.state != 3) return 1;
  if (!Save(overHost, dir + "/over.png")) return 1;

  TfrmKovMain human(*font);
  human.timeOfDaySeed = [] { return 1u; };
  human.Create();
  FormHost humanHost(human, clock);
  Click(humanHost, 553 + 4, 317 + 6);
  Click(humanHost, 553 + 4, 345 + 6);
  Click(humanHost, 620, 412);
  now += 50;
  humanHost.TickIfDue();
  std::ofstream cells(dir + "/human.txt");
  for (int n = 1; n <= 8; ++n) {
    if (human.state != TfrmKovMain::kHumanToMove) return 1;
    Cell cell = kNoCell;
    for (Cell c = 0; c < kSlots && cell == kNoCell; ++c)
      if (IsOnBoard(c) && (*human.board)[c] == kEmpty && (LegalMaskAt(c, *human.board) & human.turn)) cell = c;
    if (cell == kNoCell) return 1;
    // The middle of the cell, as the tests aim.
    const int x = 26 * (cell % 19) + 22;
    const int y = 39 * (cell / 19) + 22 + ((cell & 1) ? 26 : 13);
    Click(humanHost, x, y);
    for (int i = 0; i < 100000 && human.state != TfrmKovMain::kHumanToMove; ++i) {
      now += 50;
      humanHost.TickIfDue();
    }
    cells << cell << "\n";
    if (!Save(humanHost, dir + "/human-" + std::to_string(n) + ".png")) return 1;
  }
  return cells.good() ? 0 : 1;
}
