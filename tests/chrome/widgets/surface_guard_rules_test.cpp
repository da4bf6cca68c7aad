#include "varnel/browser/widgets/surface_guard_rules.h"

#include "print_qstring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using foundation::Time;
using varnel::browser::SurfaceGuardRules;
using Choice = SurfaceGuardRules::Choice;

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

// A press presses a button only once the pointer went onto it, and never as part of a run of clicks begun
// before it could be read.
TEST(SurfaceGuardRulesTest, APressNeedsThePointerBroughtOntoTheButtonAndARunBegunOnceRead) {
  struct Case {
    const char* what;
    std::optional<Time> since;
    std::optional<Time> movedOnto;
    Time runStart;
    bool takes;
  };
  const Case cases[] = {
      {"a pointer resting where it appeared", kShown, std::nullopt, kShown + 5s, false},
      {"the window is not active", std::nullopt, kShown + 1s, kShown + 2s, false},
      {"the fourth click of a run begun before it showed", kShown, kShown + 600ms, kShown - 100ms, false},
      {"the second click of a run begun before it was read", kShown, kShown + 700ms, kShown + 300ms, false},
      {"a click once the user moved onto it", kShown, kShown + 600ms, kShown + 900ms, true},
      {"a double click begun once it was read", kShown, kShown + 600ms, kShown + 500ms, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SurfaceGuardRules::takesPress(c.since, c.movedOnto, c.runStart), c.takes) << c.what;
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

// Enter never presses a lasting choice, even when the user moved to it: it presses the default instead.
TEST(SurfaceGuardRulesTest, EnterNeverPressesALastingChoice) {
  EXPECT_TRUE(SurfaceGuardRules::enterPressesFocused(Choice::keeps));
  EXPECT_TRUE(SurfaceGuardRules::enterPressesFocused(Choice::acts));
  EXPECT_FALSE(SurfaceGuardRules::enterPressesFocused(Choice::lasting));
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
