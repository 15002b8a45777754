#include "platform/sdl_app.h"

#include <SDL.h>
#ifdef _WIN32
#include <SDL_syswm.h>
#include <windows.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/cursor_image.h"
#include "platform/focus_mark.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#ifndef _WIN32
#include "platform/x11_errors.h"
#endif

namespace lumovar {

namespace {

#ifndef _WIN32
// Held while SDL opens the display. The game reads keys but never text, so
// Xlib's input method need not parse the locale's table of compose
// sequences: thousands of lines, a third of the time to the first window. A table the user names
// is read as before, and the environment is left as it was.
class NoComposeTable {
 public:
  NoComposeTable() : set_(std::getenv("XCOMPOSEFILE") == nullptr) {
    if (set_) setenv("XCOMPOSEFILE", "/dev/null", 0);
  }
  ~NoComposeTable() {
    if (set_) unsetenv("XCOMPOSEFILE");
  }
  NoComposeTable(const NoComposeTable&) = delete;
  NoComposeTable& operator=(const NoComposeTable&) = delete;

 private:
  bool set_;
};

// SDL's message boxes do not wrap long lines themselves (Windows' own do).
std::string WrapForBox(const std::string& message, std::size_t width = 64) {
  std::string out;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < message.size();) {
    std::size_t end = message.find(' ', i);
    if (end == std::string::npos) end = message.size();
    const std::size_t wordLength = end - i;
    if (out.size() > lineStart && out.size() - lineStart + 1 + wordLength > width) {
      out += '\n';
      lineStart = out.size();
    } else if (out.size() > lineStart) {
      out += ' ';
    }
    out.append(message, i, wordLength);
    i = end + 1;
  }
  return out;
}
#endif

}  // namespace

struct Application::Impl {
  bool videoUp = false;
  Form* form = nullptr;
  std::unique_ptr<FormHost> host;
  SDL_Window* window = nullptr;
  std::function<std::vector<std::uint32_t>(int size)> iconSource;
  int iconSize = 0;
  std::vector<std::uint32_t> client;
  SDL_Cursor* arrow = nullptr;
  SDL_Cursor* hourGlass = nullptr;
  SDL_Cursor* appStart = nullptr;
  Cursor shownCursor = crDefault;
  Uint64 lastPump = 0;
  bool exposed = false;
  KeyPointer keys;
  unsigned markShown = 0;  // the keys' changes that the window shows

  ~Impl() {
    for (SDL_Cursor* c : {arrow, hourGlass, appStart})
      if (c) SDL_FreeCursor(c);
    if (window) SDL_DestroyWindow(window);
    if (videoUp) SDL_Quit();
  }

