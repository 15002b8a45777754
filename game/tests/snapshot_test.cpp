// A kept game: saved at any point and taken up in another form, it is the
// same game, and it goes on exactly as the uninterrupted one; bytes that are
// not such a game are refused whole.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "board/rules.h"
#include "game/snapshot.h"
#include "game/tests/session.h"
#include "screen/palette.h"

namespace lumovar::testing {
namespace {

using K = TfrmKovMain;
using Bytes = std::vector<std::uint8_t>;

std::vector<Color> Pixels(TfrmKovMain& f) {
  const Canvas& c = f.imgScreen.canvas();
  return {c.pixels(), c.pixels() + static_cast<std::size_t>(c.width()) * c.height()};
}

// Every field a kept game holds, as one comparable text, the picture aside.
std::string Fields(TfrmKovMain& f) {
  std::string out;
  for (const std::int32_t v : *f.board) out += std::to_string(v) + ",";
  for (const std::int32_t v : *f.panelCount) out += std::to_string(v) + ",";
  for (const std::int32_t v : *f.playerKind) out += std::to_string(v) + ",";
  for (const std::int32_t v : {f.turn, f.state, f.savedState, static_cast<std::int32_t>(f.savedCursor), f.hover,
                               f.prevHover, f.messageLine, f.flipCursor, f.strengthBonus})
    out += std::to_string(v) + ",";
  for (const Cell c : flipList) out += std::to_string(c) + ",";
  out += std::to_string(f.rng().state()) + "," + std::to_string(f.cursor()) + "," +
         std::to_string(f.tmrTimer.enabled()) + "," + std::to_string(f.Shape1.penColor()) + "," +
         std::to_string(f.Shape1.brushColor());
  return out;
}

// The first empty cell where the player to move may place.
Cell FirstLegal(TfrmKovMain& f) {
  for (Cell c = 0; c < kSlots; ++c)
    if ((*f.board)[c] == kEmpty && (LegalMaskAt(c, *f.board) & f.turn)) return c;
  return kNoCell;
}

TEST(Generator, TakesUpAnotherGeneratorsStateAndDrawsTheSameNumbers) {
  Rng a(4711);
  for (int i = 0; i < 5; ++i) a.Next();
  Rng untouched(4711);
  Rng b(1);
  b.SetState(a.state());
  for (int i = 0; i < 5; ++i) untouched.Next();
  for (int i = 0; i < 200; ++i) {
    const int next = a.Next();
    ASSERT_EQ(b.Next(), next) << "draw " << i;
    ASSERT_EQ(untouched.Next(), next) << "reading the state changed the sequence, draw " << i;
  }
}

// A game with every state of the mouse and of the timer, its prompts raised
// at a turn start, mid-flip and while the computer is to move, played to its
// end: after every event the form's bytes, taken up by another form (which
// holds a game of its own), give the same fields, picture and bytes.
TEST(KeptGame, EveryStateComesBackWhole) {
  Session s(true, 777);
  Session other(true, 4242);
  // The other form is somewhere else entirely: a game begun, the bonus on.
  other.Strip();
  other.Click(KindButton(1, 1));
  other.Click(kTopButton);
  other.TickUntilState(K::kFlipping);
  other.Tick();

  std::set<int> states;
  int checked = 0;
  auto check = [&](const char* what) {
    TfrmKovMain& f = s.form();
    if (f.closed()) return;
    const Bytes bytes = SaveGame(f);
    ASSERT_EQ(RestoreGame(other.form(), bytes.data(), bytes.size()), "") << what << ", state " << f.state;
    ASSERT_EQ(Fields(other.form()), Fields(f)) << what << ", state " << f.state;
    ASSERT_EQ(Pixels(other.form()) == Pixels(f), true) << what << ", state " << f.state;
    ASSERT_EQ(SaveGame(other.form()), bytes) << what;
    states.insert(f.state);
    ++checked;
  };
  auto click = [&](ScreenPoint p, MouseButton b, const char* what) {
    s.Click(p, b);
    check(what);
  };
  auto tick = [&](const char* what) {
    s.Tick();
    check(what);
  };
  constexpr MouseButton kLeft = MouseButton::mbLeft, kRight = MouseButton::mbRight;

  check("first screen");
  s.Strip();
  check("bonus on");
  click(kTopButton, kRight, "end prompt in setup");
  click(kBottomButton, kLeft, "no");
  click(KindButton(2, 3), kLeft, "player 2 at level 2");
  click(kTopButton, kLeft, "the game starts");
  tick("turn start");
  click(CellPoint(9), kLeft, "an illegal press");
  click(kTopButton, kLeft, "NEW GAME ? for a human");
  click(kBottomButton, kLeft, "no");
  tick("the turn again");
  bool promptedMidFlip = false, promptedThinking = false;
  for (int guard = 0; guard < 2000 && s.form().state != K::kGameOver; ++guard) {
    TfrmKovMain& f = s.form();
    if (f.state == K::kHumanToMove) {
      const Cell c = FirstLegal(f);
      ASSERT_NE(c, kNoCell);
      click(CellPoint(c), kLeft, "a placement");
    } else if (f.state == K::kFlipping && f.flipCursor == 2 && !promptedMidFlip) {
      promptedMidFlip = true;
      click(kTopButton, kRight, "END prompt mid-flip");
      click(kBottomButton, kLeft, "no");
    } else if (f.state == K::kComputerToMove && !promptedThinking) {
      promptedThinking = true;
      click(kTopButton, kLeft, "NEW GAME ? while the computer is to move");
      click(kTopButton, kRight, "no");
    } else {
      tick("a tick");
    }
  }
  ASSERT_EQ(s.form().state, K::kGameOver);
  click(kBottomButton, kLeft, "END prompt after the game");
  click(kBottomButton, kLeft, "no: setup");
  EXPECT_EQ(states, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 110, 121, 128, 129}));
  EXPECT_TRUE(promptedMidFlip);
  EXPECT_TRUE(promptedThinking);
  EXPECT_GT(checked, 100);
}

