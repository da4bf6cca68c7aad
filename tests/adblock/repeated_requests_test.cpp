#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"

namespace adblock {
namespace {

struct Step {
  const char* source;
  const char* page;
  bool blocked;
};

// A thread keeps what it worked out for the last page, source and host from one request to the next; every
// answer here depends on exactly those, so a stale one shows as a wrong verdict.
TEST(RepeatedRequestsTest, AnswersFollowEachRequestsOwnPageAndSource) {
  auto library = testing::libraryWith("||tracker.example^$third-party\n@@||allowed.example^$document\n");
  const char* url = "https://tracker.example/x.js";
  const Step steps[] = {
      {"https://allowed.example/", "https://allowed.example/", false},
      {"https://other.example/", "https://other.example/", true},
      {"https://www.tracker.example/", "https://www.tracker.example/", false},
      {"https://www.xtrackr.example/", "https://www.xtrackr.example/", true},
      {"https://allowed.example/a", "https://allowed.example/a", false},
      {"https://other.example/frame", "https://allowed.example/", true},
      {"https://allowed.example/", "https://other.example/", false},
      {"https://cdn.tracker.example/", "https://other.example/", false},
      {"https://other.example/", "https://other.example/", true},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(library->matches(url, step.source, step.page, "script", "GET", false), step.blocked)
        << step.source << " in " << step.page;
  }
}

TEST(RepeatedRequestsTest, ANewEngineDoesNotInheritTheLastOnesPageExceptions) {
  const char* url = "https://tracker.example/x.js";
  const char* page = "https://allowed.example/";
  {
    auto excepting = testing::libraryWith("||tracker.example^\n@@||allowed.example^$document\n");
    EXPECT_FALSE(excepting->matches(url, page, page, "script", "GET", false));
  }
  auto plain = testing::libraryWith("||tracker.example^\n");
  EXPECT_TRUE(plain->matches(url, page, page, "script", "GET", false));
}

}  // namespace
}  // namespace adblock