  void Present(bool force) {
    if (!window || !host) return;
    // The focus mark lies over the picture only: a new mark, or none, needs
    // the picture composed again under it.
    if (host->NeedsRepaint() || keys.changes() != markShown) {
      SDL_Surface* surface = SDL_GetWindowSurface(window);
      if (!surface) return;
      const int w = std::min(form->clientWidth(), surface->w);
      const int h = std::min(form->clientHeight(), surface->h);
      if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
      if (surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->w == form->clientWidth() &&
          surface->h == form->clientHeight() && surface->pitch == surface->w * 4) {
        // The usual case: the window's pixels are the client's own format, so
        // the picture goes straight in, without a second full-size buffer.
        host->ComposeClient(static_cast<std::uint32_t*>(surface->pixels));
        PaintMark(static_cast<std::uint32_t*>(surface->pixels));
      } else {
        host->ComposeClient(client);
        PaintMark(client.data());
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, client.data(), form->clientWidth() * 4,
                          surface->format->format, surface->pixels, surface->pitch);
      }
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
      host->Repainted();
      markShown = keys.changes();
      force = true;
    }
    if (force) SDL_UpdateWindowSurface(window);
  }

  void PaintMark(std::uint32_t* pixels) {
    if (keys.shown())
      PaintFocusMark(DrawFocusMark(keys.target()), pixels, form->clientWidth(), form->clientHeight());
  }

  // The keys that play: arrows, Tab and Shift+Tab, Enter or Space, Escape.
  // A held key repeats at the system's rate, as SDL reports it.
  void KeyDown(const SDL_KeyboardEvent& k) {
    const bool shift = (k.keysym.mod & KMOD_SHIFT) != 0;
    Key key;
    switch (k.keysym.sym) {
      case SDLK_LEFT: key = Key::kLeft; break;
      case SDLK_RIGHT: key = Key::kRight; break;
      case SDLK_UP: key = Key::kUp; break;
      case SDLK_DOWN: key = Key::kDown; break;
      case SDLK_TAB: key = shift ? Key::kPreviousGroup : Key::kNextGroup; break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
      case SDLK_SPACE: key = Key::kPress; break;
      case SDLK_ESCAPE: key = Key::kRightPress; break;
      default: return;
    }
    keys.Press(key, *host);
  }

  void ApplyCursor() {
    const Cursor wanted = form->cursor();
    if (wanted == shownCursor) return;
    SDL_Cursor* c = wanted == crHourGlass ? hourGlass : wanted == crAppStart ? appStart : arrow;
    if (c) SDL_SetCursor(c);
    shownCursor = wanted;
  }

  void Dispatch(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        host->CloseRequest();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) exposed = true;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) host->CloseRequest();
        break;
      case SDL_MOUSEMOTION:
        // The mouse takes the pointer back from the keys.
        keys.PointerMoved(e.motion.x, e.motion.y);
        host->MouseMove(e.motion.x, e.motion.y);
        break;
      case SDL_KEYDOWN:
        KeyDown(e.key);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        MouseButton b;
        switch (e.button.button) {
          case SDL_BUTTON_LEFT: b = MouseButton::mbLeft; break;
          case SDL_BUTTON_RIGHT: b = MouseButton::mbRight; break;
          case SDL_BUTTON_MIDDLE: b = MouseButton::mbMiddle; break;
          default: return;
        }
        if (e.type == SDL_MOUSEBUTTONDOWN)
          host->MouseDown(b, e.button.x, e.button.y);
        else
          host->MouseUp(b, e.button.x, e.button.y);
        break;
      }
      default:
        break;
    }
  }
};

Application::Application() : impl_(std::make_unique<Impl>()) {}
Application::~Application() = default;

void Application::Initialize() {
  // The entry point is the program's own main, not SDL's wrapper of it.
  SDL_SetMainReady();
#ifndef _WIN32
  // Without this SDL falls back to an offscreen driver when there is no
  // display, and the game would run where nobody can see it.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
#endif
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The picture is copied into the window's own surface. Left to itself, SDL
  // would first open a hidden OpenGL window to see whether a GL texture could
  // back that surface, loading the whole GL driver (tens of MiB, a tenth of a
  // second) into a program that never draws with it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#ifndef _WIN32
  const NoComposeTable noComposeTable;
  TolerateStaleWakeups();
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
#ifdef _WIN32
    throw std::runtime_error(std::string("cannot open the window system (") + SDL_GetError() + ")");
#else
    throw std::runtime_error(std::string("cannot open a display (") + SDL_GetError() +
                             "); start it from a desktop session with DISPLAY or WAYLAND_DISPLAY set");
#endif
  }
  impl_->videoUp = true;
}

void Application::SetIcon(std::function<std::vector<std::uint32_t>(int size)> draw, int size) {
  impl_->iconSource = std::move(draw);
  impl_->iconSize = size;
}

void Application::SetKeyAnswers(KeyPointer::Answers answers) { impl_->keys.SetAnswers(std::move(answers)); }

void Application::CreateForm(Form& form) {
  Impl& im = *impl_;
  // Not resizable: SDL then gives the window manager a minimum and maximum
  // size equal to the client size, so it can be neither resized nor maximised.
  im.window = SDL_CreateWindow(form.caption().c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               form.clientWidth(), form.clientHeight(), SDL_WINDOW_HIDDEN);
  if (!im.window) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(im.window, form.clientWidth(), form.clientHeight());
  SDL_SetWindowMaximumSize(im.window, form.clientWidth(), form.clientHeight());
  // The window appears as soon as the window system can map it, and its
  // first picture, drawn next, goes up a few milliseconds later; cursors and
  // icon, which are not part of the picture, follow it.
  SDL_ShowWindow(im.window);
  form.Create();
  im.form = &form;
  im.host = std::make_unique<FormHost>(form, [] { return static_cast<std::int64_t>(SDL_GetTicks64()); });
  im.Present(true);
  im.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  im.hourGlass = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
  CursorImage art = DrawAppStartCursor();
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(art.pixels.data(), art.width, art.height, 32,
                                                          art.width * 4, SDL_PIXELFORMAT_ARGB8888)) {
    im.appStart = SDL_CreateColorCursor(s, art.hotX, art.hotY);
    SDL_FreeSurface(s);
  }
  if (im.arrow) SDL_SetCursor(im.arrow);
  im.shownCursor = crDefault;
  im.ApplyCursor();
  if (im.iconSource) {
    const int size = im.iconSize;
    const std::vector<std::uint32_t> icon = im.iconSource(size);
    if (size > 0 && icon.size() == static_cast<std::size_t>(size) * size) {
      // SDL copies the pixels; the surface only borrows them for the call.
      if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(icon.data()), size,
                                                              size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(im.window, s);
        SDL_FreeSurface(s);
      }
    }
  }
}

