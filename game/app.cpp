#include "game/app.h"

#include <exception>
#include <memory>

#include "screen/app_icon.h"
#include "screen/font.h"
#include "screen/hit_test.h"

namespace lumovar {
namespace {

constexpr int kWindowIconSize = 64;

}  // namespace

int RunLumovar(const std::function<void(TfrmKovMain&, Application&)>& prepare) {
  Application application;
  application.SetTitle("Lumovar");
  // The picture the desktop menu shows, so the window matches its launcher.
  application.SetIcon(DrawAppIcon, kWindowIconSize);
  try {
    application.Initialize();
    std::unique_ptr<CellFont> font = CellFont::Load();
    TfrmKovMain frmKovMain(*font);
    // A deep search runs inside one tick; the window keeps answering the
    // desktop meanwhile, and nothing of the game changes.
    frmKovMain.computer().SetProgressHook(&Application::KeepAlive, &application);
    // The keys go where the game takes the pointer in its current state.
    application.SetKeyAnswers([&frmKovMain](int x, int y) {
      return frmKovMain.board && HoverCodeAt(x, y, *frmKovMain.board, frmKovMain.state) != -1;
    });
    if (prepare) prepare(frmKovMain, application);
    application.CreateForm(frmKovMain);
    application.Run();
  } catch (const std::exception& e) {
    // A program that could not start says so, and does not report success.
    application.ShowException(e);
    return 1;
  }
  return 0;
}

}  // namespace lumovar
