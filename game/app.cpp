#include "game/app.h"

#include <exception>
#include <memory>

#include "screen/font.h"

namespace lumovar {

int RunLumovar(const std::function<void(TfrmKovMain&, Application&)>& prepare) {
  Application application;
  application.SetTitle("Lumovar");
  try {
    application.Initialize();
    std::unique_ptr<CellFont> font = CellFont::Load();
    TfrmKovMain frmKovMain(*font);
    // A deep search runs inside one tick; the window keeps answering the
    // desktop meanwhile, and nothing of the game changes.
    frmKovMain.computer().SetProgressHook(&Application::KeepAlive, &application);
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