struct Record {
  int state;
  Board board;
  std::array<std::int32_t, 3> counts;
  Cursor cursor;
  bool operator==(const Record& o) const {
    return state == o.state && board == o.board && counts == o.counts && cursor == o.cursor;
  }
};

Record RecordOf(TfrmKovMain& f) { return {f.state, *f.board, *f.panelCount, f.cursor()}; }

void StartComputers(Session& s) {
  s.Click(KindButton(1, 3));  // level 2: ties between equal scores are drawn at random
  s.Click(KindButton(2, 1));  // level 0: every move drawn at random
  s.Click(kTopButton);
}

// The real computer, searching and drawing from the generator: the game
// taken up by another form after every tick (thinking, mid-flip, between
// moves) makes the same moves, pictures and result as the one left alone.
TEST(KeptGame, TakenUpAtEveryTickItGoesOnAsTheUninterruptedGame) {
  constexpr std::uint32_t kSeed = 2;  // a game of 702 ticks; many seeds end in a wipe-out within 25
  Session alone(false, kSeed);
  StartComputers(alone);
  std::vector<Record> expected;
  while (alone.Tick()) expected.push_back(RecordOf(alone.form()));
  ASSERT_EQ(alone.form().state, K::kGameOver);
  ASSERT_GT(expected.size(), 200u) << "a whole game";

  Session first(false, kSeed);
  Session second(false, kSeed + 1);  // another seed: only the kept state counts
  StartComputers(first);
  Session* playing = &first;
  Session* next = &second;
  std::vector<Record> got;
  std::set<int> keptIn;
  while (playing->Tick()) {
    got.push_back(RecordOf(playing->form()));
    const Bytes bytes = SaveGame(playing->form());
    keptIn.insert(playing->form().state);
    ASSERT_EQ(RestoreGame(next->form(), bytes.data(), bytes.size()), "");
    std::swap(playing, next);
    ASSERT_LE(got.size(), expected.size()) << "the kept game runs longer";
  }
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(got[i] == expected[i]) << "tick " << i;
  EXPECT_EQ(Pixels(playing->form()), Pixels(alone.form()));
  EXPECT_FALSE(playing->form().tmrTimer.enabled());
  EXPECT_TRUE(keptIn.count(K::kComputerToMove) && keptIn.count(K::kFlipping) && keptIn.count(K::kGameOver));
}

// What the web page keeps: a game once begun, until it is given up.
TEST(KeptGame, OnlyABegunGameIsWorthKeeping) {
  Session s;
  EXPECT_FALSE(HoldsAGame(s.form())) << "setup";
  s.Click(kTopButton, MouseButton::mbRight);
  EXPECT_FALSE(HoldsAGame(s.form())) << "END prompt in setup";
  s.Click(kBottomButton);
  s.Click(kTopButton);
  EXPECT_TRUE(HoldsAGame(s.form())) << "the game started";
  s.Tick();
  s.Click(kTopButton);
  EXPECT_TRUE(HoldsAGame(s.form())) << "NEW GAME ?";
  s.Click(kTopButton);  // "Ｙ Ｅ Ｓ"
  EXPECT_FALSE(HoldsAGame(s.form())) << "back in setup";
  s.Click(kTopButton);
  s.Tick();
  s.Click(kBottomButton);
  EXPECT_TRUE(HoldsAGame(s.form())) << "END prompt in a game";
  s.Click(kTopButton);  // "Ｙ Ｅ Ｓ"
  EXPECT_TRUE(s.form().closed());
  EXPECT_FALSE(HoldsAGame(s.form())) << "closed";
}

