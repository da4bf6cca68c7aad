/*
 * Checks how a browser tab is stored and copied. Reading is strict: the id and both times must be
 * present and valid, and a value of the wrong type throws instead of being converted. Loading and
 * back/forward state belongs to the running tab, so it is not written and comes back false. Times
 * must survive to the microsecond, and copyWith changes just the fields it is given.
 */
#include "record_test_support.h"

#include "foundation/errors.h"
#include "varnel_core/browser_tab.h"

using varnel::BrowserTab;

namespace {

// Records only whether reading throws; the values that come out are checked in the tests further
// down.
struct TabReadCase {
  const char* name;
  const char* json;
  bool fails;
};

// FixedClockTest is already the fixture, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second test base class.
class BrowserTabRead : public test::FixedClockTest, public ::testing::WithParamInterface<TabReadCase> {};

TEST_P(BrowserTabRead, FailsOnlyOnMissingIdsTimesAndWrongTypes) {
  const TabReadCase& c = GetParam();
  if (c.fails) {
    // The exception type matters: a different one would fail the row.
    EXPECT_THROW(BrowserTab::fromJson(test::json(c.json)), foundation::FormatError);
  } else {
    EXPECT_NO_THROW(BrowserTab::fromJson(test::json(c.json)));
  }
}

// Null counts as absent, which is an error for "tabId" but harmless for the flags. Nothing is
// converted: the text "true" for a flag, 5 for an address and a list for a group all fail. A date
// without a time of day is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserTabRead,
    ::testing::Values(
        TabReadCase{"minimal",
                    R"({"tabId":"t","createdAt":"2024-05-01T10:00:00.000","lastVisitedAt":"2024-05-01"})",
                    false},
        TabReadCase{"noId", R"({"createdAt":"2024-05-01","lastVisitedAt":"2024-05-01"})", true},
        TabReadCase{"nullId", R"({"tabId":null,"createdAt":"2024-05-01","lastVisitedAt":"2024-05-01"})",
                    true},
        TabReadCase{"numericId", R"({"tabId":7,"createdAt":"2024-05-01","lastVisitedAt":"2024-05-01"})",
                    true},
        TabReadCase{"noCreatedAt", R"({"tabId":"t","lastVisitedAt":"2024-05-01"})", true},
        TabReadCase{"unparsableVisit",
                    R"({"tabId":"t","createdAt":"2024-05-01","lastVisitedAt":"yesterday"})", true},
        TabReadCase{
            "pinnedAsText",
            R"({"tabId":"t","isPinned":"true","createdAt":"2024-05-01","lastVisitedAt":"2024-05-01"})", true},
        TabReadCase{"urlAsNumber",
                    R"({"tabId":"t","url":5,"createdAt":"2024-05-01","lastVisitedAt":"2024-05-01"})", true},
        TabReadCase{"groupAsList",
                    R"({"tabId":"t","groupId":[],"createdAt":"2024-05-01","lastVisitedAt":"2024-05-01"})",
                    true},
        TabReadCase{
            "nullFlags",
            R"({"tabId":"t","isPinned":null,"isActive":null,"isPrivate":null,"createdAt":"2024-05-01","lastVisitedAt":"2024-05-01"})",
            false},
        TabReadCase{"notAnObject", R"(["t"])", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserTabJson, MinimalObjectReadsWithDefaults) {
  // The second time has a space in place of the T and no seconds, and still has to parse.
  const BrowserTab tab = BrowserTab::fromJson(test::json(
      R"({"tabId":"t1","title":null,"createdAt":"2024-05-01T10:00:00.000","lastVisitedAt":"2024-05-01 11:00"})"));
  EXPECT_EQ(tab.tabId, "t1");
  EXPECT_EQ(tab.url, "");
  // A null title gets the default name, while a missing address stays empty.
  EXPECT_EQ(tab.title, "New Tab");
  EXPECT_FALSE(tab.isPrivate);
  EXPECT_FALSE(tab.isPinned);
  EXPECT_FALSE(tab.isActive);
  EXPECT_FALSE(tab.groupId.has_value());
  EXPECT_FALSE(tab.isLoading);
  EXPECT_FALSE(tab.canGoBack);
  EXPECT_FALSE(tab.canGoForward);
  EXPECT_EQ(tab.lifecycle, varnel::TabLifecycle::active);
}

TEST(BrowserTabJson, WritesKeysInOrderWithoutLiveState) {
  // Sets isLoading and canGoBack to true so that live state leaking into the output would change
  // the text.
  const BrowserTab tab{
      .tabId = "id",
      .url = "https://a.example/",
      .title = "A",
      .isLoading = true,
      .isActive = true,
      .isPinned = true,
      .groupId = QString("g"),
      .createdAt = foundation::Time::fromUtc({2024, 5, 1, 13, 45, 10, 123456}),
      .lastVisitedAt = foundation::Time::fromUtc({2024, 5, 1, 13, 45, 10, 0}),
      .canGoBack = true,
  };
  // The fraction has six digits when there are microseconds (.123456) and three when there are not
  // (.000), and UTC times end in Z.
  EXPECT_EQ(
      foundation::dumpJson(tab.toJson()),
      R"({"tabId":"id","url":"https://a.example/","title":"A","isPrivate":false,"groupId":"g","isPinned":true,)"
      R"("isActive":true,"createdAt":"2024-05-01T13:45:10.123456Z","lastVisitedAt":"2024-05-01T13:45:10.000Z"})");
}

TEST(BrowserTabJson, RoundTripKeepsFieldsAndTimesToTheMicrosecond) {
  // The times end in 457 and 001 microseconds, digits that would be lost if they were kept in
  // milliseconds.
  const BrowserTab tab{
      .tabId = "id",
      .url = "https://a.example/x",
      .title = "Ünïcode “title”",
      .isLoading = true,
      .isActive = true,
      .isPinned = true,
      .groupId = QString("g"),
      .createdAt = foundation::Time::fromMicrosecondsSinceEpoch(1714567890123457),
      .lastVisitedAt = foundation::Time::fromMicrosecondsSinceEpoch(1714567899000001),
      .canGoBack = true,
      .canGoForward = true,
  };
  // Goes through real text and the parser, so the encoding of the non-ASCII title is tested too.
  const BrowserTab back = BrowserTab::fromJson(foundation::parseJson(foundation::dumpJson(tab.toJson())));
  EXPECT_EQ(back.tabId, tab.tabId);
  EXPECT_EQ(back.url, tab.url);
  EXPECT_EQ(back.title, tab.title);
  EXPECT_EQ(back.isActive, true);
  EXPECT_EQ(back.isPinned, true);
  EXPECT_EQ(back.groupId, tab.groupId);
  EXPECT_EQ(back.createdAt.microsecondsSinceEpoch(), tab.createdAt.microsecondsSinceEpoch());
  EXPECT_EQ(back.lastVisitedAt.microsecondsSinceEpoch(), tab.lastVisitedAt.microsecondsSinceEpoch());
  // These were true in the original, so false shows that they were not carried over.
  EXPECT_FALSE(back.isLoading);
  EXPECT_FALSE(back.canGoBack);
  EXPECT_FALSE(back.canGoForward);
}

TEST(BrowserTabCopy, KeepsWhatIsNotGivenAndNeverClearsTheGroup) {
  const BrowserTab tab{
      .tabId = "id",
      .url = "u",
      .title = "t",
      .isPinned = true,
      .groupId = QString("g"),
      .createdAt = foundation::Time::fromMicrosecondsSinceEpoch(1),
      .lastVisitedAt = foundation::Time::fromMicrosecondsSinceEpoch(2),
  };
  const BrowserTab active = tab.copyWith({.isActive = true});
  EXPECT_TRUE(active.isActive);
  // Leaving the group out means keep it, so a copy that just omits it does not ungroup the tab.
  EXPECT_EQ(active.groupId, QString("g"));
  // Activating a tab does not move its visit time; a caller that wants that has to pass the new
  // time as well.
  EXPECT_EQ(active.lastVisitedAt, tab.lastVisitedAt);
  EXPECT_EQ(active.url, "u");
  EXPECT_EQ(active.title, "t");
  EXPECT_TRUE(active.isPinned);

  const BrowserTab moved = tab.copyWith({.url = QString("v"), .groupId = QString("h")});
  EXPECT_EQ(moved.url, "v");
  EXPECT_EQ(moved.groupId, QString("h"));
  EXPECT_EQ(moved.tabId, "id");
  EXPECT_EQ(moved.createdAt, tab.createdAt);
}

}  // namespace
