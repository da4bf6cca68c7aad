/*
 * Checks that one StoredTabsText object, used for save after save, gives the same text as
 * serialising the whole tab list afresh. Each parameter is one edit: the test saves three tabs,
 * applies the edit, saves again, then appends a tab and saves a third time. Since the object is
 * the same throughout, text it kept from an earlier save that no longer fits shows up as a
 * difference.
 */
#include "varnel/storage/stored_tabs_text.h"
#include "foundation/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using foundation::Time;
using varnel::BrowserTab;
using varnel::storage::StoredTabsText;

namespace {

// Equal ids give equal tabs, since the fields set here come from the id or a fixed time. That time
// is not a whole number of milliseconds, so its last digits count too.
BrowserTab storedTab(const QString& id) {
  return BrowserTab{.tabId = id,
                    .url = "https://" + id + ".example/",
                    .title = id,
                    .createdAt = Time::fromMicrosecondsSinceEpoch(1714567890123457),
                    .lastVisitedAt = Time::fromMicrosecondsSinceEpoch(1714567890123457)};
}

// The text of the whole list serialised at once: what the kept text must always equal.
std::string wholeListText(const QList<BrowserTab>& tabs) {
  foundation::Json list = foundation::Json::array();
  for (const BrowserTab& tab : tabs) list.push_back(tab.toJson());
  const QByteArray text = foundation::dumpJsonUtf8(list);
  return std::string(text.constData(), std::size_t(text.size()));
}

struct StripEdit {
  const char* name;
  std::function<void(QList<BrowserTab>&)> apply;
};

class StoredTabsTextEdit : public ::testing::TestWithParam<StripEdit> {};

// Each stored field of a tab, and each change to the strip, shows in the next save; what is not stored
// changes nothing.
TEST_P(StoredTabsTextEdit, NextSaveEqualsTheWholeListSerialisedAfresh) {
  QList<BrowserTab> tabs{storedTab("a"), storedTab("b"), storedTab("c")};
  // The middle tab starts in a group, so that "groupChanged" has a value to replace and
  // "groupCleared" one to remove.
  tabs[1].groupId = QStringLiteral("g");
  StoredTabsText text;
  ASSERT_EQ(text.textOf(tabs), wholeListText(tabs));

  GetParam().apply(tabs);
  EXPECT_EQ(text.textOf(tabs), wholeListText(tabs));
  // And once more, now from what the edited save kept.
  tabs.append(storedTab("d"));
  EXPECT_EQ(text.textOf(tabs), wholeListText(tabs));
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Edits, StoredTabsTextEdit,
    ::testing::Values(
        StripEdit{"url", [](auto& tabs) { tabs[1].url = QStringLiteral("https://other.example/"); }},
        StripEdit{"title", [](auto& tabs) { tabs[1].title = QStringLiteral("“Ünïcode” \"quoted\""); }},
        StripEdit{"active", [](auto& tabs) { tabs[1].isActive = true; }},
        StripEdit{"pinned", [](auto& tabs) { tabs[1].isPinned = true; }},
        StripEdit{"private", [](auto& tabs) { tabs[1].isPrivate = true; }},
        StripEdit{"groupChanged", [](auto& tabs) { tabs[1].groupId = QStringLiteral("h"); }},
        StripEdit{"groupCleared", [](auto& tabs) { tabs[1].groupId.reset(); }},
        StripEdit{"createdAt", [](auto& tabs) { tabs[1].createdAt = Time::fromMicrosecondsSinceEpoch(1); }},
        StripEdit{
            "lastVisitedAt",
            [](auto& tabs) { tabs[1].lastVisitedAt = tabs[1].lastVisitedAt + std::chrono::microseconds(1); }},
        StripEdit{"sameTimeAsUtc",
                  [](auto& tabs) {
                    // The microsecond count stays the same and only the flag differs, so comparing
                    // the two instants alone would not notice this edit.
                    tabs[1].lastVisitedAt = Time::fromMicrosecondsSinceEpoch(
                        tabs[1].lastVisitedAt.microsecondsSinceEpoch(), true);
                  }},
        StripEdit{"liveStateOnly",
                  [](auto& tabs) {
                    tabs[1].isLoading = true;
                    tabs[1].canGoBack = true;
                    tabs[1].canGoForward = true;
                  }},
        StripEdit{"moved", [](auto& tabs) { tabs.move(0, 2); }},
        StripEdit{"closed", [](auto& tabs) { tabs.removeAt(1); }},
        StripEdit{"emptied", [](auto& tabs) { tabs.clear(); }},
        StripEdit{"closedAndReopenedWithTheSameId",
                  [](auto& tabs) {
                    // The list becomes a, c, b, and the new "b" has no group where the old one had
                    // "g": the same id, but other content.
                    tabs.removeAt(1);
                    tabs.append(storedTab("b"));
                  }},
        // Only a damaged stored list has two tabs with one id; each must still be written as it is.
        StripEdit{"twoTabsWithOneId",
                  [](auto& tabs) {
                    // The twin shares its id, address and times with the first tab and differs in
                    // title alone, so text looked up by id would be wrong for one of them.
                    BrowserTab twin = storedTab("a");
                    twin.title = QStringLiteral("twin");
                    tabs.append(twin);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
