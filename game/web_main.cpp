// The game's entry point in a web page: the same form as on the desktop,
// shown by the page's shell. It returns once the form is up; the page's
// worker then drives it.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "ai/fast_engine.h"
#include "game/describe.h"
#include "game/kov_main.h"
#include "game/snapshot.h"
#include "platform/web_app.h"
#include "screen/font.h"
#include "screen/hit_test.h"

// The threads the engine searches with: one a core the page may use, at
// most eight, where the page is cross-origin isolated; one elsewhere.
extern "C" EMSCRIPTEN_KEEPALIVE int lumovar_engine_threads() { return lumovar::FastEngine::DefaultThreads(); }

int main() {
  using namespace lumovar;
  // The page outlives main, and so must everything its calls reach.
  static WebApplication application;
  static std::unique_ptr<CellFont> font;
  static std::unique_ptr<TfrmKovMain> frmKovMain;
  application.SetTitle("Lumovar");
  try {
    font = CellFont::Load();
    frmKovMain = std::make_unique<TfrmKovMain>(*font);
    // What the form's creation writes in the message area starts the page's
    // text of it; from then on the screen tells each change.
    std::vector<TextRecord> drawn;
    frmKovMain->textLog = &drawn;
    application.CreateForm(*frmKovMain);
    frmKovMain->screen().SetTextLog(nullptr);
    frmKovMain->textLog = nullptr;
    application.WatchMessages(frmKovMain->screen(), drawn);
#ifdef LUMOVAR_WEB_TRAP_AFTER_TICKS
    // The page's tests' program only: a trap in the middle of a game.
    frmKovMain->tmrTimer.OnTimer = [tick = frmKovMain->tmrTimer.OnTimer, ticks = 0]() mutable {
      if (++ticks > LUMOVAR_WEB_TRAP_AFTER_TICKS) __builtin_trap();
      tick();
    };
#endif
    // The page keeps a begun game, so that a reload or a closed tab takes
    // it up again where it was.
    application.SetKeeper(
        [] { return HoldsAGame(*frmKovMain) ? SaveGame(*frmKovMain) : std::vector<std::uint8_t>(); },
        [](const std::uint8_t* data, std::size_t size) { return RestoreGame(*frmKovMain, data, size); },
        [] { return GameFingerprint(*frmKovMain); });
    // The keys go where the game takes the pointer, and the page's screen
    // reader hears the game in words.
    static PlacementNews news;
    application.SetKeys(
        [](int x, int y) {
          TfrmKovMain& f = *frmKovMain;
          return f.board && HoverCodeAt(x, y, *f.board, f.state) != -1;
        },
        {[](const KeyTarget& t) { return DescribeTarget(*frmKovMain, t); },
         [] { return DescribeState(*frmKovMain); }, [] { return DescribeBoard(*frmKovMain); },
         [] { return news.Next(*frmKovMain); }});
    application.Run();
  } catch (const std::exception& e) {
    // A game that could not start says so on the page.
    application.ShowException(e);
    return 1;
  }
  return 0;
}
