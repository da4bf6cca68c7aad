/*
 * Checks how the state of the Discover switch and the state of the news feed together decide which
 * body the card shows and which stories it lists. The switch is tried first against a good feed,
 * then a table of feed states runs with the switch on. All inputs are AsyncValue objects built in
 * memory, so no widget, container or network takes part.
 */
#include "varnel/browser/home/discover_card_content.h"

#include "foundation/errors.h"

#include <gtest/gtest.h>

namespace {

using foundation::AsyncValue;
using varnel::browser::DiscoverBody;
using varnel::browser::DiscoverCardContent;
using varnel::services::TrendingFeed;
using varnel::services::TrendingSearch;
using Feed = std::optional<TrendingFeed>;

// The items without a link come first on purpose: in feedOf(2, 4) the two usable stories stand
// fifth and sixth, so taking the first three items before dropping the unlinked ones would leave
// nothing.
TrendingFeed feedOf(int stories, int withoutUrl = 0) {
  TrendingFeed feed;
  for (int i = 0; i < withoutUrl; ++i) {
    feed.items.append(
        TrendingSearch{QStringLiteral("no link"), QStringLiteral("no link"), std::nullopt, {}, {}});
  }
  for (int i = 0; i < stories; ++i) {
    const QString title = QStringLiteral("Story %1").arg(i);
    feed.items.append(
        TrendingSearch{title, title, std::nullopt, {}, QStringLiteral("https://news.example/%1").arg(i)});
  }
  return feed;
}

// The outer optional says whether the error carries an earlier value at all, the inner one whether
// that value holds a feed. failed(Feed(feedOf(3))) is an error that still has three stories behind
// it.
AsyncValue<Feed> failed(std::optional<Feed> previous = std::nullopt) {
  return AsyncValue<Feed>::error(std::make_exception_ptr(foundation::StateError(QStringLiteral("Offline."))),
                                 std::move(previous));
}

// A switch that is still being read counts as off, even with three stories ready.
TEST(DiscoverCardContent, IsOffUntilTheSwitchReadsTrue) {
  const auto feed = AsyncValue<Feed>::data(feedOf(3));
  EXPECT_EQ(DiscoverCardContent::of(AsyncValue<bool>::loading(), feed).body, DiscoverBody::off);
  EXPECT_FALSE(DiscoverCardContent::of(AsyncValue<bool>::loading(), feed).on);
  EXPECT_EQ(DiscoverCardContent::of(AsyncValue<bool>::data(false), feed).body, DiscoverBody::off);
  EXPECT_EQ(DiscoverCardContent::of(AsyncValue<bool>::data(true), feed).body, DiscoverBody::stories);
}

struct BodyCase {
  const char* name;
  AsyncValue<Feed> feed;
  DiscoverBody body;
  // The number of stories the card lists, not the number in the feed.
  qsizetype stories;
};

class Body : public ::testing::TestWithParam<BodyCase> {};

TEST_P(Body, FollowsTheFeed) {
  const DiscoverCardContent content = DiscoverCardContent::of(AsyncValue<bool>::data(true), GetParam().feed);
  EXPECT_EQ(content.body, GetParam().body);
  EXPECT_EQ(content.stories.size(), GetParam().stories);
}

// A refresh keeps what was there before: stories stay, an error stays, and only an empty value
// goes back to loading. In the last case the three older stories are passed along with the error,
// yet the error wins and none is listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, Body,
    ::testing::Values(
        BodyCase{"FirstLoad", AsyncValue<Feed>::loading(), DiscoverBody::loading, 0},
        BodyCase{"NothingThenLoading", AsyncValue<Feed>::data(std::nullopt).refreshing(),
                 DiscoverBody::loading, 0},
        BodyCase{"Nothing", AsyncValue<Feed>::data(std::nullopt), DiscoverBody::headerOnly, 0},
        BodyCase{"EightStoriesShowThree", AsyncValue<Feed>::data(feedOf(8)), DiscoverBody::stories, 3},
        BodyCase{"RefreshKeepsStories", AsyncValue<Feed>::data(feedOf(8)).refreshing(), DiscoverBody::stories,
                 3},
        BodyCase{"StoriesWithoutLinksAreSkipped", AsyncValue<Feed>::data(feedOf(2, 4)), DiscoverBody::stories,
                 2},
        BodyCase{"NoLinkedStory", AsyncValue<Feed>::data(feedOf(0, 2)), DiscoverBody::noStories, 0},
        BodyCase{"Failed", failed(), DiscoverBody::failed, 0},
        BodyCase{"RetryKeepsTheError", failed().refreshing(), DiscoverBody::failed, 0},
        BodyCase{"FailedRefreshShowsTheError", failed(Feed(feedOf(3))), DiscoverBody::failed, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
