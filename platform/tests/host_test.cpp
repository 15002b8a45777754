#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/host.h"

namespace lumovar {
namespace {

// A form shaped like the game's: image at (0, 0) 762 x 512, strip at 762 of
// width 7 (6 columns visible), client 768 x 512. It records what reaches it.
class RecordingForm : public Form {
 public:
  ImageControl image;
  ShapeControl strip;
  Timer timer;
  std::vector<std::string> events;
  std::function<void()> onTick;

  RecordingForm() {
    SetClientSize(768, 512);
    image.SetBounds(0, 0, 762, 512);
    strip.SetBounds(762, 0, 7, 512);
    timer.SetInterval(50);
    SetControls(&image, &strip, &timer);
    image.OnMouseMove = [this](ShiftState, int x, int y) {
      events.push_back("move " + std::to_string(x) + " " + std::to_string(y));
    };
    image.OnMouseDown = [this](MouseButton b, ShiftState, int x, int y) {
      events.push_back("down " + Name(b) + " " + std::to_string(x) + " " + std::to_string(y));
    };
    strip.OnMouseDown = [this](MouseButton b, ShiftState, int, int) {
      events.push_back("strip " + Name(b));
    };
    timer.OnTimer = [this] {
      events.push_back("tick");
      if (onTick) onTick();
    };
    OnClose = [this] { events.push_back("close"); };
  }

