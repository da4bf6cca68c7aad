/*
 * Tests how ContextMenuItems turns a target into menu items: which labels each type of target
 * gets, what is left without callbacks, and what the actions pass on. Recorder supplies callbacks
 * that write each call as text into a list, so a test can build the items, run their actions and
 * compare the list. Items that copy text hold it as data and leave no call behind. A second table
 * covers the names taken from addresses.
 */
#include "varnel/browser/context_menu_items.h"

#include "print_qstring.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

// Every callback given; each records what it was called with.
struct Recorder {
  QStringList calls;

  // The callbacks capture this, so the recorder must stay in place and outlive the actions and the
  // items built from them.
  ContextMenuActions actions() {
    ContextMenuActions a;
    // one makes a callback that records its argument, none a callback without arguments. The
    // returned lambdas copy the name pointer, which stays valid because it points to a string
    // literal.
    auto one = [this](const char* name) {
      return [this, name](const QString& value) {
        calls << QStringLiteral("%1(%2)").arg(QLatin1String(name), value);
      };
    };
    auto none = [this](const char* name) { return [this, name] { calls << QString::fromLatin1(name); }; };
    a.onOpenLink = one("open");
    a.onOpenInNewTab = one("newTab");
    a.onOpenInBackgroundTab = one("background");
    a.onOpenInPrivateTab = one("private");
    a.onDownload = [this](const QString& url, const std::optional<QString>& name) {
      // An absent name or subject is written as "-", which keeps it apart from an empty one.
      calls << QStringLiteral("download(%1,%2)").arg(url, name.value_or(QStringLiteral("-")));
    };
    a.onShare = [this](const QString& text, const std::optional<QString>& subject) {
      calls << QStringLiteral("share(%1,%2)").arg(text, subject.value_or(QStringLiteral("-")));
    };
    a.onSearchWeb = one("search");
    a.onAskAssistant = one("ask");
    a.onCopyImage = one("copyImage");
    a.onReload = none("reload");
    a.onBack = none("back");
    a.onForward = none("forward");
    a.onBookmark = none("bookmark");
    a.onPageInfo = none("info");
    return a;
  }
};

QStringList labels(const QList<ContextMenuItem>& items) {
  QStringList out;
  for (const ContextMenuItem& item : items) out << item.label;
  return out;
}

// Lets a table say with nullptr that a field is absent, which is not the same as an empty string.
std::optional<QString> text(const char* value) {
  return value ? std::optional(QString::fromUtf8(value)) : std::nullopt;
}

// One target with the labels expected for it, in menu order. An empty list means that the target
// gets no items at all.
struct SheetCase {
  ContextMenuType type;
  const char* url;
  const char* imageUrl;
  const char* selectedText;
  QStringList labels;
};

class ContextMenuItemsTest : public ::testing::TestWithParam<SheetCase> {};

TEST_P(ContextMenuItemsTest, OffersTheTypesCommandsInOrder) {
  const SheetCase& c = GetParam();
  Recorder recorder;
  // All callbacks are given here, so a label can be missing only because of the target. The title
  // is the same for each row.
  ContextMenuTarget target{c.type, QStringLiteral("Title"), text(c.url), text(c.imageUrl),
                           text(c.selectedText)};
  EXPECT_EQ(labels(ContextMenuItems::build(target, recorder.actions())), c.labels);
}

// The rows show what each type depends on. A link without its url gets nothing, even when an image
// address is there, and a selection of three spaces gets nothing either. The image and video rows
// have their address in imageUrl alone. A page always has commands, but without a url it loses the
// two that need an address, "Share page link" and "Copy page address".
INSTANTIATE_TEST_SUITE_P(
    Table, ContextMenuItemsTest,
    ::testing::Values(SheetCase{ContextMenuType::link,
                                "https://a.test/x",
                                nullptr,
                                nullptr,
                                {"Open link", "Open in new tab", "Open in background tab",
                                 "Open in new private tab", "Copy link", "Download link", "Share link"}},
                      SheetCase{ContextMenuType::link, nullptr, "https://a.test/i.png", nullptr, {}},
                      SheetCase{ContextMenuType::image,
                                nullptr,
                                "https://a.test/i.png",
                                nullptr,
                                {"Open image in new tab", "Download image", "Copy image",
                                 "Copy image address", "Share image"}},
                      SheetCase{ContextMenuType::image, nullptr, nullptr, nullptr, {}},
                      SheetCase{ContextMenuType::text,
                                nullptr,
                                nullptr,
                                " hi ",
                                {"Copy", "Search the web for this", "Ask Olvek", "Share"}},
                      SheetCase{ContextMenuType::text, nullptr, nullptr, "   ", {}},
                      SheetCase{
                          ContextMenuType::video,
                          nullptr,
                          "https://a.test/poster.png",
                          nullptr,
                          {"Open video in new tab", "Download video", "Copy video address", "Share video"}},
                      SheetCase{ContextMenuType::page,
                                "https://a.test/",
                                nullptr,
                                nullptr,
                                {"Reload", "Back", "Forward", "Bookmark this page", "Share page link",
                                 "Copy page address", "Page info"}},
                      SheetCase{ContextMenuType::page,
                                nullptr,
                                nullptr,
                                nullptr,
                                {"Reload", "Back", "Forward", "Bookmark this page", "Page info"}}));

