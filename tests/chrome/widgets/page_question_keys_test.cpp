#include "varnel/browser/widgets/page_question_keys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;
using foundation::Time;
using varnel::browser::PageQuestionKeys;
using Keys = PageQuestionKeys::Keys;

const Time kShown = Time::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);

// When a question may take the keys: never from the browser's own fields or from itself, from its page
// only once a run of typing is over, and never before it could be read, even when nobody typed.
TEST(PageQuestionKeysTest, TakesTheKeysOnlyFromItsPageAndOnlyAfterAQuietMomentOnceRead) {
  struct Case {
    const char* what;
    Keys keys;
    std::optional<Time> lastPress;
    // How long after the question showed it may take the keys; nothing: not on its own.
    std::optional<std::chrono::milliseconds> after;
  };
  const Case cases[] = {
      {"the address field, nobody typing", Keys::browser, std::nullopt, std::nullopt},
      {"the assistant's reply box, typing into it", Keys::browser, kShown - 50ms, std::nullopt},
      {"the question itself", Keys::question, kShown - 5s, std::nullopt},
      {"the page, no key ever pressed", Keys::page, std::nullopt, 500ms},
      {"the page, typing stopped long before", Keys::page, kShown - 10s, 500ms},
      {"the page, its 6th character just typed", Keys::page, kShown - 20ms, 980ms},
      {"the page, a key pressed a second before", Keys::page, kShown - 1s, 500ms},
      {"the page, a key pressed 400 ms before", Keys::page, kShown - 400ms, 600ms},
      {"the page, a key pressed 600 ms before", Keys::page, kShown - 600ms, 500ms},
      {"the page, typing on after it showed", Keys::page, kShown + 700ms, 1700ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Time> at = PageQuestionKeys::takesKeysAt(c.keys, c.lastPress, kShown);
    if (!c.after) {
      EXPECT_FALSE(at.has_value());
    } else {
      ASSERT_TRUE(at.has_value());
      EXPECT_EQ(*at, kShown + *c.after);
    }
  }
}

// Only a Tab that brings the keys from a field of the browser's own into the question's page reaches it at
// once; a Tab within the page, or the keys going back to the browser, does not.
TEST(PageQuestionKeysTest, ATabFromTheBrowsersFieldIntoThePageReachesTheQuestion) {
  struct Case {
    Keys before;
    Keys after;
    bool reached;
  };
  const Case cases[] = {
      {Keys::browser, Keys::page, true},       {Keys::browser, Keys::browser, false},
      {Keys::page, Keys::page, false},         {Keys::page, Keys::browser, false},
      {Keys::question, Keys::question, false}, {Keys::question, Keys::browser, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageQuestionKeys::reachedBy(c.before, c.after), c.reached)
        << static_cast<int>(c.before) << " to " << static_cast<int>(c.after);
  }
}

// Enter, Space and clicks answer only from a press made once the question had been on screen long enough
// to be read: a double Enter, a Space just after the Tab the page timed its question to, or the second
// click of a double click answers nothing.
TEST(PageQuestionKeysTest, AnAnswerComesOnlyFromAPressOnceTheQuestionCouldBeRead) {
  struct Case {
    const char* what;
    std::chrono::milliseconds pressedAfter;
    bool answers;
  };
  const Case cases[] = {
      {"the second Enter of a double Enter", 196ms, false}, {"a Space right after a Tab", 120ms, false},
      {"the second click of a double click", 150ms, false}, {"just before it could be read", 499ms, false},
      {"as soon as it could be read", 500ms, true},         {"a while later", 3s, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageQuestionKeys::answers(kShown, kShown + c.pressedAfter), c.answers) << c.what;
  }
}

}  // namespace