TEST(KeptGame, GameOverIsWorthKeeping) {
  Session s(true, 5);
  s.Click(KindButton(1, 1));
  s.Click(kTopButton);
  s.TickUntilState(K::kGameOver);
  ASSERT_EQ(s.form().state, K::kGameOver);
  EXPECT_TRUE(HoldsAGame(s.form()));
}

// A snapshot of a game mid-flip, with the bonus on, to spoil.
Bytes MidFlipBytes() {
  Session s(true, 99);
  s.Strip();
  s.Click(kTopButton);
  s.Tick();
  s.Click(CellPoint(FirstLegal(s.form())));  // no panel shown turned yet
  EXPECT_EQ(s.form().state, K::kFlipping);
  return SaveGame(s.form());
}

// The target form keeps its own game whenever bytes are refused.
void ExpectRefused(const Bytes& bytes, const std::string& what) {
  static Session target(true, 1);
  // Taken now: the placement record is shared by every form, and another
  // test's form may have changed it.
  const Bytes before = SaveGame(target.form());
  const std::string why = RestoreGame(target.form(), bytes.data(), bytes.size());
  EXPECT_NE(why, "") << what << " was taken up";
  EXPECT_EQ(SaveGame(target.form()), before) << what << " changed the form (" << why << ")";
}

TEST(KeptGame, FieldsOutOfRangeAreRefusedWhole) {
  const Bytes good = MidFlipBytes();
  Snapshot base;
  ASSERT_EQ(Decode(good.data(), good.size(), base), "");
  ASSERT_EQ(Check(base), "");
  ASSERT_EQ(Encode(base), good);
  struct Case {
    const char* what;
    std::function<void(Snapshot&)> spoil;
  };
  const Case cases[] = {
      {"another format version", [](Snapshot& s) { s.format = kSnapshotFormat + 1; }},
      {"an off-board slot holding a panel", [](Snapshot& s) { s.board[0] = 1; }},
      {"a cell holding 3", [](Snapshot& s) { s.board[102] = 3; }},
      {"counters not adding up", [](Snapshot& s) { s.panelCount[1] += 1; }},
      {"an empty counter against the board", [](Snapshot& s) { s.panelCount[0] -= 1, s.panelCount[1] += 1; }},
      {"player kind 7", [](Snapshot& s) { s.playerKind[2] = 7; }},
      {"player kind [0] set", [](Snapshot& s) { s.playerKind[0] = 0; }},
      {"turn 0", [](Snapshot& s) { s.turn = 0; }},
      {"state 7", [](Snapshot& s) { s.state = 7; }},
      {"state -1", [](Snapshot& s) { s.state = -1; }},
      {"saved state 4", [](Snapshot& s) { s.savedState = 4; }},
      {"an unknown cursor", [](Snapshot& s) { s.cursor = 5; }},
      {"an unknown saved cursor", [](Snapshot& s) { s.savedCursor = -12; }},
      {"hover code 9", [](Snapshot& s) { s.hover = 9; }},
      {"previous hover code 26", [](Snapshot& s) { s.prevHover = 26; }},
      {"message line 4", [](Snapshot& s) { s.messageLine = 4; }},
      {"strength bonus 3", [](Snapshot& s) { s.strengthBonus = 3; }},
      {"the strip off with the bonus on", [](Snapshot& s) { s.pen = s.brush = kBackgroundGreen; }},
      {"the timer stopped mid-flip", [](Snapshot& s) { s.timerEnabled = false; }},
      {"the placement record naming an off-board slot", [](Snapshot& s) { s.flipList[1] = 0; }},
      {"a flip cursor past the record", [](Snapshot& s) { s.flipCursor = kFlipListSize; }},
      {"an animation that never ends",
       [](Snapshot& s) {
         for (std::size_t i = 1; i < s.flipList.size(); ++i) s.flipList[i] = 102;
       }},
      {"a picture one pixel short", [](Snapshot& s) { s.pixels.pop_back(); }},
      {"a picture of another size", [](Snapshot& s) { s.width = 761, s.pixels.resize(761 * 512); }},
  };
  for (const Case& c : cases) {
    Snapshot s = base;
    c.spoil(s);
    ExpectRefused(Encode(s), c.what);
  }
  // The counters may lag the board only while panels are turning.
  Snapshot still = base;
  still.state = K::kHumanToMove;
  ExpectRefused(Encode(still), "counters behind the board outside an animation");
}