TEST(ContextMenuItemsTest, WithoutCallbacksOnlyCopiesRemain) {
  ContextMenuTarget link{ContextMenuType::link, std::nullopt, QStringLiteral("https://a.test/"), std::nullopt,
                         std::nullopt};
  // Copying needs no callback, so "Copy link" stays. The page below has no address to copy, so
  // nothing is left of its menu.
  EXPECT_EQ(labels(ContextMenuItems::build(link, {})), QStringList{"Copy link"});
  ContextMenuTarget page{ContextMenuType::page, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_TRUE(ContextMenuItems::build(page, {}).isEmpty());
}

TEST(ContextMenuItemsTest, ActionsCarryTheTargetAndUntrimmedText) {
  Recorder recorder;
  const ContextMenuActions actions = recorder.actions();
  // The image has no imageUrl, so its url is used instead. The name offered for the download is
  // "page", the last segment of that address, and not the title T.
  ContextMenuTarget image{ContextMenuType::image, QStringLiteral("T"), QStringLiteral("https://a.test/page"),
                          std::nullopt, std::nullopt};
  for (const ContextMenuItem& item : ContextMenuItems::build(image, actions)) {
    // Items that only copy text may have no action, and calling an empty std::function would
    // throw. The five image commands leave four calls, as "Copy image address" makes none.
    if (item.action) item.action();
  }
  EXPECT_EQ(recorder.calls, (QStringList{"newTab(https://a.test/page)", "download(https://a.test/page,page)",
                                         "copyImage(https://a.test/page)", "share(https://a.test/page,-)"}));

  // The recorder and its actions are used again, so the calls of the image must go first.
  recorder.calls.clear();
  ContextMenuTarget selection{ContextMenuType::text, std::nullopt, QStringLiteral("https://a.test/"),
                              std::nullopt, QStringLiteral(" two words ")};
  // Blank text is refused, but text that is offered keeps its outer spaces: " two words " is
  // copied, searched for, asked about and shared just as it was selected. The url of the target
  // plays no part in these calls.
  const QList<ContextMenuItem> items = ContextMenuItems::build(selection, actions);
  EXPECT_EQ(items.first().copyText, QStringLiteral(" two words "));
  EXPECT_EQ(items.first().copiedMessage, QStringLiteral("Copied to clipboard"));
  for (const ContextMenuItem& item : items) {
    if (item.action) item.action();
  }
  EXPECT_EQ(recorder.calls, (QStringList{"search( two words )", "ask( two words )", "share( two words ,-)"}));
}

struct NameCase {
  const char* url;
  const char* name;  // nullptr: none
};

class NameFromUrlTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameFromUrlTest, TakesTheLastNonBlankDecodedSegment) {
  EXPECT_EQ(ContextMenuItems::nameFromUrl(QString::fromUtf8(GetParam().url)), text(GetParam().name))
      << GetParam().url;
}

// Segments are tried from the end. In /dir/file.zip/ the empty one after the last slash is
// skipped, which gives file.zip; in /a/%20%20/ the last decodes to two spaces and is skipped too,
// which gives a. A segment that is not blank keeps its spaces, as " b " does. The query and the
// fragment are not part of the name, and the address with the unclosed bracket cannot be parsed
// and gives none.
INSTANTIATE_TEST_SUITE_P(
    Table, NameFromUrlTest,
    ::testing::Values(NameCase{"https://a.test/docs/report%20final.pdf", "report final.pdf"},
                      NameCase{"https://a.test/", nullptr}, NameCase{"https://a.test", nullptr},
                      NameCase{"https://a.test/dir/file.zip/", "file.zip"},
                      NameCase{"https://a.test/a/%20%20/", "a"}, NameCase{"https://a.test/a/%20b%20", " b "},
                      NameCase{"https://a.test/x.png?size=2#top", "x.png"},
                      NameCase{"http://[::1", nullptr}));

}  // namespace
}  // namespace varnel::browser
