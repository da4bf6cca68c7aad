/*
 * Checks the value types and plain functions behind the devtools panels, with no widget and no
 * page: results are fed in as JSON, strings or message objects, and the derived rows, texts and
 * sizes are compared. Malformed input is part of nearly every group, because page answers may have
 * the wrong shape, and a reader must drop the bad part or return nothing. The two DOM tests share
 * one JSON document. The console tests depend on the order of their calls, since what a log takes
 * in depends on what it has seen before.
 */
#include "foundation/json.h"
#include "varnel/devtools/ai_panel.h"
#include "varnel/devtools/console_log.h"
#include "varnel/devtools/devtools_geometry.h"
#include "varnel/devtools/dom_snapshot.h"
#include "varnel/devtools/element_details.h"
#include "varnel/devtools/navigation_timing.h"
#include "varnel/devtools/resource_names.h"
#include "varnel/devtools/storage_data.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using namespace varnel::devtools;

// Each row holds the input first, then the expected result. At the bottom 800 px gives 0.62 * 800
// = 496, with 800 - 64 = 736 as the maximum. At 300 px the maximum of 240 lies below the usual
// minimum of 260, so minimum, size and maximum all meet at 240.
TEST(DevToolsGeometryTest, SizesFollowTheSpaceAndTheChosenPosition) {
  const struct {
    double width, height;
    DevToolsPosition chosen;
    std::optional<double> dragged;
    DevToolsPosition position;
    bool canChange;
    double size, minimum, maximum;
  } cases[] = {
      // Nothing dragged: 62 % of the height; the page keeps 64 px.
      {1280, 800, DevToolsPosition::bottom, std::nullopt, DevToolsPosition::bottom, true, 496, 260, 736},
      // A fifth of 300 is less than 64: the page keeps 60, and the dock is 240 whatever was dragged.
      {900, 300, DevToolsPosition::bottom, 500, DevToolsPosition::bottom, false, 240, 240, 240},
      {900, 300, DevToolsPosition::bottom, 100, DevToolsPosition::bottom, false, 240, 240, 240},
      // From exactly 1000 px a side dock is allowed.
      {1000, 700, DevToolsPosition::right, std::nullopt, DevToolsPosition::right, true, 480, 380, 600},
      {1000, 700, DevToolsPosition::left, 900, DevToolsPosition::left, true, 600, 380, 600},
      // Narrower, the dock goes to the bottom without forgetting the side chosen.
      {999, 700, DevToolsPosition::left, std::nullopt, DevToolsPosition::bottom, false, 434, 260, 636},
      // No space at all.
      {500, 0, DevToolsPosition::bottom, std::nullopt, DevToolsPosition::bottom, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // compute takes the dragged bottom size and the dragged side size as separate arguments. The
    // value goes into the slot of the position expected in the end, and the other slot stays
    // empty.
    const bool atBottom = c.position == DevToolsPosition::bottom;
    const DevToolsGeometry g =
        DevToolsGeometry::compute(c.width, c.height, c.chosen, atBottom ? c.dragged : std::nullopt,
                                  atBottom ? std::nullopt : c.dragged);
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.width).arg(c.height).toStdString());
    EXPECT_EQ(g.position, c.position);
    EXPECT_EQ(g.canChangePosition, c.canChange);
    EXPECT_DOUBLE_EQ(g.size, c.size);
    EXPECT_DOUBLE_EQ(g.minimum, c.minimum);
    EXPECT_DOUBLE_EQ(g.maximum, c.maximum);
  }
  // resized takes a change, not a new size: 496 + 100 = 596. Large changes stop at the limits 736
  // and 260.
  const DevToolsGeometry bottom =
      DevToolsGeometry::compute(1280, 800, DevToolsPosition::bottom, std::nullopt, std::nullopt);
  EXPECT_DOUBLE_EQ(bottom.resized(100), 596);
  EXPECT_DOUBLE_EQ(bottom.resized(10000), 736);
  EXPECT_DOUBLE_EQ(bottom.resized(-10000), 260);
  EXPECT_EQ(positionText(DevToolsPosition::left), "DevToolsPosition.left");
}