// A game kept by the page of release 0.2.4.0 (format 1): a later release
// takes it up, and the program that kept a game does not decide.
Bytes KeptByAnEarlierRelease() {
  std::ifstream in(LUMOVAR_GAME_TEST_DATA "/kept-format1.bin", std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(KeptGame, AGameKeptByAnEarlierReleaseIsTakenUp) {
  const Bytes kept = KeptByAnEarlierRelease();
  ASSERT_GT(kept.size(), 100u) << "the fixture kept-format1.bin is missing";
  Snapshot s;
  ASSERT_EQ(Decode(kept.data(), kept.size(), s), "");
  EXPECT_EQ(s.program, "0.2.4.0");
  EXPECT_EQ(s.state, K::kHumanToMove);
  Snapshot other = s;
  other.program = "11.0.0.17";
  for (const auto& [what, bytes] : {std::pair<const char*, Bytes>{"the fixture", kept},
                                    {"a game of another program version", Encode(other)}}) {
    Session target(true, 3);
    ASSERT_EQ(RestoreGame(target.form(), bytes.data(), bytes.size()), "") << what;
    EXPECT_EQ(target.form().state, K::kHumanToMove) << what;
    EXPECT_EQ(*target.form().board, s.board) << what;
    EXPECT_EQ(Pixels(target.form()), s.pixels) << what;
    // It plays on: the human's placement is taken.
    const Cell cell = FirstLegal(target.form());
    ASSERT_NE(cell, kNoCell) << what;
    target.Click(CellPoint(cell));
    EXPECT_NE((*target.form().board)[cell], kEmpty) << what;
  }
}

// What the page rewrites after a handler only when it changes: the game,
// not the pointer's place over it.
TEST(KeptGame, TheFingerprintFollowsTheGameNotThePointer) {
  Session s(true, 8);
  s.Click(KindButton(2, 2));
  s.Click(kTopButton);
  s.TickUntilState(K::kHumanToMove);
  std::uint32_t last = GameFingerprint(s.form());
  for (const ScreenPoint p : {kTopButton, kBottomButton, CellPoint(FirstLegal(s.form())), ScreenPoint{100, 500}}) {
    const int hover = s.form().hover;
    s.Move(p);
    EXPECT_EQ(GameFingerprint(s.form()), last) << "a move to " << p.x << ", " << p.y << " (hover " << hover
                                               << " to " << s.form().hover << ")";
  }
  // A press on nothing stops the timer, and nothing is drawn: the
  // fingerprint tells.
  ASSERT_TRUE(s.form().tmrTimer.enabled());
  s.Click({100, 500});
  ASSERT_FALSE(s.form().tmrTimer.enabled());
  EXPECT_NE(GameFingerprint(s.form()), last) << "the timer stopped";
  last = GameFingerprint(s.form());
  s.Click(CellPoint(FirstLegal(s.form())));
  EXPECT_NE(GameFingerprint(s.form()), last) << "a placement";
  last = GameFingerprint(s.form());
  s.Tick();
  EXPECT_NE(GameFingerprint(s.form()), last) << "a panel turned";
}

TEST(KeptGame, DamagedBytesAreRefusedWhole) {
  const Bytes good = MidFlipBytes();
  ExpectRefused({}, "no bytes");
  for (std::size_t length = 0; length < good.size(); length += length < 64 ? 1 : 97)
    ExpectRefused(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)),
                  "the first " + std::to_string(length) + " bytes");
  ExpectRefused(Bytes(good.begin(), good.end() - 1), "all but the last byte");
  Bytes longer = good;
  longer.push_back(0);
  ExpectRefused(longer, "a byte more");
  for (std::size_t i = 0; i < good.size(); i += 13) {
    Bytes bad = good;
    bad[i] ^= 0x10;
    ExpectRefused(bad, "byte " + std::to_string(i) + " changed");
  }
}

TEST(KeptGame, PicturesComeBackPixelForPixel) {
  Snapshot s;
  const Bytes good = MidFlipBytes();
  ASSERT_EQ(Decode(good.data(), good.size(), s), "");
  EXPECT_LT(good.size(), 30000u) << "a game's picture is mostly flat colours";
  // Runs across row ends, copies of the row above that stop mid-row, single
  // pixels, and noise that neither codes well.
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < s.pixels.size(); ++i) {
    const std::size_t y = i / 762, x = i % 762;
    noise = noise * 1103515245u + 12345u;
    s.pixels[i] = y < 100 ? (x < 700 ? kBlue : kRed)
                  : y < 200 ? static_cast<Color>((x / 7) * 0x010203)
                  : y < 300 ? (x == y ? kWhite : kBlack)
                            : (noise >> 8) & 0xFFFFFF;
  }
  const Bytes coded = Encode(s);
  Snapshot back;
  ASSERT_EQ(Decode(coded.data(), coded.size(), back), "");
  EXPECT_EQ(back.pixels, s.pixels);
}

}  // namespace
}  // namespace lumovar::testing
