#include "varnel/browser/widgets/surface_guard_rules.h"

#include "print_qstring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using foundation::Time;
using varnel::browser::SurfaceGuardRules;

const Time kShown = Time::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);

// What a page shows takes the keys only once it could be read and the user's typing has paused, however the
// typing went before it showed.
TEST(SurfaceGuardRulesTest, KeysOpenOnceReadAndTheTypingHasPaused) {
  struct Case {
    const char* what;
    std::optional<Time> lastKey;
    std::chrono::milliseconds after;
  };
  const Case cases[] = {
      {"no key ever pressed", std::nullopt, 500ms},
      {"typing stopped long before", kShown - 10s, 500ms},
      {"its 6th character just typed", kShown - 20ms, 980ms},
      {"a key pressed a second before", kShown - 1s, 500ms},
      {"a key pressed 400 ms before", kShown - 400ms, 600ms},
      {"a key pressed 600 ms before", kShown - 600ms, 500ms},
      {"typing on after it showed", kShown + 700ms, 1700ms},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SurfaceGuardRules::keysOpenAt(kShown, c.lastKey), kShown + c.after) << c.what;
  }
}

// Only a move from off a button onto it, made once what shows could be read, goes onto the button.
TEST(SurfaceGuardRulesTest, OnlyAMoveOntoTheButtonOnceItCouldBeReadGoesOntoIt) {
  struct Case {
    const char* what;
    std::optional<Time> since;
    std::chrono::milliseconds movedAfter;
    bool wasOver;
    bool isOver;
    bool onto;
  };
  const Case cases[] = {
      {"the window is not active", std::nullopt, 2s, false, true, false},
      {"a pointer on its way as it showed", kShown, 120ms, false, true, false},
      {"just before it could be read", kShown, 499ms, false, true, false},
      {"a move onto it as it could be read", kShown, 500ms, false, true, true},
      {"a move onto it a while later", kShown, 3s, false, true, true},
      {"a pointer resting on it, nudged within it", kShown, 3s, true, true, false},
      {"a pointer leaving it", kShown, 3s, true, false, false},
      {"a move elsewhere", kShown, 3s, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SurfaceGuardRules::movesOnto(c.since, kShown + c.movedAfter, c.wasOver, c.isOver), c.onto)
        << c.what;
  }
}

// A press presses a button once the pointer went onto it, or once the line that told why an earlier press
// did nothing has been on screen half a second with the pointer resting there; never as part of a run of
// clicks begun before the surface could be read, nor as the second click of the refused one's run.
TEST(SurfaceGuardRulesTest, APressNeedsThePointerBroughtOntoTheButtonOrTheLineRead) {
  using Refusal = SurfaceGuardRules::Refusal;
  struct Case {
    const char* what;
    std::optional<Time> since;
    std::optional<Time> movedOnto;
    std::optional<Time> told;
    Time runStart;
    Time at;
    std::optional<Refusal> refusal;
  };
  const Case cases[] = {
      {"a pointer resting where it appeared", kShown, std::nullopt, std::nullopt, kShown + 5s, kShown + 5s,
       Refusal::moveOnto},
      {"the window is not active", std::nullopt, kShown + 1s, std::nullopt, kShown + 2s, kShown + 2s,
       Refusal::wait},
      {"a click as it came", kShown, std::nullopt, std::nullopt, kShown + 100ms, kShown + 100ms,
       Refusal::wait},
      {"the fourth click of a run begun before it showed", kShown, kShown + 600ms, std::nullopt,
       kShown - 100ms, kShown + 800ms, Refusal::wait},
      {"the second click of a run begun before it was read", kShown, kShown + 700ms, std::nullopt,
       kShown + 300ms, kShown + 800ms, Refusal::wait},
      {"a click once the user moved onto it", kShown, kShown + 600ms, std::nullopt, kShown + 900ms,
       kShown + 900ms, std::nullopt},
      {"a double click begun once it was read", kShown, kShown + 600ms, std::nullopt, kShown + 500ms,
       kShown + 700ms, std::nullopt},
      {"the second click of a double click after the line", kShown, std::nullopt, kShown + 2s, kShown + 2s,
       kShown + 2300ms, Refusal::wait},
      {"a click just before the line could be read", kShown, std::nullopt, kShown + 2s, kShown + 2450ms,
       kShown + 2450ms, Refusal::wait},
      {"a click once the line could be read, the pointer resting", kShown, std::nullopt, kShown + 2s,
       kShown + 2500ms, kShown + 2500ms, std::nullopt},
      {"a slow run begun at the refused click, the line read", kShown, std::nullopt, kShown + 2s, kShown + 2s,
       kShown + 2700ms, Refusal::wait},
      {"after the line, a click too early, and one once the line could be read", kShown, std::nullopt,
       kShown + 200ms, kShown + 900ms, kShown + 900ms, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SurfaceGuardRules::refusesPress({c.since, c.movedOnto, c.told, c.runStart, c.at}), c.refusal)
        << c.what;
  }
}

