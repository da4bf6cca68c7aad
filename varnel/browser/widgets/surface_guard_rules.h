#pragma once

#include "foundation/time.h"

#include <QString>

#include <chrono>
#include <optional>

namespace varnel::browser {

// What decides whether a key or a click reaches something the browser shows because a page did something:
// a question, a warning, a bar, a card, a sheet. The page chose the moment, and may have timed it to what
// the user was doing anyway, typing or clicking: only the user's own act on what is shown answers it.
struct SurfaceGuardRules {
  // As long as browsers hold their permission prompts before a key may answer them.
  static constexpr std::chrono::milliseconds kReadTime{500};
  // No key pressed for this long ends a run of typing.
  static constexpr std::chrono::milliseconds kQuietTime{1000};

  // What pressing a button of a surface does.
  enum class Choice {
    // Changes nothing: Cancel, Deny, Block, dismissing. The default of a request a page made.
    keeps,
    // Does what was asked, once.
    acts,
    // Leaves something changed for later: "Always show", a download or the opening of a file that can run
    // code, a permission allowed. Never the default, never pressed by Enter.
    lasting,
  };

  // When the surface, on screen in its active window since `since`, may take the keys, the user having last
  // pressed a key at `lastKey`: once it could be read and the user's typing has paused.
  static foundation::Time keysOpenAt(foundation::Time since, const std::optional<foundation::Time>& lastKey);

  // Whether the pointer, over a button of the surface on screen since `since` before a move (`wasOver`) and
  // after it (`isOver`) at `movedAt`, is the user going to that button: from off it onto it, once the surface
  // could be read. What appears under a resting pointer, or under one already on its way, is never gone to,
  // however the pointer moves within it: it has to leave the button and come back.
  static bool movesOnto(const std::optional<foundation::Time>& since, foundation::Time movedAt, bool wasOver,
                        bool isOver);

  // Whether a press presses a button the pointer was moved onto at `movedOntoAt`, of the surface on screen
  // since `since`, the press belonging to a run of clicks begun at `runStart`. A run begun before the
  // surface could be read was aimed at what was there before, however long it goes on.
  static bool takesPress(const std::optional<foundation::Time>& since,
                         const std::optional<foundation::Time>& movedOntoAt, foundation::Time runStart);

  // When the run of clicks a press at `pressedAt` belongs to began: the run of the press before, at
  // `previousPress`, begun at `previousRunStart`, when the two are close enough to be one double click.
  static foundation::Time runStart(const std::optional<foundation::Time>& previousPress,
                                   foundation::Time previousRunStart, foundation::Time pressedAt,
                                   std::chrono::milliseconds doubleClickTime);

  // Whether Enter presses the focused button, chosen as `focused`: else it presses the surface's default,
  // the button that keeps things as they are.
  static bool enterPressesFocused(Choice focused);

  // What the user is told when `keys` key presses were held back from a surface and never sent.
  static QString notSent(int keys);
};

}  // namespace varnel::browser
