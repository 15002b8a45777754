// The web page's cut-down cell font against the game's face: each character
// it keeps must have a glyph of its own there and, at every cell size the
// screen draws with, light exactly the pixels the game's face lights; so must
// every text the game shows, drawn by the game's own code: the screen's
// routines with each value they take (every counter 0..108, every kind and
// level, every caption row, both turns), and the game's form, one with each
// font, driven through the same events until its games have shown every
// message (both passes, both wins, a drawn game, the prompts, a refused
// placement).
//   font_subset_check FONT CHARS
// FONT is the cut-down font, CHARS the list of `scripts/web-font.sh --chars`
// (lines "U+XXXX<tab>character<tab>name"). Exits 1 at any difference.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/rules.h"
#include "game/kov_main.h"
#include "screen/canvas.h"
#include "screen/font.h"
#include "screen/hit_test.h"
#include "screen/screen.h"

namespace {

using lumovar::Canvas;
using lumovar::Cell;
using lumovar::CellFont;
using lumovar::Screen;
using lumovar::TfrmKovMain;

constexpr lumovar::Color kInk = lumovar::Rgb(0, 0, 0);
// Enough to tell where the differences are without burying them.
constexpr int kMaxReported = 20;

struct Char {
  char32_t code = 0;
  std::string utf8;
  std::string label;  // "U+FF1F ？ FULLWIDTH QUESTION MARK"
};

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::vector<Char> ReadChars(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<Char> chars;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    if (line.compare(0, 2, "U+") != 0 || tab == std::string::npos)
      throw std::runtime_error("not a character line in " + path + ": " + line);
    Char c;
    c.code = static_cast<char32_t>(std::stoul(line.substr(2, tab - 2), nullptr, 16));
    c.utf8 = Utf8(c.code);
    c.label = line.substr(0, tab) + " " + line.substr(line.find('\t', tab + 1) + 1);
    if (c.code > 0x20) c.label.insert(tab, " " + c.utf8);
    chars.push_back(std::move(c));
  }
  return chars;
}

// The face's own character map, without the cell font's fallbacks.
class FaceMap {
 public:
  explicit FaceMap(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0 || FT_New_Face(library_, path.c_str(), 0, &face_) != 0)
      throw std::runtime_error("FreeType cannot open " + path);
  }
  ~FaceMap() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  FaceMap(const FaceMap&) = delete;
  FaceMap& operator=(const FaceMap&) = delete;
  bool Has(char32_t c) const { return FT_Get_Char_Index(face_, c) != 0; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

struct Difference {
  int x, y;
  lumovar::Color game, subset;
};

bool FirstDifference(const Canvas& a, const Canvas& b, Difference& d) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        d = {x, y, a.Pixel(x, y), b.Pixel(x, y)};
        return true;
      }
  return false;
}

int LitPixels(const Canvas& c) {
  int lit = 0;
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) lit += c.Pixel(x, y) == kInk;
  return lit;
}

