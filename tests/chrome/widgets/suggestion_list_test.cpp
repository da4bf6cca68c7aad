/*
 * Covers the rows under the address field and the search engine menu, without network or stored
 * settings. Favicons come from an in-memory source whose updated signal the tests emit by hand,
 * after changing what is stored, since the box looks again only when told. The engine menu reads
 * and writes its choice through callbacks, so a local string stands in for the setting.
 */
#include "varnel/browser/widgets/omnibox_suggestion_list.h"
#include "varnel/browser/widgets/search_engine_selector.h"
#include "varnel/services/favicon_source.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QAction>
#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::browser::OmniboxFaviconBox;
using varnel::browser::OmniboxSuggestion;
using varnel::browser::OmniboxSuggestionKind;
using varnel::browser::OmniboxSuggestionsOverlay;

class FakeIcons : public varnel::services::FaviconSource {
 public:
  QHash<QString, QByteArray> stored;
  // Looked up by the full page URL, while updated names only a host; a test has to keep the two in
  // step. A URL never stored gives nullopt, not empty bytes.
  std::optional<QByteArray> iconFor(const QString& url) override {
    const auto found = stored.constFind(url);
    return found == stored.cend() ? std::nullopt : std::optional<QByteArray>(*found);
  }
};

// Properly encoded bytes, as the box reports an image only for data it can decode.
QByteArray png() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

OmniboxSuggestion historyRow(const QString& url) {
  OmniboxSuggestion row;
  row.kind = OmniboxSuggestionKind::history;
  row.title = url;
  row.value = url;
  return row;
}

TEST(SuggestionListTest, AnIconThatArrivesReplacesTheLetterAndBadBytesKeepIt) {
  FakeIcons icons;
  OmniboxFaviconBox box("https://www.example.com/a", &icons);
  EXPECT_FALSE(box.hasImage());
  EXPECT_EQ(box.letter(), "E");
  icons.stored["https://www.example.com/a"] = "not an image";
  emit icons.updated("example.com");
  EXPECT_FALSE(box.hasImage());
  icons.stored["https://www.example.com/a"] = png();
  // A good icon is already stored by now, so a box that reloaded on another host's signal would
  // show it here and fail.
  emit icons.updated("other.example");
  EXPECT_FALSE(box.hasImage());
  emit icons.updated("example.com");
  EXPECT_TRUE(box.hasImage());
}

TEST(SuggestionListTest, AHostlessRowShowsADot) {
  OmniboxFaviconBox box("about:blank", nullptr);
  EXPECT_EQ(box.letter(), "·");
}

TEST(SuggestionListTest, HighlightTintsOnlyTheChosenRow) {
  OmniboxSuggestionsOverlay list([](const OmniboxSuggestion&) {}, [](const QString&) {});
  OmniboxSuggestion ask;
  ask.kind = OmniboxSuggestionKind::askVarnel;
  // The highlight index runs on past the history rows: they are 0 and 1, so 2 is the ask row. With
  // one history row below, the ask row is 1, and -1 highlights neither.
  list.setRows({historyRow("https://a.example/"), historyRow("https://b.example/")}, ask, 2);
  EXPECT_TRUE(list.hasDivider());
  EXPECT_FALSE(list.rowWidget(0)->property("highlighted").toBool());
  EXPECT_TRUE(list.rowWidget(2)->property("highlighted").toBool());
  list.setRows({historyRow("https://a.example/")}, ask, -1);
  EXPECT_FALSE(list.rowWidget(0)->property("highlighted").toBool());
  EXPECT_FALSE(list.rowWidget(1)->property("highlighted").toBool());
}

TEST(SearchEngineSelectorTest, MenuChecksTheStoredEngineAndStoresAChoice) {
  QString stored = "duckduckgo";
  varnel::browser::SearchEngineSelectorButton button(
      {}, [&] { return stored; }, [&](const QString& id) { stored = id; });
  EXPECT_TRUE(button.toolTip().startsWith("Search engine: "));
  QMenu* menu = button.buildMenu();
  QAction* checked = nullptr;
  QAction* other = nullptr;
  // Finds the checked entry and the first unchecked one. Triggering the checked one would leave
  // the stored id as it was and prove nothing.
  for (QAction* action : menu->actions()) {
    if (action->isChecked())
      checked = action;
    else if (!other)
      other = action;
  }
  ASSERT_NE(checked, nullptr);
  EXPECT_EQ(checked->data().toString(), "duckduckgo");
  ASSERT_NE(other, nullptr);
  other->trigger();
  EXPECT_EQ(stored, other->data().toString());
  // The caller owns the menu that buildMenu returns; it goes last because the actions read above
  // belong to it.
  delete menu;
}

TEST(SearchEngineSelectorTest, MenuSaysOlvekSearchNeedsACloudWhereTheBuildHasNone) {
  const auto olvekLabel = [] {
    varnel::browser::SearchEngineSelectorButton button(
        {}, [] { return QStringLiteral("olvek"); }, [](const QString&) {});
    std::unique_ptr<QMenu> menu(button.buildMenu());
    for (QAction* action : menu->actions()) {
      if (action->data().toString() == u"olvek") return action->text();
    }
    return QString();
  };
  EXPECT_EQ(olvekLabel(), QStringLiteral("Olvek Search (needs an Olvek cloud)"));
  // Each olvekLabel call builds a new button and menu, so the second call can pick up the origin
  // set here, which stays in scope until the test ends.
  const varnel::services::OlvekCloudOriginOverride origin(QUrl(QStringLiteral("https://api.cloud.example")));
  EXPECT_EQ(olvekLabel(), QStringLiteral("Olvek Search"));
}

}  // namespace
