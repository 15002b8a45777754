/*
 * Keeps the message area as separate lines and derives one joined text from them. Seed, Reset and
 * Apply change the lines first and call Compose last, which brings the text up to date and reports
 * whether it differs.
 */
#include "platform/message_mirror.h"

#include <algorithm>

#include "screen/layout.h"

namespace lumovar {

void MessageMirror::Set(int line, std::string text) {
  if (line < 0) return;
  // Lines skipped by the growth are empty; Compose keeps them as blank lines if a later one has
  // text.
  if (static_cast<int>(lines_.size()) <= line) lines_.resize(line + 1);
  lines_[line] = std::move(text);
}

bool MessageMirror::Compose() {
  std::size_t used = lines_.size();
  while (used > 0 && lines_[used - 1].empty()) --used;
  std::string text;
  for (std::size_t i = 0; i < used; ++i) {
    if (i > 0) text += '\n';
    text += lines_[i];
  }
  if (text == text_) return false;
  text_ = std::move(text);
  return true;
}

void MessageMirror::Seed(const std::vector<TextRecord>& drawn) {
  for (const TextRecord& r : drawn) {
    // A message line's text, at the line's start or after its swatch.
    const int offset = r.y - kMessageTop;
    if (r.h != kMessageLineHeight || r.w != 12 || offset < 0 || offset % kMessageLineStep != 0) continue;
    if (r.x == kMessageLeft) Set(offset / kMessageLineStep, r.text);
  }
  Compose();
}

void MessageMirror::Reset(const std::string& text) {
  lines_.clear();
  std::size_t from = 0;
  for (int line = 0; from <= text.size() && !text.empty(); ++line) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    Set(line, text.substr(from, end - from));
    from = end + 1;
  }
  Compose();
}

bool MessageMirror::Apply(std::vector<MessageRecord>& log) {
  if (log.empty()) return false;
  for (MessageRecord& r : log) {
    // A negative line number clears the area. Records apply in order, so clearing and rewriting
    // the same text counts as no change.
    if (r.line < 0) {
      lines_.clear();
    } else {
      Set(r.line, std::move(r.text));
    }
  }
  log.clear();
  return Compose();
}

}  // namespace lumovar