class Report {
 public:
  void Fail(const std::string& what) {
    if (++failures_ <= kMaxReported) std::printf("FAIL %s\n", what.c_str());
  }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

std::string Hex(lumovar::Color c) {
  char s[16];
  std::snprintf(s, sizeof s, "%06X", static_cast<unsigned>(c));
  return s;
}

std::string Describe(const Difference& d) {
  std::ostringstream s;
  s << "pixel (" << d.x << ", " << d.y << ") is " << Hex(d.game) << " with the game's face, "
    << Hex(d.subset) << " with the subset";
  return s.str();
}

// Every routine of the screen that draws text, with every value it takes,
// in an order that leaves each one's text to be compared before a later one
// paints over it.
std::vector<std::pair<std::string, std::function<void(Screen&)>>> ScreenSteps(
    const std::vector<Char>& chars) {
  std::vector<std::pair<std::string, std::function<void(Screen&)>>> steps;
  steps.emplace_back("backdrop", [](Screen& s) { s.DrawBackdrop(); });
  steps.emplace_back("rest label", [](Screen& s) { s.DrawRestLabel(); });
  // A board has 108 cells: each counter shows 0..108.
  for (int index = 0; index < 3; ++index)
    for (int value = 0; value <= 108; ++value)
      steps.emplace_back("counter " + std::to_string(index) + " at " + std::to_string(value),
                         [index, value](Screen& s) { s.DrawCounter(index, value); });
  for (int player = 1; player <= 2; ++player)
    for (int kind = 0; kind <= 6; ++kind)
      steps.emplace_back("player " + std::to_string(player) + "'s kind " + std::to_string(kind),
                         [player, kind](Screen& s) { s.DrawPlayerKind(player, kind); });
  for (int row = 0; row < static_cast<int>(lumovar::kCaptionTable.size()); ++row)
    steps.emplace_back("captions " + std::to_string(row), [row](Screen& s) { s.DrawButtonLabels(row); });
  for (int kind1 = 0; kind1 <= 6; ++kind1)
    for (int kind2 = 0; kind2 <= 6; ++kind2)
      steps.emplace_back("player select " + std::to_string(kind1) + " " + std::to_string(kind2),
                         [kind1, kind2](Screen& s) { s.DrawPlayerSelect(kind1, kind2); });
  for (int player = 1; player <= 2; ++player)
    for (int kind = 0; kind <= 6; ++kind)
      for (bool selected : {false, true})
        steps.emplace_back("level button " + std::to_string(player) + " " + std::to_string(kind) +
                               (selected ? " selected" : ""),
                           [player, kind, selected](Screen& s) { s.DrawLevelButton(player, kind, selected); });
  for (int line = 0; line < 3; ++line)
    steps.emplace_back("turn messages on line " + std::to_string(line), [line](Screen& s) {
      s.ClearMessages();
      s.ShowTurnMessage(1, line);
      s.ShowTurnMessage(2, (line + 1) % 3);
    });
  // The kept characters side by side in message lines, as the game's
  // messages set them: 16 cells to a line.
  std::vector<std::string> lines(1);
  int cells = 0;
  for (const Char& c : chars) {
    const int width = lumovar::IsFullWidth(c.code) ? 2 : 1;
    if (cells + width > 16) lines.emplace_back(), cells = 0;
    lines.back() += c.utf8;
    cells += width;
  }
  for (std::size_t i = 0; i < lines.size(); i += 3)
    steps.emplace_back("message lines of the set from " + std::to_string(i), [lines, i](Screen& s) {
      s.ClearMessages();
      for (std::size_t k = 0; k < 3 && i + k < lines.size(); ++k)
        s.ShowMessageLine((k == 0 ? "@1" : "") + lines[i + k], static_cast<int>(k), 1);
    });
  return steps;
}

// Where the form's own hit tests find each button box and each cell: the
// centre of a box, the centroid of a cell's triangle.
struct Targets {
  std::array<lumovar::Point, lumovar::kButtonBoxCount> box{};
  std::map<Cell, lumovar::Point> cell;
};

Targets FindTargets() {
  Targets t;
  const auto& boxes = lumovar::ButtonBoxes();
  for (int i = 0; i < lumovar::kButtonBoxCount; ++i) {
    t.box[i] = {(boxes[i].left + boxes[i].right) / 2, (boxes[i].top + boxes[i].bottom) / 2};
    if (lumovar::HoverCodeAt(t.box[i].x, t.box[i].y, lumovar::kStartPosition, TfrmKovMain::kSetup) != 10 + i)
      throw std::runtime_error("button box " + std::to_string(i) + " is not under its centre");
  }
  std::map<Cell, std::array<long, 3>> sums;
  for (int y = 0; y < Canvas::kHeight; ++y)
    for (int x = 0; x < Canvas::kWidth; ++x) {
      const Cell c = lumovar::CellAtPoint(x, y);
      if (!lumovar::IsOnBoard(c)) continue;
      auto& sum = sums[c];
      sum[0] += x, sum[1] += y, ++sum[2];
    }
  for (const auto& [c, sum] : sums) {
    const lumovar::Point p{static_cast<int>(sum[0] / sum[2]), static_cast<int>(sum[1] / sum[2])};
    if (lumovar::CellAtPoint(p.x, p.y) != c)
      throw std::runtime_error("cell " + std::to_string(c) + " is not under its centroid");
    t.cell[c] = p;
  }
  return t;
}

// The game's form twice, one drawing with each font, fed the same events;
// after each event the two pictures must be the same. Both start from one
// seed; the computer players are the random one (kind 1), which draws from
// the form's own generator, so that both forms play the same games, quickly.
class FormPair {
 public:
  FormPair(CellFont& game, CellFont& subset, Report& report, std::vector<lumovar::TextRecord>& log)
      : report_(report) {
    CellFont* fonts[2] = {&game, &subset};
    for (int i = 0; i < 2; ++i) {
      forms_[i] = std::make_unique<TfrmKovMain>(*fonts[i]);
      TfrmKovMain& f = *forms_[i];
      f.timeOfDaySeed = [] { return 36u; };
      if (i == 0) f.textLog = &log;
      f.FormCreate();
    }
    Compare("the first screen");
  }