void Application::Run() {
  Impl& im = *impl_;
  if (!im.form || !im.host) return;
  Form& form = *im.form;
  FormHost& host = *im.host;
  // A failure inside one handler is shown and the program goes on.
  auto guarded = [this](auto&& step) {
    try {
      step();
    } catch (const std::exception& e) {
      ShowException(e);
    }
  };
  while (!form.closed()) {
    SDL_Event e;
    const std::int64_t wait = host.MillisecondsToTick();
    const int got = wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, static_cast<int>(wait));
    if (got) {
      guarded([&] { im.Dispatch(e); });
      while (!form.closed() && SDL_PollEvent(&e)) guarded([&] { im.Dispatch(e); });
    }
    if (!form.closed()) guarded([&] { host.TickIfDue(); });
    if (form.closed()) break;
    im.Present(im.exposed);
    im.exposed = false;
    im.ApplyCursor();
  }
  SDL_DestroyWindow(im.window);
  im.window = nullptr;
}

void Application::ShowException(const std::exception& e) {
  std::fprintf(stderr, "%s: %s\n", title_.c_str(), e.what());
  std::fflush(stderr);
#ifdef _WIN32
  // The system's own message box, owned by the window when there is one.
  HWND owner = nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (impl_->window && SDL_GetWindowWMInfo(impl_->window, &info)) owner = info.info.win.window;
  const auto wide = [](const std::string& utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? static_cast<std::size_t>(size) : 1, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), size);
    return out;
  };
  if (MessageBoxW(owner, wide(e.what()).c_str(), wide(title_).c_str(), MB_OK | MB_ICONERROR) == 0)
    std::fprintf(stderr, "%s: (the message box could not be shown: error %lu)\n", title_.c_str(),
                 static_cast<unsigned long>(GetLastError()));
#else
  if (!impl_->videoUp) return;
  // A box without a parent makes SDL try every desktop's way of showing one,
  // some of which start helper programs that may not be installed; a hidden
  // parent covering the screen keeps it to the display in use, and centred.
  SDL_Window* parent = impl_->window;
  SDL_Window* hidden = nullptr;
  if (!parent) {
    SDL_Rect screen{0, 0, 640, 480};
    SDL_GetDisplayBounds(0, &screen);
    parent = hidden = SDL_CreateWindow(title_.c_str(), screen.x, screen.y, screen.w, screen.h, SDL_WINDOW_HIDDEN);
  }
  const std::string text = WrapForBox(e.what());
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title_.c_str(), text.c_str(), parent) != 0)
    std::fprintf(stderr, "%s: (the message box could not be shown: %s)\n", title_.c_str(), SDL_GetError());
  if (hidden) SDL_DestroyWindow(hidden);
#endif
}

void Application::KeepAlive(void* app) {
  Impl& im = *static_cast<Application*>(app)->impl_;
  if (!im.window) return;
  const Uint64 now = SDL_GetTicks64();
  if (now - im.lastPump < 20) return;
  im.lastPump = now;
  // Pumping answers the desktop's pings inside SDL; of what it queues, only
  // the exposes are taken out (and answered with the picture already shown),
  // so input and close requests stay queued in their order.
  SDL_PumpEvents();
  bool exposed = false;
  SDL_FilterEvents(
      [](void* flag, SDL_Event* e) -> int {
        if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_EXPOSED) {
          *static_cast<bool*>(flag) = true;
          return 0;
        }
        return 1;
      },
      &exposed);
  if (exposed) SDL_UpdateWindowSurface(im.window);
}

}  // namespace lumovar
