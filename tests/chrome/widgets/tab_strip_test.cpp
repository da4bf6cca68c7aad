#include "varnel/browser/widgets/tab_strip.h"
#include "event_wait.h"
#include "foundation/preferences/memory_preference_store.h"
#include "run_task.h"
#include "shown_text.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/storage/local_store.h"

#include <QApplication>
#include <QHash>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using varnel::browser::NewTab;
using varnel::browser::TabItem;
using varnel::browser::TabManager;
using varnel::browser::TabTile;
using varnel::browser::VarnelTabBar;

// The strip wired to a real tab manager the way the browser page wires it.
class TabStripTest : public ::testing::Test {
 protected:
  TabStripTest()
      : store_(std::make_shared<varnel::storage::LocalStore>(
            [this]() -> QCoro::Task<foundation::PreferenceStore*> { co_return &prefs_; })),
        tabs_(store_, [this] { return QStringLiteral("t%1").arg(++nextId_); }) {
    varnel::browser::TabStripCallbacks callbacks;
    callbacks.select = [this](qsizetype i) {
      const auto& list = tabs_.state().tabs;
      if (i >= 0 && i < list.size()) tabs_.switchTab(list[i].tabId);
      rebuild();
    };
    callbacks.close = [this](qsizetype i) {
      const auto list = tabs_.state().tabs;
      if (i >= 0 && i < list.size()) test::runTask(tabs_.closeTab(list[i].tabId));
      rebuild();
    };
    callbacks.reorder = [this](qsizetype from, qsizetype to) {
      tabs_.reorder(from, to);
      rebuild();
    };
    strip_ = new VarnelTabBar(callbacks);
    strip_->resize(1000, 36);
    strip_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(strip_, test::kEventWaitMs));
  }
  ~TabStripTest() override { delete strip_; }

  void create(int count) {
    for (int i = 0; i < count; ++i) {
      NewTab tab;
      tab.url = QStringLiteral("https://site%1.example/").arg(nextId_ + 1);
      tab.title = QStringLiteral("Site %1").arg(nextId_ + 1);
      test::runTask(tabs_.createTab(tab));
    }
    rebuild();
  }

  void rebuild() {
    QList<TabItem> items;
    const auto& state = tabs_.state();
    qsizetype active = -1;
    for (const auto& tab : state.tabs) {
      if (state.activeTabId && tab.tabId == *state.activeTabId) active = items.size();
      items.append({tab.tabId, tab.title, tab.url, tab.isLoading, tab.isPrivate});
    }
    strip_->setItems(items, active);
    QApplication::processEvents();
  }

  QStringList ids() const {
    QStringList out;
    for (const auto& tab : tabs_.state().tabs) out.append(tab.tabId);
    return out;
  }

  // Press, move and release at fixed screen points: the tile follows the pointer, so points taken
  // from its moving position would drift.
  static void send(TabTile* tile, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                   Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(tile->mapFromGlobal(global)), QPointF(global), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(tile, &event);
  }
  void drag(TabTile* tile, int dx) {
    const QPoint start = tile->mapToGlobal(QPoint(tile->width() / 2, tile->height() / 2));
    send(tile, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
      send(tile, QEvent::MouseMove, start + QPoint(dx * step / 4, 0), Qt::NoButton, Qt::LeftButton);
    send(tile, QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
  }

  foundation::MemoryPreferenceStore prefs_;
  std::shared_ptr<varnel::storage::LocalStore> store_;
  int nextId_ = 0;
  TabManager tabs_;
  VarnelTabBar* strip_ = nullptr;
};

TEST_F(TabStripTest, MiddlePressClosesWithoutSelecting) {
  create(3);
  const QString active = *tabs_.state().activeTabId;
  QTest::mousePress(strip_->tile(0), Qt::MiddleButton);
  QApplication::processEvents();
  EXPECT_EQ(ids(), (QStringList{"t2", "t3"}));
  EXPECT_EQ(*tabs_.state().activeTabId, active);
}

TEST_F(TabStripTest, AClickSelects) {
  create(3);
  QTest::mouseClick(strip_->tile(0), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(*tabs_.state().activeTabId, "t1");
  EXPECT_TRUE(strip_->tile(0)->active());
}

TEST_F(TabStripTest, DraggingReordersTheTabManager) {
  create(4);
  const int width = static_cast<int>(strip_->tabWidth());
  drag(strip_->tile(0), 2 * width);
  EXPECT_EQ(ids(), (QStringList{"t2", "t3", "t1", "t4"}));
  drag(strip_->tile(3), -3 * width);
  EXPECT_EQ(ids(), (QStringList{"t4", "t2", "t3", "t1"}));
  drag(strip_->tile(1), 5);  // a small move that stays on its own place changes nothing
  EXPECT_EQ(ids(), (QStringList{"t4", "t2", "t3", "t1"}));
}

TEST_F(TabStripTest, ManyTabsScrollAndTheActiveOneIsRevealed) {
  create(20);
  // Six whole tiles fill the 892 px the strip leaves its list.
  EXPECT_DOUBLE_EQ(strip_->tabWidth(), 148);
  QScrollBar* bar = strip_->list()->horizontalScrollBar();
  tabs_.switchTab("t1");
  rebuild();
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->value() == 0; }, test::kEventWaitMs));
  tabs_.switchTab("t20");
  rebuild();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return bar->value() == bar->maximum() && bar->value() > 0; }, test::kEventWaitMs))
      << bar->value() << " of " << bar->maximum();
}