  TfrmKovMain& form() { return *forms_[0]; }
  int compared() const { return compared_; }

  void Click(lumovar::Point p, const std::string& what,
             lumovar::MouseButton button = lumovar::MouseButton::mbLeft) {
    for (auto& f : forms_) {
      f->imgScreenMouseMove(0, p.x, p.y);
      f->imgScreenMouseDown(button, 0, p.x, p.y);
    }
    Compare(what);
  }

  // One tick of the timer, if it runs; false if it is stopped.
  bool Tick(const std::string& what) {
    if (!form().tmrTimer.enabled()) return false;
    for (auto& f : forms_) f->tmrTimerTimer();
    Compare(what);
    return true;
  }

 private:
  void Compare(const std::string& what) {
    TfrmKovMain& a = *forms_[0];
    TfrmKovMain& b = *forms_[1];
    if (a.state != b.state || a.turn != b.turn || *a.board != *b.board)
      throw std::runtime_error("the two forms played apart at " + what);
    ++compared_;
    const Canvas& ca = a.imgScreen.canvas();
    Canvas& cb = b.imgScreen.canvas();
    const std::size_t bytes = sizeof(lumovar::Color) * ca.width() * ca.height();
    if (std::memcmp(ca.pixels(), cb.pixels(), bytes) == 0) return;
    Difference d{};
    FirstDifference(ca, cb, d);
    report_.Fail("form, " + what + ": " + Describe(d));
    cb = ca;  // level again, so that each later event shows only its own differences
  }

