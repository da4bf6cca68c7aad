#pragma once

#include "foundation/time.h"

#include <chrono>
#include <optional>

namespace varnel::browser {

// When a page's question may have the keys, and which key presses may answer it. A page asks at a moment
// of its own choosing, and it can time that moment to what the user does: to a character, a Space, a Tab
// or an Enter typed into it, or to the keys leaving it for a field of the browser's own. What the user
// types for something else never becomes an answer: the question takes the keys only from its own page,
// once a run of typing is over, and Enter, Space or a click answer it only once it has been on screen
// long enough to be read.
class PageQuestionKeys {
 public:
  // As long as browsers hold their permission prompts before a key may answer them.
  static constexpr std::chrono::milliseconds kReadTime{500};
  // No key pressed for this long ends a run of typing.
  static constexpr std::chrono::milliseconds kQuietTime{1000};

  // Where the window's keys are.
  enum class Keys {
    // In the page that asks, or in nothing that takes typing: the question lies over whatever has them.
    page,
    // In a part of the browser's own: the address field, the assistant, Find, a panel, a sheet.
    browser,
    // In the question.
    question,
  };

  // When the question that came into view at `shownAt` may take the keys where they are now, the user
  // having last pressed a key at `lastPress`: a time not later than now means at once; nothing means not
  // on its own, as they are in a field of the browser's or already in the question. Never before it could
  // be read, whatever the user did before it showed.
  static std::optional<foundation::Time> takesKeysAt(Keys keys,
                                                     const std::optional<foundation::Time>& lastPress,
                                                     foundation::Time shownAt);

  // Whether a Tab or Shift+Tab that moved the keys from `before` to `after` was pressed to reach the
  // question: from a field of the browser's own into the page it lies over.
  static bool reachedBy(Keys before, Keys after);

  // Whether an Enter or a Space pressed at `pressedAt`, which the question saw while it had the keys, or a
  // click on one of its buttons at `pressedAt`, answers the question that came into view at `shownAt`.
  static bool answers(foundation::Time shownAt, foundation::Time pressedAt);
};

}  // namespace varnel::browser
