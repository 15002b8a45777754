#include "platform/web_app.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstring>

#include "platform/focus_mark.h"
#include "platform/host.h"

namespace lumovar {

namespace {
WebApplication* theApplication = nullptr;

// Runs in the page's worker, whose messages the page shows.
EM_JS(void, PostFault, (const char* message), {
  postMessage({type: "fault", message: UTF8ToString(message)});
});
}  // namespace

struct WebApplication::Impl {
  Form* form = nullptr;
  std::unique_ptr<FormHost> host;
  std::vector<std::uint32_t> client;
  std::vector<std::uint8_t> rgba;
  bool shown = false;  // the first picture went out
  std::vector<MessageRecord> messages;
  MessageMirror mirror;
  bool told = false;     // the message area's text went out
  std::string toldText;  // what it said
  SaveHook save;
  RestoreHook restore;
  FingerprintHook fingerprint;
  bool touched = false;           // a handler other than a move ran since the last Keep
  std::uint32_t fingerprinted = 0;  // the game's fingerprint when last kept
  std::vector<std::uint8_t> kept;      // the bytes last handed to the page
  bool keeping = false;                // whether the page holds a game of ours
  std::vector<std::uint8_t> incoming;  // bytes the page hands to Restore
  KeyPointer keys;
  Words words;
  std::string said;                   // the words last handed to the page
  unsigned markChanges = 0;           // the focus mark's changes the page has
  std::vector<std::uint8_t> mark;