TEST_F(TabStripTest, ANarrowerWindowKeepsTheActiveTabInViewAndTheWheelScrolls) {
  create(5);  // the last one is active and fits while the strip is wide
  QTest::qWait(300);
  ASSERT_EQ(strip_->scrollOffset(), 0);
  strip_->resize(700, 36);
  const TabTile* last = strip_->tile(4);
  const QWidget* viewport = strip_->list()->viewport();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return viewport->rect().contains(QRect(last->mapTo(viewport, QPoint()), last->size())); },
      test::kEventWaitMs))
      << "scrolled to " << strip_->scrollOffset();

  const auto wheel = [this](int dy) {
    QWidget* viewport = strip_->list()->viewport();
    const QPointF at(10, 10);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  };
  const int before = strip_->scrollOffset();
  wheel(120);
  EXPECT_LT(strip_->scrollOffset(), before) << "a wheel step away from the user goes left";
  wheel(-240);
  EXPECT_EQ(strip_->scrollOffset(), strip_->list()->horizontalScrollBar()->maximum());
}

TEST_F(TabStripTest, TheActiveTabIsOneShapeInTheToolbarsColourDownToTheStripsEdge) {
  for (const QColor window : {QColor(0xFAF9F6), QColor(0x0F0F10)}) {
    QPalette palette = strip_->palette();
    palette.setColor(QPalette::Window, window);
    strip_->setPalette(palette);
    create(2);
    const QImage shown = strip_->grab().toImage();
    const auto at = [&](const TabTile* tile, double fy) {
      const QPoint point =
          tile->mapTo(strip_, QPoint(tile->width() - 40, static_cast<int>(tile->height() * fy)));
      return shown.pixelColor(point);
    };
    const TabTile* active = strip_->tile(tabs_.state().tabs.size() - 1);
    ASSERT_TRUE(active->active());
    for (const double fy : {0.3, 0.6, 0.97})
      EXPECT_EQ(at(active, fy), window) << window.name().toStdString() << " at " << fy;
    EXPECT_NE(at(strip_->tile(0), 0.6), window) << "only the active tab";
  }
}

