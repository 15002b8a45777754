// The game with every computer search (levels 1 and up) held for eight
// seconds before it answers, calling the progress hook all the while as a
// deep search does: for the end-to-end test of a busy window, whatever the
// speed of the engine.
#include <chrono>
#include <thread>

#include "game/app.h"

int main() {
  using namespace lumovar;
  return RunLumovar([](TfrmKovMain& form, Application& application) {
    form.chooseComputerMove = [&form, &application](int player, int level, const Board& board, Rng& rng) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
      while (std::chrono::steady_clock::now() < end) {
        Application::KeepAlive(&application);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      return form.computer().ChooseComputerMove(player, level, board, rng);
    };
  });
}
