/*
 * Decides from the moments and key places passed in, with no clock or state of its own.
 */
#include "varnel/browser/widgets/page_question_keys.h"

#include <algorithm>

namespace varnel::browser {

using foundation::Time;

std::optional<Time> PageQuestionKeys::takesKeysAt(Keys keys, const std::optional<Time>& lastPress,
                                                  Time shownAt) {
  if (keys != Keys::page) return std::nullopt;
  const Time readAt = shownAt + kReadTime;
  if (!lastPress) return readAt;
  // The later wait wins: a press 200 ms before showing gives 800 ms after it, one 700 ms before
  // gives 500.
  return std::max(readAt, *lastPress + kQuietTime);
}

bool PageQuestionKeys::reachedBy(Keys before, Keys after) {
  return before == Keys::browser && after == Keys::page;
}

// Exactly 500 ms is enough.
bool PageQuestionKeys::answers(Time shownAt, Time pressedAt) { return pressedAt - shownAt >= kReadTime; }

}  // namespace varnel::browser
