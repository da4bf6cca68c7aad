#include "varnel/browser/widgets/page_question_keys.h"

namespace varnel::browser {

using foundation::Time;

std::optional<Time> PageQuestionKeys::takesKeysAt(Keys keys, const std::optional<Time>& lastPress) {
  if (keys != Keys::page) return std::nullopt;
  if (!lastPress) return Time::fromMicrosecondsSinceEpoch(0);
  return *lastPress + kQuietTime;
}

bool PageQuestionKeys::reachedBy(Keys before, Keys after) {
  return before == Keys::browser && after == Keys::page;
}

bool PageQuestionKeys::answers(Time shownAt, Time pressedAt) { return pressedAt - shownAt >= kReadTime; }

}  // namespace varnel::browser