TEST_F(TabStripTest, PrivateTabsShowNoAddress) {
  NewTab secret;
  secret.url = "https://secret.example/";
  secret.title = "Secret";
  secret.isPrivate = true;
  test::runTask(tabs_.createTab(secret));
  rebuild();
  EXPECT_EQ(strip_->tile(0)->label(), "Private tab");
  EXPECT_EQ(test::shownToolTip(strip_->tile(0)->toolTip()), "Private tab");
}

TEST_F(TabStripTest, APageTitleThatLooksLikeMarkupShowsLiterallyInTheTooltips) {
  NewTab tab;
  tab.url = "https://a.example/x?a=1&b=<2>";
  tab.title = "<h1 style='font-size:90px'>Huge</h1> & <b>bold</b>";
  test::runTask(tabs_.createTab(tab));
  rebuild();
  EXPECT_EQ(test::shownToolTip(strip_->tile(0)->toolTip()),
            "<h1 style='font-size:90px'>Huge</h1> & <b>bold</b>\nhttps://a.example/x?a=1&b=<2>");
  auto* close = strip_->tile(0)->findChild<QWidget*>("tab-close");
  EXPECT_EQ(test::shownToolTip(close->toolTip()), "Close <h1 style='font-size:90px'>Huge</h1> & <b>bold</b>");
}

// The tooltip as it lays out in the tooltip's font: its paragraphs, each laid out on one line.
class ShownToolTip {
 public:
  explicit ShownToolTip(const QString& toolTip) {
    document_.setDefaultFont(QToolTip::font());
    document_.setHtml(toolTip);
    document_.setTextWidth(4000);
    document_.size();
  }
  QTextBlock blockHolding(const QString& text) const {
    for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
      if (block.text().contains(text)) return block;
    }
    return {};
  }

 private:
  QTextDocument document_;
};

// Where the caret stands before the character at `position` of a laid-out block.
qreal caretX(const QTextBlock& block, int position) {
  return block.layout()->lineForTextPosition(position).cursorToX(position);
}

// A page's title may hold a direction override or right-to-left text, and a page without one is labelled
// by its path, right-to-left letters and all: the address under it is a paragraph of its own, laid out from
// the left edge with its scheme and host first and its segments in order, and shows no character its font
// would draw as a box.
TEST_F(TabStripTest, TheTooltipLaysTheAddressOutFromTheLeftWhateverTheTitleHolds) {
  const struct {
    const char* title;
    const char* url;
  } rows[] = {
      {"Bank\u202E", "http://127.0.0.1:8861/login"},
      {"\u202Epay here", "http://127.0.0.1:8861/%D8%AD/www.bank.example/signin"},
      {"\u0628\u0646\u0643 \u0627\u0644\u0639\u0631\u0628", "http://127.0.0.1:8861/x/%D8%A7/1.2.3.4/login"},
      {"", "http://127.0.0.1:8861/%D8%AD%D8%B3%D8%A7%D8%A8"},
      {"Docs", "http://127.0.0.1:8861/%E0%A4%95%E0%A4%BF/caf%C3%A9/%E0%BD%80%E1%80%80%F0%9F%98%80"},
  };
  const QString scheme = QStringLiteral("http://127.0.0.1:8861");
  const QFontMetrics metrics(QToolTip::font());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    NewTab tab;
    tab.url = QString::fromUtf8(row.url);
    tab.title = QString::fromUtf8(row.title);
    test::runTask(tabs_.createTab(tab));
    rebuild();
    const ShownToolTip shown(strip_->tile(tabs_.state().tabs.size() - 1)->toolTip());
    const QTextBlock address = shown.blockHolding(scheme);
    ASSERT_TRUE(address.isValid());
    EXPECT_GT(address.blockNumber(), 0) << "a paragraph of its own, after the title's";
    const QString text = address.text();
    const auto from = static_cast<int>(text.indexOf(scheme));
    EXPECT_EQ(from, 0) << text.toStdString();
    EXPECT_LE(caretX(address, from), 2) << "at the left edge";
    const auto hostEnd = from + static_cast<int>(scheme.size());
    for (int at = from + 1; at <= hostEnd; ++at) {
      EXPECT_GT(caretX(address, at), caretX(address, at - 1)) << "read from the left, at " << at;
    }
    qreal lastSeparator = caretX(address, hostEnd) - 1;
    for (int at = hostEnd; at < text.size(); ++at) {
      if (text[at] != u'/') continue;
      EXPECT_GT(caretX(address, at), lastSeparator)
          << "segments in order, at " << at << " of " << text.toStdString();
      lastSeparator = caretX(address, at);
    }
    for (const char32_t character : text.mid(from).toUcs4()) {
      EXPECT_TRUE(character < 0x80 || character == 0x200E || metrics.inFontUcs4(character))
          << "drawn as a box: U+" << std::hex << static_cast<unsigned>(character);
    }
  }
}

