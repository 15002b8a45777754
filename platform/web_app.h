// The application object in a web page: one form shown on the page's canvas.
// The program runs in a Web Worker of the page (platform/web/worker.js),
// which calls the lumovar_* functions below for the page's pointer events and
// for the timer, and sends each new picture to the page; a long search holds
// only the worker, never the page. Nothing of Emscripten shows through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/keyboard.h"
#include "platform/message_mirror.h"

namespace lumovar {

class WebApplication {
 public:
  WebApplication();
  ~WebApplication();
  WebApplication(const WebApplication&) = delete;
  WebApplication& operator=(const WebApplication&) = delete;

  void SetTitle(std::string title) { title_ = std::move(title); }
  const std::string& title() const { return title_; }

  // Runs the form's creation handler and makes the form the one that the
  // page's events reach. The form must live as long as the page does.
  void CreateForm(Form& form);
  // Hands the form to the page's event loop; returns at once.
  void Run();

  // Mirrors the message area of screen from now on, beginning with the
  // message lines among the texts it has drawn already.
  void WatchMessages(Screen& screen, const std::vector<TextRecord>& drawn);
  // The message area's text (see MessageMirror) when it changed since the
  // last call, else nullptr.
  const char* Messages();
  // What the message area of a game taken up (Restore) said, as Messages
  // gave it.
  void RestoreMessages(const std::string& text);

  // The standard display of an error: on the page, and in its console.
  void ShowException(const std::exception& e);

  // What the page keeps of the game across a reload: save gives the game's
  // bytes now, or none when nothing is worth keeping; restore takes bytes
  // up and answers "" when it did, else why it would not; fingerprint is a
  // cheap checksum of the game's state without the picture and the
  // pointer's marks.
  using SaveHook = std::function<std::vector<std::uint8_t>()>;
  using RestoreHook = std::function<std::string(const std::uint8_t*, std::size_t)>;
  using FingerprintHook = std::function<std::uint32_t()>;
  void SetKeeper(SaveHook save, RestoreHook restore, FingerprintHook fingerprint);
  // After a handler: n > 0 when the game's bytes changed since the last
  // call (n of them at kept()), 0 when nothing changed, -1 when there is
  // newly nothing to keep (the game given up, or no game begun). A pointer
  // move changes what lies under the pointer only, which is not worth a
  // write: it is kept with the next change of the game.
  int Keep();
  const std::uint8_t* kept() const;
  // Takes kept bytes up, only before the first picture has gone out, so
  // that the page never shows the fresh game first; "" when it did.
  std::string Restore(const std::uint8_t* data, std::size_t size);
  // Room for the bytes that Restore is handed from the page.
  std::uint8_t* RestoreBuffer(std::size_t size);

  // Playing by keys, and the words that tell a screen reader about it: what
  // a target is, the game's state, the board, and each new placement ("" when
  // there is none).
  struct Words {
    std::function<std::string(const KeyTarget&)> target;
    std::function<std::string()> state, board, news;
  };
  void SetKeys(KeyPointer::Answers answers, Words words);
  // A key (a Key's number): the words it calls for, or nullptr.
  const char* KeyDown(int key);
  // The news since the last call, or nullptr.
  const char* News();
  // The focus mark when it changed since the last call, else nullptr: five
  // 32-bit integers (shown, left, top, width, height), then width x height
  // RGBA bytes.
  const std::uint8_t* FocusMark();

  // The one application of the program, which the page's calls reach.
  static WebApplication* current();

  // The page's calls (see platform/web_app.cpp).
  void MouseMove(int x, int y);
  void MouseDown(int button, int x, int y);
  void MouseUp(int button, int x, int y);
  void CloseRequest();
  void Tick();
  int MillisecondsToTick() const;
  // The client area as RGBA bytes when it changed since the last call, else
  // nullptr.
  const std::uint8_t* Frame();
  int cursor() const;
  bool closed() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string title_;
};

}  // namespace lumovar
