/*
 * Checks the final verdict for one fixed request while the filter list varies. Each case builds
 * its own library from its rules, so no filter carries over to the next, and asks about the same
 * script on ads.example, requested by a page on news.example.
 */
#include <gtest/gtest.h>

#include <string>

#include "library_fixture.h"

namespace adblock {
namespace {

// The name becomes the end of the test's name, where GoogleTest takes letters, digits and
// underscores.
struct VerdictCase {
  const char* name;
  const char* rules;
  bool blocked;
};

class VerdictTest : public ::testing::TestWithParam<VerdictCase> {};

// What the C interface answers for one request under each combination of blocking, exception and important
// filters: important over exception over block.
TEST_P(VerdictTest, ImportantOverExceptionOverBlock) {
  auto library = testing::libraryWith(GetParam().rules);
  const char* page = "https://news.example/";
  EXPECT_EQ(library->matches("https://ads.example/a.js", page, page, "script", "GET", false),
            GetParam().blocked);
}

// An exception wins even when it is narrower than the block, as with /a.js against the whole host.
// One important filter among the matches is enough to win: "||ads.example/a.$important" matches
// a.js and outweighs the exception for the host.
INSTANTIATE_TEST_SUITE_P(
    Table, VerdictTest,
    ::testing::Values(VerdictCase{"nothing", "||other.example^", false},
                      VerdictCase{"block", "||ads.example^", true},
                      VerdictCase{"exception_only", "@@||ads.example^", false},
                      VerdictCase{"block_and_exception", "||ads.example^\n@@||ads.example/a.js", false},
                      VerdictCase{"important_and_exception", "||ads.example^$important\n@@||ads.example^",
                                  true},
                      VerdictCase{"important_block_and_exception",
                                  "||ads.example^\n||ads.example/a.$important\n@@||ads.example^", true},
                      VerdictCase{"page_exception", "||ads.example^\n@@||news.example^$document", false},
                      VerdictCase{"important_over_page_exception",
                                  "||ads.example^$important\n@@||news.example^$document", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace adblock
