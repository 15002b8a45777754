#include "platform/message_mirror.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumovar {
namespace {

struct Step {
  std::vector<MessageRecord> log;
  std::string text;  // what the mirror says afterwards
  bool changed;
};

TEST(MessageMirror, FollowsTheLinesAsTheGameWritesAndClearsThem) {
  MessageMirror mirror;
  // The form's creation: the kind labels and the selection panel's captions
  // are texts too, but not message lines.
  mirror.Seed({{552, 38, 0, 24, 12, "MAN"}, {540, 272, 0, 24, 12, "SELECT PLAYER !!"},
               {555, 304, 0, 12, 6, "MAN"}, {567, 345, 0, 12, 6, "0"}});
  EXPECT_EQ(mirror.text(), "SELECT PLAYER !!");
  const Step steps[] = {
      // The game starts: the turn, then the instruction below it.
      {{{-1, ""}, {0, "@1TURN !"}, {1, "Put Panel !"}}, "@1TURN !\nPut Panel !", true},
      // A refusal replaces the instruction on its line.
      {{{1, "Don't put !"}}, "@1TURN !\nDon't put !", true},
      // The same text again changes nothing.
      {{{1, "Don't put !"}}, "@1TURN !\nDon't put !", false},
      // A placement clears the area: nothing is said until the next turn.
      {{{-1, ""}}, "", true},
      // A pass on line 0, then the same player's turn and the instruction.
      {{{0, "@2Dont' put !"}, {1, "@1TURN !"}, {2, "THINKING..."}}, "@2Dont' put !\n@1TURN !\nTHINKING...", true},
      // The result, on fixed lines over a cleared area.
      {{{-1, ""}, {2, "NEW GAME ?"}, {0, "END GAME !!"}, {1, "DRAWN GAME !!"}},
       "END GAME !!\nDRAWN GAME !!\nNEW GAME ?", true},
      // Nothing happened.
      {{}, "END GAME !!\nDRAWN GAME !!\nNEW GAME ?", false},
      // A line below an empty one keeps its place.
      {{{-1, ""}, {1, "Ｅ Ｎ Ｄ？"}}, "\nＥ Ｎ Ｄ？", true},
  };
  for (const Step& s : steps) {
    std::vector<MessageRecord> log = s.log;
    EXPECT_EQ(mirror.Apply(log), s.changed) << s.text;
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(mirror.text(), s.text);
  }
}

TEST(MessageMirror, SaysAKeptTextAgain) {
  for (const std::string text : {"", "SELECT PLAYER !!", "@1TURN !\nPut Panel !", "\nＥ Ｎ Ｄ？",
                                 "END GAME !!\n@2WIN !!\nNEW GAME ?"}) {
    MessageMirror mirror;
    mirror.Reset(text);
    EXPECT_EQ(mirror.text(), text);
    // And goes on from there.
    std::vector<MessageRecord> log = {{2, "THINKING..."}};
    mirror.Apply(log);
    EXPECT_EQ(mirror.text().substr(mirror.text().rfind('\n') + 1), "THINKING...") << text;
  }
}

}  // namespace
}  // namespace lumovar