// An id spells the path of child indexes from the root, so 0.1.0 is the first child of the root's
// second child. The chain html, body, main, section, button is deep enough to leave something
// collapsed at first. The string and the number among main's children must be dropped.
Json snapshotJson() {
  return Json::parse(R"J({"root": {"id": "0", "tag": "html", "selector": "html:nth-of-type(1)",
    "attributes": {"lang": "en"}, "text": "", "children": [
      {"id": "0.0", "tag": "head", "selector": "html:nth-of-type(1) > head:nth-of-type(1)", "attributes": {},
       "text": "", "children": []},
      {"id": "0.1", "tag": "body", "selector": "html:nth-of-type(1) > body:nth-of-type(1)", "attributes": {},
       "text": "", "children": [
        {"id": "0.1.0", "tag": "main", "selector": "#main", "attributes": {"id": "main"}, "text": "", "children": [
          {"id": "0.1.0.0", "tag": "section", "selector": "#main > x", "attributes": {}, "text": "Intro",
           "children": [
            {"id": "0.1.0.0.0", "tag": "button", "selector": "b", "attributes": {"class": "btn", "type": "button"},
             "text": "Go", "children": []}]},
          "not a node", 7]}]}]},
    "doctype": "<!DOCTYPE html>", "truncated": true
})J");
}

// Writes each row as id@depth, so that one list comparison checks which rows are shown, their
// order and their indentation.
QStringList ids(const QList<DomRow>& rows) {
  QStringList shown;
  for (const DomRow& row : rows) shown.append(row.node->id + u'@' + QString::number(row.depth));
  return shown;
}

TEST(DomSnapshotTest, RowsFollowExpansionAndTheSearchShowsEveryPathToAMatch) {
  const std::optional<DomSnapshot> snapshot = DomSnapshot::fromResult(snapshotJson());
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->doctype, "<!DOCTYPE html>");
  EXPECT_TRUE(snapshot->truncated);
  EXPECT_EQ(snapshot->root.children[1].children[0].children.size(), 1u)
      << "children that are no maps are left out";
  // Expansion at the start goes by depth, not by having children: the childless head is in the
  // set, while the section at depth 3 is not, although it holds the button.
  const QSet<QString> expanded = snapshot->initiallyExpanded();
  EXPECT_EQ(expanded, (QSet<QString>{"0", "0.0", "0.1", "0.1.0"}));

  // The section is listed because its parent main is expanded. The button below it is not, because
  // the section itself is collapsed.
  EXPECT_EQ(ids(visibleDomRows(snapshot->root, expanded, {})),
            (QStringList{"0@0", "0.0@1", "0.1@1", "0.1.0@2", "0.1.0.0@3"}));
  // Attributes are searched in the form "name: value". The match lies inside the collapsed
  // section, so its ancestors are opened for the search, and head disappears because it leads to
  // no match.
  EXPECT_EQ(ids(visibleDomRows(snapshot->root, expanded, QStringLiteral("class: btn"))),
            (QStringList{"0@0", "0.1@1", "0.1.0@2", "0.1.0.0@3", "0.1.0.0.0@4"}));
  // Works with nothing expanded and ignores case: "intro" finds the text "Intro". The button below
  // the match stays hidden, as a match does not bring its children along.
  EXPECT_EQ(ids(visibleDomRows(snapshot->root, {}, QStringLiteral("intro"))),
            (QStringList{"0@0", "0.1@1", "0.1.0@2", "0.1.0.0@3"}));
  EXPECT_EQ(ids(visibleDomRows(snapshot->root, {}, QStringLiteral("lang: en"))), (QStringList{"0@0"}));
  EXPECT_TRUE(visibleDomRows(snapshot->root, expanded, QStringLiteral("nowhere")).isEmpty());
  EXPECT_EQ(ids(visibleDomRows(snapshot->root, {}, {})), (QStringList{"0@0"}));

  // A tag that does not occur gives a null pointer, so callers must check before using the node.
  const DomNode* body = snapshot->findTag(QStringLiteral("body"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->id, "0.1");
  EXPECT_EQ(snapshot->findTag(QStringLiteral("video")), nullptr);
  // An object without a root and a bare string both give an empty optional. The error sentence is
  // not carried by the snapshot, so whoever shows it must read it from the answer.
  EXPECT_FALSE(DomSnapshot::fromResult(Json::parse(R"J({"error": "No document is available."})J")));
  EXPECT_FALSE(DomSnapshot::fromResult("text"));
}