  // Every call from the page runs one handler; one that throws is shown,
  // and the game goes on.
  template <typename Step>
  void Guarded(WebApplication& app, Step&& step) {
    if (!host) return;
    try {
      step(*host);
    } catch (const std::exception& e) {
      app.ShowException(e);
    }
  }
};

WebApplication::WebApplication() : impl_(std::make_unique<Impl>()) { theApplication = this; }

WebApplication::~WebApplication() {
  if (theApplication == this) theApplication = nullptr;
}

WebApplication* WebApplication::current() { return theApplication; }

void WebApplication::CreateForm(Form& form) {
  form.Create();
  impl_->form = &form;
  impl_->host = std::make_unique<FormHost>(
      form, [] { return static_cast<std::int64_t>(emscripten_get_now()); });
}

void WebApplication::Run() {
  // The page's worker drives the form from here on; main returns, and the
  // runtime stays for the calls that follow.
}

void WebApplication::WatchMessages(Screen& screen, const std::vector<TextRecord>& drawn) {
  impl_->mirror.Seed(drawn);
  screen.SetMessageLog(&impl_->messages);
}

void WebApplication::RestoreMessages(const std::string& text) {
  impl_->mirror.Reset(text);
  impl_->told = false;
}

const char* WebApplication::Messages() {
  Impl& im = *impl_;
  im.mirror.Apply(im.messages);
  if (im.told && im.mirror.text() == im.toldText) return nullptr;
  im.told = true;
  im.toldText = im.mirror.text();
  return im.toldText.c_str();
}

void WebApplication::ShowException(const std::exception& e) {
  std::fprintf(stderr, "%s: %s\n", title_.c_str(), e.what());
  std::fflush(stderr);
  PostFault(e.what());
}

void WebApplication::MouseMove(int x, int y) {
  // The mouse or a finger takes the pointer back from the keys.
  impl_->keys.PointerMoved(x, y);
  impl_->Guarded(*this, [&](FormHost& h) { h.MouseMove(x, y); });
}

void WebApplication::SetKeys(KeyPointer::Answers answers, Words words) {
  impl_->keys.SetAnswers(std::move(answers));
  impl_->words = std::move(words);
}

const char* WebApplication::KeyDown(int key) {
  Impl& im = *impl_;
  if (key < static_cast<int>(Key::kLeft) || key > static_cast<int>(Key::kReadBoard)) return nullptr;
  KeyOutcome outcome = KeyOutcome::kNothing;
  im.Guarded(*this, [&](FormHost& h) { outcome = im.keys.Press(static_cast<Key>(key), h); });
  // A press may change the game; a key that only moves the pointer is a move.
  if (outcome == KeyOutcome::kPressed) im.touched = true;
  if (!im.form || im.form->closed()) return nullptr;
  const auto tell = [&](const std::function<std::string()>& words) -> const char* {
    if (!words) return nullptr;
    try {
      im.said = words();
    } catch (const std::exception& e) {
      ShowException(e);
      return nullptr;
    }
    return im.said.c_str();
  };
  switch (outcome) {
    case KeyOutcome::kMoved:
    case KeyOutcome::kPressed:
      return im.words.target ? tell([&] { return im.words.target(im.keys.target()); }) : nullptr;
    case KeyOutcome::kReadState: return tell(im.words.state);
    case KeyOutcome::kReadBoard: return tell(im.words.board);
    default: return nullptr;
  }
}

const char* WebApplication::News() {
  Impl& im = *impl_;
  if (!im.words.news || !im.form || im.form->closed()) return nullptr;
  try {
    im.said = im.words.news();
  } catch (const std::exception& e) {
    ShowException(e);
    return nullptr;
  }
  return im.said.empty() ? nullptr : im.said.c_str();
}

const std::uint8_t* WebApplication::FocusMark() {
  Impl& im = *impl_;
  if (im.keys.changes() == im.markChanges) return nullptr;
  im.markChanges = im.keys.changes();
  FocusMarkImage image;
  if (im.keys.shown()) image = DrawFocusMark(im.keys.target());
  const std::int32_t header[5] = {im.keys.shown() ? 1 : 0, image.left, image.top, image.width, image.height};
  im.mark.resize(sizeof header + image.pixels.size() * 4);
  std::memcpy(im.mark.data(), header, sizeof header);
  std::uint8_t* out = im.mark.data() + sizeof header;
  for (const std::uint32_t p : image.pixels) {
    *out++ = static_cast<std::uint8_t>(p >> 16);
    *out++ = static_cast<std::uint8_t>(p >> 8);
    *out++ = static_cast<std::uint8_t>(p);
    *out++ = static_cast<std::uint8_t>(p >> 24);
  }
  return im.mark.data();
}

namespace {
// The page's button numbers: 0 left, 1 middle, 2 right (those of DOM events).
MouseButton ButtonOf(int button) {
  return button == 2 ? MouseButton::mbRight : button == 1 ? MouseButton::mbMiddle : MouseButton::mbLeft;
}
}  // namespace

void WebApplication::MouseDown(int button, int x, int y) {
  impl_->touched = true;
  impl_->Guarded(*this, [&](FormHost& h) { h.MouseDown(ButtonOf(button), x, y); });
}

void WebApplication::MouseUp(int button, int x, int y) {
  impl_->touched = true;
  impl_->Guarded(*this, [&](FormHost& h) { h.MouseUp(ButtonOf(button), x, y); });
}

void WebApplication::CloseRequest() {
  impl_->touched = true;
  impl_->Guarded(*this, [](FormHost& h) { h.CloseRequest(); });
}

void WebApplication::Tick() {
  impl_->touched = true;
  impl_->Guarded(*this, [](FormHost& h) { h.TickIfDue(); });
}

int WebApplication::MillisecondsToTick() const {
  return impl_->host ? static_cast<int>(impl_->host->MillisecondsToTick()) : -1;
}

const std::uint8_t* WebApplication::Frame() {
  Impl& im = *impl_;
  if (!im.host || im.form->closed()) return nullptr;
  if (im.shown && !im.host->NeedsRepaint()) return nullptr;
  im.host->ComposeClient(im.client);
  im.rgba.resize(im.client.size() * 4);
  std::uint8_t* out = im.rgba.data();
  for (const std::uint32_t p : im.client) {
    *out++ = static_cast<std::uint8_t>(p >> 16);
    *out++ = static_cast<std::uint8_t>(p >> 8);
    *out++ = static_cast<std::uint8_t>(p);
    *out++ = 255;
  }
  im.host->Repainted();
  im.shown = true;
  return im.rgba.data();
}

void WebApplication::SetKeeper(SaveHook save, RestoreHook restore, FingerprintHook fingerprint) {
  impl_->save = std::move(save);
  impl_->restore = std::move(restore);
  impl_->fingerprint = std::move(fingerprint);
}

int WebApplication::Keep() {
  Impl& im = *impl_;
  if (!im.save || !im.touched) return 0;
  im.touched = false;
  std::vector<std::uint8_t> now;
  if (im.form && !im.form->closed()) {
    try {
      // Nothing drawn and the same game: what is kept still holds (a tick
      // that only waits, a press on nothing). The whole game is captured
      // only when this cannot tell.
      const std::uint32_t fingerprint = im.fingerprint ? im.fingerprint() : 0;
      if (im.keeping && im.fingerprint && fingerprint == im.fingerprinted && !im.host->NeedsRepaint()) return 0;
      im.fingerprinted = fingerprint;
      now = im.save();
    } catch (const std::exception& e) {
      ShowException(e);
      return 0;
    }
  }
  if (now.empty()) {
    if (!im.keeping) return 0;
    im.keeping = false;
    im.kept.clear();
    return -1;
  }
  if (im.keeping && now == im.kept) return 0;
  im.keeping = true;
  im.kept = std::move(now);
  return static_cast<int>(im.kept.size());
}

const std::uint8_t* WebApplication::kept() const { return impl_->kept.data(); }

std::string WebApplication::Restore(const std::uint8_t* data, std::size_t size) {
  Impl& im = *impl_;
  if (!im.restore || !im.form || im.form->closed()) return "no game is open";
  if (im.shown) return "the game is already shown";
  std::string why;
  try {
    why = im.restore(data, size);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (why.empty()) {
    // What its message area said comes separately (RestoreMessages); till
    // then, nothing.
    im.messages.clear();
    im.mirror.Reset(std::string());
    im.told = false;
    // What the page holds already; the next change is kept anew.
    im.kept.assign(data, data + size);
    im.keeping = true;
    im.touched = false;
    if (im.fingerprint) im.fingerprinted = im.fingerprint();
  }
  return why;
}

std::uint8_t* WebApplication::RestoreBuffer(std::size_t size) {
  impl_->incoming.resize(size);
  return impl_->incoming.data();
}

int WebApplication::cursor() const { return impl_->form ? impl_->form->cursor() : crDefault; }

bool WebApplication::closed() const { return !impl_->form || impl_->form->closed(); }

}  // namespace lumovar

// The calls the page's worker makes; each does nothing before the form exists.
extern "C" {
using lumovar::WebApplication;

EMSCRIPTEN_KEEPALIVE void lumovar_mouse_move(int x, int y) {
  if (WebApplication* a = WebApplication::current()) a->MouseMove(x, y);
}
EMSCRIPTEN_KEEPALIVE void lumovar_mouse_down(int button, int x, int y) {
  if (WebApplication* a = WebApplication::current()) a->MouseDown(button, x, y);
}
EMSCRIPTEN_KEEPALIVE void lumovar_mouse_up(int button, int x, int y) {
  if (WebApplication* a = WebApplication::current()) a->MouseUp(button, x, y);
}
EMSCRIPTEN_KEEPALIVE void lumovar_close_request() {
  if (WebApplication* a = WebApplication::current()) a->CloseRequest();
}
EMSCRIPTEN_KEEPALIVE void lumovar_tick() {
  if (WebApplication* a = WebApplication::current()) a->Tick();
}
// Milliseconds until the timer's next tick is due; -1 when it is off.
EMSCRIPTEN_KEEPALIVE int lumovar_ms_to_tick() {
  WebApplication* a = WebApplication::current();
  return a ? a->MillisecondsToTick() : -1;
}
// 768 x 512 RGBA bytes when the picture changed, else 0.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lumovar_frame() {
  WebApplication* a = WebApplication::current();
  return a ? a->Frame() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int lumovar_cursor() {
  WebApplication* a = WebApplication::current();
  return a ? a->cursor() : 0;
}
// The message area's lines as UTF-8 text when they changed, else 0.
EMSCRIPTEN_KEEPALIVE const char* lumovar_messages() {
  WebApplication* a = WebApplication::current();
  return a ? a->Messages() : nullptr;
}
// What the message area of a game taken up said: size bytes of UTF-8 text
// written at lumovar_restore_buffer(size).
EMSCRIPTEN_KEEPALIVE void lumovar_restore_messages(int size) {
  WebApplication* a = WebApplication::current();
  if (!a || size < 0) return;
  const std::uint8_t* text = a->RestoreBuffer(static_cast<std::size_t>(size));
  a->RestoreMessages(std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)));
}
// Keeping the game (see WebApplication::Keep): after a handler, the number
// of new bytes at lumovar_kept(), 0 when unchanged, -1 when the page should
// drop what it keeps.
EMSCRIPTEN_KEEPALIVE int lumovar_keep() {
  WebApplication* a = WebApplication::current();
  return a ? a->Keep() : 0;
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lumovar_kept() {
  WebApplication* a = WebApplication::current();
  return a ? a->kept() : nullptr;
}
// Taking a kept game up, before the first picture: the page writes size
// bytes at lumovar_restore_buffer(size), then lumovar_restore(size) answers
// 0 when the game was taken up, else the address of why not (a C string).
EMSCRIPTEN_KEEPALIVE std::uint8_t* lumovar_restore_buffer(int size) {
  WebApplication* a = WebApplication::current();
  return a && size >= 0 ? a->RestoreBuffer(static_cast<std::size_t>(size)) : nullptr;
}
EMSCRIPTEN_KEEPALIVE const char* lumovar_restore(int size) {
  static std::string why;
  WebApplication* a = WebApplication::current();
  if (!a || size < 0) return "no game is open";
  // The same size again: the buffer and the page's bytes in it stay.
  const std::uint8_t* data = a->RestoreBuffer(static_cast<std::size_t>(size));
  why = a->Restore(data, static_cast<std::size_t>(size));
  return why.empty() ? nullptr : why.c_str();
}
// A key (platform/keyboard.h's Key, by number): the words to say for it as
// UTF-8 text, or 0.
EMSCRIPTEN_KEEPALIVE const char* lumovar_key(int key) {
  WebApplication* a = WebApplication::current();
  return a ? a->KeyDown(key) : nullptr;
}
// A placement made since the last call, in words, or 0.
EMSCRIPTEN_KEEPALIVE const char* lumovar_news() {
  WebApplication* a = WebApplication::current();
  return a ? a->News() : nullptr;
}
// The focus mark when it changed, else 0 (see WebApplication::FocusMark).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lumovar_focus_mark() {
  WebApplication* a = WebApplication::current();
  return a ? a->FocusMark() : nullptr;
}
// 1 once the form has closed (or never opened).
EMSCRIPTEN_KEEPALIVE int lumovar_closed() {
  WebApplication* a = WebApplication::current();
  return a ? a->closed() : 1;
}
}