// A key is the user's own act on the surface once it could be read, when the key before it was one the
// surface took, or came a pause before it: each key is judged anew, never only the first.
TEST(SurfaceGuardRulesTest, EachKeyIsJudgedByTheKeyBeforeIt) {
  struct Case {
    const char* what;
    std::optional<Time> since;
    std::chrono::milliseconds at;
    std::optional<Time> before;
    bool beforeTaken;
    bool takes;
  };
  const Case cases[] = {
      {"the window is not active", std::nullopt, 5s, std::nullopt, false, false},
      {"no key before, as it could be read", kShown, 500ms, std::nullopt, false, true},
      {"no key before, too early to be read", kShown, 499ms, std::nullopt, false, false},
      {"Space a moment after Tab elsewhere, long after it showed", kShown, 60s, kShown + 59800ms, false,
       false},
      {"Space a second after Tab elsewhere", kShown, 60s, kShown + 59s, false, true},
      {"Enter just after a key it took", kShown, 60s, kShown + 59900ms, true, true},
      {"a key in a run of typing begun before it showed", kShown, 900ms, kShown + 800ms, false, false},
      {"a key it took before it could be read", kShown, 300ms, kShown + 200ms, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SurfaceGuardRules::takesKey(c.since, kShown + c.at, c.before, c.beforeTaken), c.takes)
        << c.what;
  }
}

// Presses closer than the double-click time are one run, which begins with its first press.
TEST(SurfaceGuardRulesTest, PressesCloseTogetherAreOneRun) {
  const std::chrono::milliseconds doubleClick = 400ms;
  Time start = kShown;
  std::optional<Time> previous;
  struct Press {
    std::chrono::milliseconds at;
    std::chrono::milliseconds runStart;
  };
  const Press presses[] = {{0ms, 0ms},   {150ms, 0ms},     {500ms, 0ms},
                           {900ms, 0ms}, {1400ms, 1400ms}, {1700ms, 1400ms}};
  for (const Press& press : presses) {
    start = SurfaceGuardRules::runStart(previous, start, kShown + press.at, doubleClick);
    previous = kShown + press.at;
    EXPECT_EQ(start, kShown + press.runStart) << "the press at " << press.at.count() << " ms";
  }
}

// A key or a press refused is answered in words that say what to do instead.
TEST(SurfaceGuardRulesTest, ARefusalIsToldInAShortLine) {
  EXPECT_EQ(SurfaceGuardRules::told(SurfaceGuardRules::Refusal::moveOnto),
            QStringLiteral("Move the pointer onto a button to choose"));
  EXPECT_EQ(SurfaceGuardRules::told(SurfaceGuardRules::Refusal::wait),
            QStringLiteral("Wait a moment, then choose"));
}

TEST(SurfaceGuardRulesTest, KeysNotSentAreToldInAWholeSentence) {
  EXPECT_EQ(SurfaceGuardRules::notSent(1),
            QStringLiteral("1 key you pressed as a question appeared was not sent anywhere. Press it again "
                           "where you meant it."));
  EXPECT_EQ(
      SurfaceGuardRules::notSent(13),
      QStringLiteral("13 keys you pressed as a question appeared were not sent anywhere. Type them again "
                     "where you meant them."));
}

}  // namespace