TEST(DomSnapshotTest, RowLinesCloseOnlyLeavesAndKeepPageTextAsText) {
  const std::optional<DomSnapshot> snapshot = DomSnapshot::fromResult(snapshotJson());
  // Follows html, body, main, section, button. The spans joined together must give the whole line:
  // the leaf gets its text and closing tag, while html, which has children, ends after its opening
  // tag.
  const DomNode& button = snapshot->root.children[1].children[0].children[0].children[0];
  QString line;
  for (const DomSpan& span : domRowSpans(button)) line += span.text;
  EXPECT_EQ(line, R"J(<button class="btn" type="button">Go</button>)J");
  line.clear();
  for (const DomSpan& span : domRowSpans(snapshot->root)) line += span.text;
  EXPECT_EQ(line, R"J(<html lang="en">)J");
}

TEST(ConsoleLogTest, TakesOverBrowserMessagesByIdentityOldestFirst) {
  // Two objects with equal level and text. Comparing by content would merge them into one line,
  // although the page logged the message twice.
  const auto first = std::make_shared<const ConsoleMessage>(ConsoleMessage{"info", "same"});
  const auto second = std::make_shared<const ConsoleMessage>(ConsoleMessage{"info", "same"});
  ConsoleLog log;
  // The browser lists newest first; one object listed twice is one line.
  log.sync({second, first, first});
  ASSERT_EQ(log.entries().size(), 2);
  EXPECT_EQ(log.entries()[0], first);
  EXPECT_EQ(log.entries()[1], second);
  // An appended line is not in the browser's list, and the next sync must neither remove it nor
  // take the two known messages again: 2 + 1 = 3.
  log.append(QStringLiteral("input"), QStringLiteral("> 1"));
  log.sync({second, first});
  EXPECT_EQ(log.entries().size(), 3) << "nothing is taken over twice";
}

TEST(ConsoleLogTest, KeepsTheLastThousandAndNeverBringsBackWhatWasClearedOrDropped) {
  ConsoleMessages browser;
  // Prepending keeps the list newest first, as sync expects it: after the loop it runs from 999
  // down to 0.
  for (int i = 0; i < 1000; ++i) {
    browser.prepend(std::make_shared<const ConsoleMessage>(ConsoleMessage{"log", QString::number(i)}));
  }
  ConsoleLog log;
  log.sync(browser);
  ASSERT_EQ(log.entries().size(), 1000);
  // The 1001st message pushes out the oldest, "0", so the log now runs from "1" to "1000".
  browser.prepend(std::make_shared<const ConsoleMessage>(ConsoleMessage{"log", "1000"}));
  log.sync(browser);
  ASSERT_EQ(log.entries().size(), 1000);
  EXPECT_EQ(log.entries().front()->text, "1");
  EXPECT_EQ(log.entries().back()->text, "1000");
  // The browser still lists "0". A log that compared only with its present lines would take it for
  // new and push out "1".
  log.sync(browser);
  EXPECT_EQ(log.entries().front()->text, "1") << "the dropped message stays seen while the browser lists it";

  // clear empties the lines but keeps the memory of what was seen. Without that, the next sync
  // would bring back the 1001 messages the browser still lists.
  log.clear();
  log.sync(browser);
  EXPECT_TRUE(log.entries().isEmpty()) << "cleared messages do not return";
  const auto fresh = std::make_shared<const ConsoleMessage>(ConsoleMessage{"error", "new"});
  browser.prepend(fresh);
  log.sync(browser);
  ASSERT_EQ(log.entries().size(), 1);
  EXPECT_EQ(log.entries().front(), fresh);
}

