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
    // Changes nothing: Cancel, Deny, Block, dismissing. The default of a request a page made, which Enter
    // presses where the keys are on no button.
    keeps,
    // Does what was asked, once, or moves on towards it.
    acts,
  };

  // Why a key or a press did not reach the surface, as the line the surface then shows says it.
  enum class Refusal {
    // It came before the surface could be read, or belongs to a run begun before then.
    wait,
    // The pointer was on the button already as it came: it was not brought there.
    moveOnto,
  };

  // What is known of a press on a button of a surface.
  struct Press {
    // When the surface came on screen in its active window; nothing while it is hidden or the window is not.
    std::optional<foundation::Time> since;
    // When the user brought the pointer onto the button, once the surface could be read.
    std::optional<foundation::Time> movedOntoAt;
    // When the surface told the user why an earlier press was refused, the pointer resting on the button
    // since.
    std::optional<foundation::Time> toldAt;
    // When the run of clicks the press belongs to began, and the press itself.
    foundation::Time runStart;
    foundation::Time at;
  };

  // When the surface, on screen in its active window since `since`, may take the keys, the user having last
  // pressed a key at `lastKey`: once it could be read and the user's typing has paused.
  static foundation::Time keysOpenAt(foundation::Time since, const std::optional<foundation::Time>& lastKey);

  // Whether a key pressed at `at` is the user's own act on the surface shown since `since`: it could be read
  // by then, and the key before it, pressed at `before`, was one the surface took or ended a run of typing
  // begun elsewhere: a pause comes between any other typing and the surface's keys.
  static bool takesKey(const std::optional<foundation::Time>& since, foundation::Time at,
                       const std::optional<foundation::Time>& before, bool beforeTaken);

  // Whether the pointer, over a button of the surface on screen since `since` before a move (`wasOver`) and
  // after it (`isOver`) at `movedAt`, is the user going to that button: from off it onto it, once the surface
  // could be read. What appears under a resting pointer, or under one already on its way, is never gone to,
  // however the pointer moves within it: it has to leave the button and come back.
  static bool movesOnto(const std::optional<foundation::Time>& since, foundation::Time movedAt, bool wasOver,
                        bool isOver);

  // Why a press is refused, or nothing when it presses the button: the pointer was brought onto the button,
  // or the surface told why an earlier press was refused and that line has been on screen for as long as the
  // surface takes to read, the pointer resting on the button. A run of clicks begun before the surface could
  // be read was aimed at what was there before, however long it goes on, and the run of a refused press never
  // presses: the second click of a double click is never the user's answer.
  static std::optional<Refusal> refusesPress(const Press& press);

  // When the run of clicks a press at `pressedAt` belongs to began: the run of the press before, at
  // `previousPress`, begun at `previousRunStart`, when the two are close enough to be one double click.
  static foundation::Time runStart(const std::optional<foundation::Time>& previousPress,
                                   foundation::Time previousRunStart, foundation::Time pressedAt,
                                   std::chrono::milliseconds doubleClickTime);

  // The short line the surface shows when it refuses a key or a press.
  static QString told(Refusal refusal);

  // What the user is told when `keys` key presses were held back from a surface or reached nothing on it.
  static QString notSent(int keys);
};

}  // namespace varnel::browser