  Report& report_;
  std::array<std::unique_ptr<TfrmKovMain>, 2> forms_;
  int compared_ = 0;
};

// The game's own messages, reached through its handlers as a player reaches
// them: every kind chosen, the prompts raised and taken back in setup, in a
// game and after it, a refused placement, a whole game by a human, and
// computer games until there have been passes by both players, wins by both
// and a drawn game.
void FormTexts(CellFont& game, CellFont& subset, Report& report, std::vector<lumovar::TextRecord>& log) {
  using K = TfrmKovMain;
  const Targets at = FindTargets();
  const lumovar::Point top = at.box[0], bottom = at.box[1];
  auto kindButton = [&at](int player, int kind) { return at.box[2 + 7 * (player - 1) + kind]; };
  FormPair pair(game, subset, report, log);
  TfrmKovMain& f = pair.form();
  auto expect = [&f](int state, const std::string& after) {
    if (f.state != state)
      throw std::runtime_error("after " + after + " the form is in state " + std::to_string(f.state) +
                               ", not " + std::to_string(state));
  };

  // Every kind and level of both players, ending with a human against the
  // random player.
  for (int player = 1; player <= 2; ++player)
    for (int kind = 6; kind >= 0; --kind)
      pair.Click(kindButton(player, kind), "player " + std::to_string(player) + " chooses kind " + std::to_string(kind));
  pair.Click(kindButton(2, 1), "player 2 chooses kind 1");
  pair.Click(bottom, "the end prompt in setup");
  expect(K::kEndPromptInSetup, "the end prompt in setup");
  pair.Click(bottom, "the end prompt in setup taken back");
  expect(K::kSetup, "the end prompt in setup taken back");

  // The human's game, with the prompts raised and taken back and a refused
  // placement.
  pair.Click(top, "the game started");
  pair.Tick("the human's first turn");
  expect(K::kHumanToMove, "the human's first turn");
  Cell refused = lumovar::kNoCell;
  for (const auto& [c, p] : at.cell)
    if ((*f.board)[c] == lumovar::kEmpty && !(lumovar::LegalMaskAt(c, *f.board) & f.turn)) refused = c;
  if (refused == lumovar::kNoCell) throw std::runtime_error("no cell to refuse at the start");
  pair.Click(at.cell.at(refused), "a placement refused");
  pair.Click(top, "the new-game prompt in a game");
  expect(K::kNewGamePrompt, "the new-game prompt in a game");
  pair.Click(bottom, "the new-game prompt taken back");
  pair.Tick("the turn again");
  pair.Click(bottom, "the end prompt in a game");
  expect(K::kEndPromptInGame, "the end prompt in a game");
  pair.Click(bottom, "the end prompt taken back");
  pair.Tick("the turn again");

  std::array<int, 3> passes{}, results{};  // results: drawn, won by 1, won by 2
  int games = 0, ticks = 0;
  auto playOut = [&]() {
    while (f.state != K::kGameOver) {
      if (++ticks > 10000000) throw std::runtime_error("the games do not end");
      if (f.state == K::kHumanToMove) {
        Cell cell = lumovar::kNoCell;
        for (const auto& [c, p] : at.cell)
          if (cell == lumovar::kNoCell && (*f.board)[c] == lumovar::kEmpty &&
              (lumovar::LegalMaskAt(c, *f.board) & f.turn))
            cell = c;
        pair.Click(at.cell.at(cell), "the human places at " + std::to_string(cell));
        continue;
      }
      if (f.state == K::kMoveFinished) {
        const auto& count = *f.panelCount;
        const int movers = count[0] > 0 ? lumovar::LegalMovers(*f.board) : 0;
        if (movers != 0 && !(movers & (3 - f.turn))) ++passes[3 - f.turn];
      }
      if (!pair.Tick("game " + std::to_string(games) + ", tick " + std::to_string(ticks)))
        throw std::runtime_error("the timer stopped in state " + std::to_string(f.state));
    }
    const auto& count = *f.panelCount;
    ++results[count[1] > count[2] ? 1 : count[2] > count[1] ? 2 : 0];
    ++games;
  };
  playOut();
  pair.Click(bottom, "the end prompt after a game");
  expect(K::kEndPromptAfterGame, "the end prompt after a game");
  pair.Click(bottom, "the end prompt after a game taken back");
  expect(K::kSetup, "the end prompt after a game taken back");

  // Computer games; the first one with the new-game prompt raised and taken
  // back while the computer plays.
  pair.Click(kindButton(1, 1), "player 1 chooses kind 1");
  constexpr int kMaxGames = 2000;
  while (games < kMaxGames && (passes[1] == 0 || passes[2] == 0 || results[0] == 0 ||
                               results[1] == 0 || results[2] == 0)) {
    pair.Click(top, "game " + std::to_string(games) + " started");
    if (games == 1) {
      pair.Tick("the computer's first turn");
      pair.Click(top, "the new-game prompt while the computer plays");
      expect(K::kNewGamePrompt, "the new-game prompt while the computer plays");
      pair.Click(bottom, "the new-game prompt taken back");
    }
    playOut();
    pair.Click(top, "back to setup after game " + std::to_string(games));
    expect(K::kSetup, "back to setup");
  }
  std::printf("form: %d games, passes by player 1 %d and by player 2 %d, won by 1 %d, by 2 %d, drawn %d; "
              "%d pictures compared\n",
              games, passes[1], passes[2], results[1], results[2], results[0], pair.compared());
  if (passes[1] == 0 || passes[2] == 0 || results[0] == 0 || results[1] == 0 || results[2] == 0)
    report.Fail("the form's games did not show every result and pass in " + std::to_string(kMaxGames) + " games");
}

int Run(const std::string& subsetPath, const std::string& charsPath) {
  Report report;
  const std::vector<Char> chars = ReadChars(charsPath);
  std::unique_ptr<CellFont> game = CellFont::Load();
  std::unique_ptr<CellFont> subset = CellFont::LoadFile(subsetPath);
  std::printf("game's face: %s (%s)\nsubset: %s (%s), %zu characters\n", game->family().c_str(),
              game->file().c_str(), subset->family().c_str(), subsetPath.c_str(), chars.size());
  if (game->family() != "IPAGothic") {
    report.Fail("the game's face here is " + game->family() + ", not IPAGothic, which the subset is cut from");
    return 1;
  }
  // Its licence lets a derived font carry no name of the original's.
  if (subset->family().find("IPA") != std::string::npos)
    report.Fail("the subset's family " + subset->family() + " still names the original");

  std::set<char32_t> listed;
  for (const Char& c : chars) listed.insert(c.code);
  // Kept whatever the scan of the sources finds, for texts put together at
  // run time: printable ASCII, its full-width forms, the ideographic space.
  const std::pair<char32_t, char32_t> kAlwaysKept[] = {{0x20, 0x7E}, {0xFF01, 0xFF5E}, {0x3000, 0x3000}};
  for (const auto& [low, high] : kAlwaysKept)
    for (char32_t c = low; c <= high; ++c)
      if (listed.count(c) == 0) report.Fail("the set lacks the character U+" + Hex(c).substr(2) + " " + Utf8(c));

  const FaceMap gameMap(game->file());
  const FaceMap subsetMap(subsetPath);
  for (const Char& c : chars) {
    if (!gameMap.Has(c.code)) report.Fail("the game's face has no glyph for " + c.label);
    if (!subsetMap.Has(c.code)) report.Fail("missing from the subset: " + c.label);
  }

  // The screen's texts; its log gives the cell sizes it draws with.
  const auto steps = ScreenSteps(chars);
  std::vector<lumovar::TextRecord> log;
  Canvas gameCanvas, subsetCanvas;
  Screen gameScreen(gameCanvas, *game), subsetScreen(subsetCanvas, *subset);
  gameScreen.SetTextLog(&log);
  for (const auto& [name, draw] : steps) {
    draw(gameScreen);
    draw(subsetScreen);
    Difference d{};
    if (FirstDifference(gameCanvas, subsetCanvas, d)) {
      report.Fail("screen, " + name + ": " + Describe(d));
      // Level again, so that each later step shows only its own differences.
      subsetCanvas = gameCanvas;
    }
  }
  const std::size_t screenTexts = log.size();
  FormTexts(*game, *subset, report, log);
  std::set<std::string> texts;
  for (std::size_t i = screenTexts; i < log.size(); ++i) texts.insert(log[i].text);
  std::printf("the form drew %zu texts, %zu different:", log.size() - screenTexts, texts.size());
  for (const std::string& t : texts) std::printf(" \"%s\"", t.c_str());
  std::printf("\n");

  std::set<std::pair<int, int>> sizes;
  for (const lumovar::TextRecord& r : log) sizes.insert({r.h, r.w});
  std::printf("%zu texts in all; cell sizes (h x w):", log.size());
  for (const auto& [h, w] : sizes) std::printf(" %dx%d", h, w);
  std::printf("\n");
  if (sizes.empty()) report.Fail("the screen drew no text, so no cell size was compared");

  // Each character alone, with room around its cell for whatever reaches
  // outside it.
  int compared = 0, differing = 0;
  for (const auto& [h, w] : sizes) {
    for (const Char& c : chars) {
      const int cellW = lumovar::IsFullWidth(c.code) ? 2 * w : w;
      Canvas a(cellW + 4 * w, 3 * h), b(cellW + 4 * w, 3 * h);
      game->DrawText(a, 2 * w, h, kInk, h, w, c.utf8);
      subset->DrawText(b, 2 * w, h, kInk, h, w, c.utf8);
      const std::string where = c.label + " at " + std::to_string(h) + "x" + std::to_string(w);
      Difference d{};
      if (FirstDifference(a, b, d)) {
        d.x -= 2 * w, d.y -= h;
        ++differing;
        report.Fail(where + ", cell " + Describe(d));
      }
      // Only the spaces are left blank; a face that drew nothing would
      // compare equal to anything.
      const bool blank = c.code == ' ' || c.code == 0x3000;
      if (!blank && LitPixels(a) == 0) report.Fail(where + ": the game's face draws nothing");
      ++compared;
    }
  }
  std::printf("%d character drawings compared, %d differ\n", compared, differing);
  if (report.failures() > kMaxReported)
    std::printf("... %d more failures\n", report.failures() - kMaxReported);
  std::printf("%s\n", report.failures() == 0 ? "same pixels" : "DIFFERENT");
  return report.failures() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FONT CHARS\n", argv[0]);
    return 2;
  }
  try {
    return Run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::printf("FAIL %s\n", e.what());
    return 1;
  }
}