TEST(ConsoleLogTest, LevelFilterAndQueryChooseTheVisibleLines) {
  ConsoleLog log;
  // The levels "input" and "result" have no filter of their own, so those two lines appear under
  // "all" alone.
  log.append("error", "TypeError: Boom");
  log.append("warn", "Deprecated");
  log.append("info", "Loaded");
  log.append("input", "> boom");
  log.append("result", "Error: boom");
  auto texts = [&](ConsoleLog::LevelFilter level, const QString& query) {
    QStringList shown;
    for (const auto& line : log.visible(level, query)) shown.append(line->text);
    return shown;
  };
  EXPECT_EQ(texts(ConsoleLog::LevelFilter::all, {}).size(), 5);
  EXPECT_EQ(texts(ConsoleLog::LevelFilter::errors, {}), (QStringList{"TypeError: Boom"}))
      << "a failure the page reported is a result line, not an error";
  EXPECT_EQ(texts(ConsoleLog::LevelFilter::warnings, {}), (QStringList{"Deprecated"}));
  EXPECT_EQ(texts(ConsoleLog::LevelFilter::info, {}), (QStringList{"Loaded"}));
  // The query ignores case in both directions, and the lines keep the order in which they were
  // appended.
  EXPECT_EQ(texts(ConsoleLog::LevelFilter::all, QStringLiteral("BOOM")),
            (QStringList{"TypeError: Boom", "> boom", "Error: boom"}));
}

