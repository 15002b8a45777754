// What the game's message area says, as text, for a page that offers it to
// assistive technology: its lines as the game last wrote them, emptied when
// the game clears the area.
#pragma once

#include <string>
#include <vector>

#include "screen/screen.h"

namespace lumovar {

class MessageMirror {
 public:
  // Takes the message lines among texts already drawn (those of the form's
  // creation, before the mirror was watching).
  void Seed(const std::vector<TextRecord>& drawn);
  // Applies the changes in log, which it empties; true when the text changed.
  bool Apply(std::vector<MessageRecord>& log);
  // Says text again, as text() gave it: a kept game taken up.
  void Reset(const std::string& text);

  // The lines from the top, joined by '\n', without empty lines at the end.
  // A line that begins with "@" and an owner's digit shows that owner's
  // swatch before its text, as on the screen.
  const std::string& text() const { return text_; }

 private:
  void Set(int line, std::string text);
  bool Compose();

  std::vector<std::string> lines_;
  std::string text_;
};

}  // namespace lumovar