// A tab whose page waits for an answer wears a mark in place of its site's, also while it loads, tells
// assistive tools and its tooltip so, and loses both once the question is gone; the tab in front is not
// moved by it.
TEST_F(TabStripTest, ATabWhosePageAsksIsMarkedForEyesAndAssistiveTools) {
  create(2);
  const auto markArea = [this] {
    return strip_->tile(0)->grab().toImage().copy(QRect(0, 0, 40, strip_->tile(0)->height()));
  };
  QList<TabItem> items;
  for (const auto& tab : tabs_.state().tabs) items.append({tab.tabId, tab.title, tab.url, false, false});
  strip_->setItems(items, 1);
  QApplication::processEvents();
  const QImage plain = markArea();
  for (const bool loading : {false, true}) {
    SCOPED_TRACE(loading ? "loading" : "loaded");
    items[0].loading = loading;
    items[0].asking = true;
    strip_->setItems(items, 1);
    QApplication::processEvents();
    EXPECT_EQ(strip_->tile(0)->accessibleName(), QStringLiteral("Site 1, asking a question"));
    EXPECT_EQ(test::shownToolTip(strip_->tile(0)->toolTip()),
              QStringLiteral("Site 1\nhttps://site1.example/\nAsking a question"));
    EXPECT_NE(markArea(), plain);
    EXPECT_TRUE(strip_->tile(1)->active());
  }
  items[0].loading = false;
  items[0].asking = false;
  strip_->setItems(items, 1);
  QApplication::processEvents();
  EXPECT_EQ(strip_->tile(0)->accessibleName(), QStringLiteral("Site 1"));
  EXPECT_EQ(markArea(), plain);
}

// Paints of the tiles watched.
struct TilePaints : QObject {
  QHash<QObject*, int> counts;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts[watched];
    return false;
  }
};

// A loading page updates its tab on every event; the tiles of the tabs that show the same are not drawn
// again, and the one that changed is.
TEST_F(TabStripTest, AnUpdateRedrawsOnlyTheTileWhoseTabChanged) {
  create(3);
  // Whatever was still to draw of the new strip is drawn first.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  TilePaints paints;
  for (qsizetype i = 0; i < 3; ++i) strip_->tile(i)->installEventFilter(&paints);

  for (int i = 0; i < 5; ++i) {
    tabs_.updateTab(QStringLiteral("t2"), {.canGoBack = true});
    rebuild();
  }
  EXPECT_EQ(paints.counts.value(strip_->tile(0)), 0);
  EXPECT_EQ(paints.counts.value(strip_->tile(1)), 0);
  EXPECT_EQ(paints.counts.value(strip_->tile(2)), 0);

  tabs_.updateTab(QStringLiteral("t2"), {.title = QStringLiteral("Renamed")});
  rebuild();
  EXPECT_EQ(paints.counts.value(strip_->tile(0)), 0);
  EXPECT_GT(paints.counts.value(strip_->tile(1)), 0);
  EXPECT_EQ(strip_->tile(1)->label(), QStringLiteral("Renamed"));
}

}  // namespace