TEST(ResourceNamesTest, SourceRowsAreLabelledAndMarkedByTheirAddress) {
  const struct {
    const char* url;
    const char* name;
    ResourceKind kind;
  } cases[] = {
      {"https://cdn.example/js/app.js?v=2", "app.js", ResourceKind::script},
      {"HTTPS://CDN.EXAMPLE/JS/APP.JS?V=2", "APP.JS", ResourceKind::script},
      {"https://cdn.example/site.css", "site.css", ResourceKind::styleSheet},
      {"https://cdn.example/theme.CSS?x", "theme.CSS", ResourceKind::styleSheet},
      {"https://cdn.example/a%20b.png", "a b.png", ResourceKind::image},
      {"https://cdn.example/logo.svg", "logo.svg", ResourceKind::image},
      // The image tests look at the end only.
      {"https://cdn.example/pic.jpg?w=10", "pic.jpg", ResourceKind::document},
      {"https://example.com/docs/", "example.com", ResourceKind::document},
      {"https://example.com", "example.com", ResourceKind::document},
      {"not an address at all", "not an address at all", ResourceKind::document},
  };
  // The name loses the query and has its percent escapes decoded, but keeps its case. An address
  // that ends in a slash or has no path falls back to the host, and text that is no address comes
  // back whole.
  for (const auto& c : cases) {
    EXPECT_EQ(sourceShortName(QString::fromUtf8(c.url)), QString::fromUtf8(c.name)) << c.url;
    EXPECT_EQ(sourceKindFor(QString::fromUtf8(c.url)), c.kind) << c.url;
  }
  // Empty strings and null are left out, while the number 5 is kept as the text "5". An object is
  // not read as a list, even with a key like "0".
  EXPECT_EQ(resourceListFrom(Json::parse(R"J(["https://a.example/", "", 5, null, "x"])J")),
            (QStringList{"https://a.example/", "5", "x"}));
  EXPECT_TRUE(resourceListFrom(Json::parse(R"J({"0": "x"})J")).isEmpty());
  EXPECT_EQ(unreadableSourceText(Json::parse(R"J({"ok": false, "error": "Failed to fetch"})J")),
            "This source could not be read from the page.\nFailed to fetch\n\nThis is usually the "
            "same-origin policy "
            "blocking a cross-origin fetch. The browser engine refuses to hand the bytes to page script.");
}

TEST(ResourceNamesTest, NetworkRowsShowTheLastSegmentOrTheWholeAddressAndFilterCaseBlind) {
  const struct {
    const char* url;
    const char* name;
    const char* host;
  } cases[] = {
      {"https://news.example/world/story.html", "story.html", "news.example"},
      {"https://news.example/world/", "https://news.example/world/", "news.example"},
      {"https://news.example", "https://news.example", "news.example"},
      {"about:blank", "blank", ""},
  };
  // Unlike sourceShortName, an address ending in a slash keeps its whole text here instead of the
  // host. The "(none)" fallback tells a missing host from an empty one: about:blank must give the
  // empty string.
  for (const auto& c : cases) {
    EXPECT_EQ(networkDisplayName(QString::fromUtf8(c.url)), QString::fromUtf8(c.name)) << c.url;
    EXPECT_EQ(urlHostOf(QString::fromUtf8(c.url)).value_or("(none)"), QString::fromUtf8(c.host)) << c.url;
  }
  EXPECT_TRUE(networkUrlMatches("https://news.example/a", "NEWS"));
  EXPECT_TRUE(networkUrlMatches("https://news.example/a", ""));
  EXPECT_FALSE(networkUrlMatches("https://news.example/a", "shop"));
}

TEST(StorageDataTest, RowsSizesAndTheEstimate) {
  // "skip" is no array and is dropped, ["only"] stays a row of one, and null becomes an empty key.
  // A session that is no list reads as empty without spoiling the other two.
  const std::optional<StorageData> data = StorageData::fromResult(Json::parse(
      R"J({"local": [["k", "v"], "skip", ["only"], [null, 5]], "session": "x", "cookies": [["a", "1"], ["b", ""]]})J"));
  ASSERT_TRUE(data);
  EXPECT_EQ(data->local, (QList<QStringList>{{"k", "v"}, {"only"}, {"", "5"}}));
  EXPECT_TRUE(data->session.isEmpty());
  EXPECT_EQ(data->cookies.size(), 2);
  // Rows may be shorter than two, so the key and value readers give an empty string instead of
  // reading past the end.
  EXPECT_EQ(storageValue({"only"}), "");
  EXPECT_EQ(storageKey({}), "");
  EXPECT_FALSE(StorageData::fromResult(Json::array()));

  // Units change at exact powers of 1024, before rounding: 1048575 bytes is one short of a
  // megabyte and shows as 1024.0 KB. Gigabytes get two decimals, the smaller units one.
  const struct {
    qint64 bytes;
    const char* text;
  } sizes[] = {{0, "0 B"},          {1023, "1023 B"},       {1024, "1.0 KB"}, {1048575, "1024.0 KB"},
               {1048576, "1.0 MB"}, {1073741824, "1.00 GB"}};
  for (const auto& s : sizes) EXPECT_EQ(formatStorageBytes(s.bytes), QString::fromUtf8(s.text)) << s.bytes;

  EXPECT_EQ(storageEstimateText(Json::parse(R"J({"usage": 2048, "quota": 1073741824})J")),
            "2.0 KB used of 1.00 GB available to this origin");
  // A fraction of a byte is cut, not rounded, and a quota that is no number drops the second half
  // of the sentence.
  EXPECT_EQ(storageEstimateText(Json::parse(R"J({"usage": 10.7, "quota": "lots"})J")), "10 B used");
  EXPECT_FALSE(storageEstimateText(Json::parse(R"J({"unsupported": true})J")));
  EXPECT_FALSE(storageEstimateText("Error: the page is gone"));
}

TEST(NavigationTimingTest, PhasesKeepOnlyNumbersFromZeroAndTheScaleIsAtLeastOneMillisecond) {
  // Zero is a real duration and stays, while -1 and "x" are left out, which leaves four of the six
  // phases. The load time is no phase and is read into its own field.
  const TimingRead read = TimingRead::fromResult(Json::parse(
      R"J({"supported": true, "timing": {"dns": 0, "tcp": 1.5, "tls": -1, "ttfb": "x", "download": 3, "dom": 4,
          "load": 120.4}, "memory": {"used": 2147483648, "total": "?"}})J"));
  EXPECT_FALSE(read.error);
  EXPECT_TRUE(read.replacesFigures);
  QStringList labels;
  for (const PhaseTiming& phase : read.phases) labels.append(phase.label);
  EXPECT_EQ(labels, (QStringList{"DNS lookup", "TCP connect", "Content download", "DOM processing"}));
  EXPECT_EQ(read.phases[2].color, QColor(0xFF06B6D4));
  EXPECT_EQ(read.loadMilliseconds, 120.4);
  EXPECT_TRUE(read.memoryAvailable);
  // Heap sizes stop at megabytes: 2147483648 / 1048576 = 2048.0 MB, where formatStorageBytes would
  // change to GB.
  EXPECT_EQ(formatHeapBytes(*read.usedHeap), "2048.0 MB");
  EXPECT_FALSE(read.totalHeap);

  const TimingRead loading =
      TimingRead::fromResult(Json::parse(R"J({"supported": true, "timing": {"dns": 1, "load": -1}})J"));
  EXPECT_FALSE(loading.loadMilliseconds) << "a load event not finished gives no total";

  // A page without timing is a valid answer, so it replaces the earlier figures even though it
  // carries an error sentence.
  const TimingRead none =
      TimingRead::fromResult(Json::parse(R"J({"supported": false, "memory": {"used": 5}})J"));
  EXPECT_EQ(none.error, "No navigation timing is available for the current page.");
  EXPECT_TRUE(none.replacesFigures);

  const TimingRead wrong = TimingRead::fromResult(nullptr);
  EXPECT_EQ(wrong.error, "The page did not return timing data.");
  EXPECT_FALSE(wrong.replacesFigures) << "an unusable answer keeps the earlier figures";
  EXPECT_EQ(TimingRead::fromResult(Json::parse(R"J({"error": "boom"})J")).error, "boom");

  auto phases = [](std::initializer_list<double> durations) {
    QList<PhaseTiming> list;
    for (double d : durations) list.append({QStringLiteral("p"), d, Qt::red});
    return list;
  };
  // Shares are fractions of the longest phase, but of at least 1 ms. So 5 of 10 gives 0.5, 0.5 ms
  // stays 0.5 instead of filling the bar, and zeros do not lead to 0 / 0.
  EXPECT_EQ(phaseShares(phases({0, 0, 0})), (QList<double>{0, 0, 0}));
  EXPECT_EQ(phaseShares(phases({10, 5})), (QList<double>{1, 0.5}));
  EXPECT_EQ(phaseShares(phases({0.5, 0.25})), (QList<double>{0.5, 0.25}));
  EXPECT_EQ(formatHeapBytes(512), "512 B");
  EXPECT_EQ(formatHeapBytes(1536), "1.5 KB");
}

TEST(ElementDetailsTest, FiguresFilterAndPrompts) {
  // Figures show at most one decimal, and a whole number shows none. -0.04 rounds to zero and must
  // not appear as "-0". Strings pass unchanged, and null becomes a dash.
  const struct {
    Json value;
    const char* text;
  } figures[] = {{120, "120"}, {40.5, "40.5"}, {99.0, "99"}, {-0.04, "0"}, {"8px", "8px"}, {nullptr, "—"}};
  for (const auto& f : figures) EXPECT_EQ(boxValueText(f.value), QString::fromUtf8(f.text)) << f.value.dump();

  EXPECT_TRUE(propertyMatches("background-color", "red", "color"));
  // Neither the name nor the value contains "display block" alone: the query is matched against
  // the two joined.
  EXPECT_TRUE(propertyMatches("display", "block", "display block"));
  EXPECT_FALSE(propertyMatches("display", "block", "color"));
  EXPECT_TRUE(propertyMatches("display", "block", ""));
  // The rows keep the order of the answer, b before a, rather than being sorted by name.
  EXPECT_EQ(propertyRows(Json::parse(R"J({"b": "1", "a": "2 !important"})J")),
            (PropertyRows{{"b", "1"}, {"a", "2 !important"}}));
  EXPECT_EQ(propertyCopyText("color", "red"), "color: red;");

  EXPECT_EQ(inspectorPrompt("#main"),
            "Explain the element matching \"#main\" on the current page and suggest improvements. Use only "
            "the page "
            "context I have allowed.");
  // The selector is quoted as a JSON string, so quotes inside it are escaped and cannot end the
  // quoted part early.
  EXPECT_EQ(
      inspectorPrompt(R"J(a[title="x"])J"),
      R"J(Explain the element matching "a[title=\"x\"]" on the current page and suggest improvements. Use only the page context I have allowed.)J");
  EXPECT_EQ(noElementMessage(".none"), "No element matches \".none\" on this page.");
  EXPECT_EQ(countText(0, "console error"), "0 console errors");
  EXPECT_EQ(countText(1, "console error"), "1 console error");
  EXPECT_EQ(countText(2, "page load"), "2 page loads");
}

}  // namespace