  static std::string Name(MouseButton b) {
    return b == MouseButton::mbLeft ? "left" : b == MouseButton::mbRight ? "right" : "middle";
  }
};

struct HostTest : ::testing::Test {
  std::int64_t now = 1000;
  RecordingForm form;
  FormHost host{form, [this] { return now; }};
};

TEST_F(HostTest, MovesAndPressesGoToTheControlUnderThePointer) {
  host.MouseMove(100, 200);
  host.MouseMove(761, 511);
  host.MouseMove(762, 10);  // over the strip, which has no move handler
  host.MouseDown(MouseButton::mbRight, 5, 6);
  host.MouseUp(MouseButton::mbRight, 5, 6);
  host.MouseDown(MouseButton::mbLeft, 767, 0);
  host.MouseUp(MouseButton::mbLeft, 767, 0);
  host.MouseDown(MouseButton::mbMiddle, 300, 300);
  host.MouseUp(MouseButton::mbMiddle, 300, 300);
  EXPECT_EQ(form.events, (std::vector<std::string>{"move 100 200", "move 761 511", "down right 5 6",
                                                   "strip left", "down middle 300 300"}));
}

TEST_F(HostTest, AHeldButtonCapturesThePointer) {
  host.MouseDown(MouseButton::mbLeft, 10, 10);
  host.MouseMove(-5, 600);    // outside the window: still the image's
  host.MouseMove(765, 100);   // over the strip: still the image's
  host.MouseDown(MouseButton::mbRight, 765, 100);  // second button: the captor gets it
  host.MouseUp(MouseButton::mbLeft, 765, 100);
  host.MouseMove(-1, -1);     // right still held
  host.MouseUp(MouseButton::mbRight, -1, -1);
  host.MouseMove(-1, -1);     // released: outside reaches nobody
  host.MouseMove(765, 100);
  EXPECT_EQ(form.events, (std::vector<std::string>{"down left 10 10", "move -5 600", "move 765 100",
                                                   "down right 765 100", "move -1 -1"}));
}

TEST_F(HostTest, APressOnTheStripCapturesForTheStrip) {
  host.MouseDown(MouseButton::mbLeft, 763, 50);
  host.MouseMove(100, 100);  // held on the strip: the image hears nothing
  host.MouseUp(MouseButton::mbLeft, 100, 100);
  host.MouseMove(100, 101);
  EXPECT_EQ(form.events, (std::vector<std::string>{"strip left", "move 100 101"}));
}

TEST_F(HostTest, TicksFollowTheTimerAndALongTickDelaysTheNext) {
  EXPECT_EQ(host.MillisecondsToTick(), -1);
  EXPECT_FALSE(host.TickIfDue());
  form.image.OnMouseDown = [this](MouseButton, ShiftState, int, int) { form.timer.SetEnabled(true); };
  host.MouseDown(MouseButton::mbLeft, 1, 1);
  host.MouseUp(MouseButton::mbLeft, 1, 1);
  EXPECT_EQ(host.MillisecondsToTick(), 50);
  now += 49;
  EXPECT_FALSE(host.TickIfDue());
  EXPECT_EQ(host.MillisecondsToTick(), 1);
  now += 1;
  EXPECT_TRUE(host.TickIfDue());
  EXPECT_EQ(host.MillisecondsToTick(), 50);
  // A tick that takes 300 ms: the next is due 50 ms after it returned, and
  // the six intervals it covered are not made up.
  form.onTick = [this] { now += 300; };
  now += 50;
  EXPECT_TRUE(host.TickIfDue());
  form.onTick = nullptr;
  EXPECT_EQ(host.MillisecondsToTick(), 50);
  EXPECT_FALSE(host.TickIfDue());
  now += 50;
  EXPECT_TRUE(host.TickIfDue());
  EXPECT_FALSE(host.TickIfDue());
  EXPECT_EQ(std::count(form.events.begin(), form.events.end(), "tick"), 3);
}

TEST_F(HostTest, SwitchingTheTimerOffAndOnStartsAFullInterval) {
  form.timer.SetEnabled(true);
  FormHost fresh(form, [this] { return now; });
  EXPECT_EQ(fresh.MillisecondsToTick(), 50);
  now += 40;
  // A press that stops and restarts the timer: the interval counts anew.
  form.image.OnMouseDown = [this](MouseButton, ShiftState, int, int) {
    form.timer.SetEnabled(false);
    form.timer.SetEnabled(true);
  };
  fresh.MouseDown(MouseButton::mbMiddle, 1, 1);
  EXPECT_EQ(fresh.MillisecondsToTick(), 50);
  // Switching it to the state it has changes nothing.
  now += 30;
  form.image.OnMouseDown = [this](MouseButton, ShiftState, int, int) { form.timer.SetEnabled(true); };
  fresh.MouseUp(MouseButton::mbMiddle, 1, 1);
  fresh.MouseDown(MouseButton::mbLeft, 1, 1);
  EXPECT_EQ(fresh.MillisecondsToTick(), 20);
}

TEST_F(HostTest, NothingReachesAClosedForm) {
  form.timer.SetEnabled(true);
  host.CloseRequest();
  host.CloseRequest();
  now += 1000;
  EXPECT_FALSE(host.TickIfDue());
  EXPECT_EQ(host.MillisecondsToTick(), -1);
  host.MouseMove(10, 10);
  host.MouseDown(MouseButton::mbLeft, 10, 10);
  host.MouseDown(MouseButton::mbLeft, 765, 10);
  EXPECT_EQ(form.events, std::vector<std::string>{"close"});
  EXPECT_TRUE(form.closed());
  EXPECT_FALSE(form.timer.enabled());
}

TEST_F(HostTest, ATickThatClosesTheFormIsTheLast) {
  form.timer.SetEnabled(true);
  FormHost fresh(form, [this] { return now; });
  form.onTick = [this] { form.Close(); };
  now += 50;
  EXPECT_TRUE(fresh.TickIfDue());
  now += 500;
  EXPECT_FALSE(fresh.TickIfDue());
  EXPECT_EQ(form.events, (std::vector<std::string>{"tick", "close"}));
}

TEST_F(HostTest, TheClientShowsTheImageAndTheStripsVisibleColumns) {
  Canvas& canvas = form.image.canvas();
  canvas.FillRect(0, 0, 762, 512, 0x112233);
  canvas.SetPixel(761, 511, 0x445566);
  form.strip.SetPenColor(0x800000);
  form.strip.SetBrushColor(0xFF0000);
  EXPECT_TRUE(host.NeedsRepaint());
  std::vector<std::uint32_t> client;
  host.ComposeClient(client);
  host.Repainted();
  EXPECT_FALSE(host.NeedsRepaint());
  ASSERT_EQ(client.size(), 768u * 512u);
  auto at = [&](int x, int y) { return client[y * 768 + x]; };
  EXPECT_EQ(at(0, 0), 0x112233u);
  EXPECT_EQ(at(761, 511), 0x445566u);
  // The strip's outline: its left column and its top and bottom rows; its
  // right column (x = 768) lies outside the client area.
  for (int y : {0, 1, 255, 510, 511}) EXPECT_EQ(at(762, y), 0x800000u) << y;
  for (int x = 763; x < 768; ++x) {
    EXPECT_EQ(at(x, 0), 0x800000u) << x;
    EXPECT_EQ(at(x, 511), 0x800000u) << x;
    EXPECT_EQ(at(x, 1), 0xFF0000u) << x;
    EXPECT_EQ(at(x, 510), 0xFF0000u) << x;
  }
  form.strip.SetPenColor(0x800000);  // unchanged colour: nothing to repaint
  EXPECT_FALSE(host.NeedsRepaint());
  form.strip.SetBrushColor(0x005200);
  EXPECT_TRUE(host.NeedsRepaint());
}

TEST_F(HostTest, AnImageReachingPastTheClientAreaIsClippedOnEverySide) {
  // 770 x 516 at (-3, -2): the picture's column 3 and row 2 land on the
  // client's first column and row, its last rows fall below the client
  // area, and it ends one column short of the client's right edge.
  form.image.SetBounds(-3, -2, 770, 516);
  Canvas& canvas = form.image.canvas();
  for (int y = 0; y < 516; ++y)
    for (int x = 0; x < 770; ++x) canvas.SetPixel(x, y, static_cast<Color>(y * 1000 + x));
  form.strip.SetBounds(900, 0, 7, 512);  // off the client area
  std::vector<std::uint32_t> client;
  host.ComposeClient(client);
  ASSERT_EQ(client.size(), 768u * 512u);
  auto at = [&](int x, int y) { return client[y * 768 + x]; };
  EXPECT_EQ(at(0, 0), 2u * 1000 + 3);
  EXPECT_EQ(at(766, 0), 2u * 1000 + 769);
  EXPECT_EQ(at(767, 0), 0u);
  EXPECT_EQ(at(0, 511), 513u * 1000 + 3);
  EXPECT_EQ(at(766, 511), 513u * 1000 + 769);
  EXPECT_EQ(at(400, 300), 302u * 1000 + 403);
}

}  // namespace
}  // namespace lumovar
