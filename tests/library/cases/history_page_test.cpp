/*
 * Puts known visits into the history and compares the page's headings, rows, gestures, page info
 * and times with what is expected. A fake clock holds the time at noon UTC on 15 June 2026, so
 * headings such as Today do not depend on the day the tests run. visit() writes entries to the
 * store, open() then waits for the history notifier and pushes the page, and shown() turns the
 * page's lines into text. Where a deletion matters, stored() reads the store again to see that it
 * went further than the screen.
 */
#include "varnel/pages/history_page.h"
#include "event_wait.h"
#include "library_page_fixture.h"
#include "print_qstring.h"
#include "varnel/app/history_notifier.h"
#include "varnel/browser/widgets/page_kit/page_row.h"
#include "varnel/browser/widgets/page_kit/varnel_search_field.h"
#include "varnel/browser/widgets/page_kit/varnel_section_header.h"
#include "varnel/pages/scheduled_research_rules.h"
#include "varnel/pages/swipe_to_delete.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/text_scale.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

using varnel::HistoryEntry;
using varnel::pages::HistoryPage;

class HistoryPageTest : public test::LibraryPageTest {
 protected:
  HistoryPageTest() : clock_(at(15, 12), QTimeZone(QByteArrayLiteral("UTC"))), now_(clock_) {}

  static foundation::Time at(int day, int hour) {
    return foundation::Time::fromUtc({2026, 6, day, hour, 0, 0, 0});
  }

  // Goes to the store and not through the notifier, so call it before open().
  void visit(const char* id, const char* url, const char* title, foundation::Time when) {
    test::runTask(app_.store->addHistory(
        {QString::fromUtf8(id), QString::fromUtf8(url), QString::fromUtf8(title), when}));
  }
  QList<HistoryEntry> stored() { return test::runTask(app_.store->loadHistory()); }

  HistoryPage* open() {
    test::runTask(container_.read(varnel::app::historyProvider)->ready());
    return push(new HistoryPage(container_));
  }

  // Headings get a leading # so that they cannot be taken for titles. Each row sits inside a swipe
  // wrapper, which is opened to reach its title; the cast relies on that content being a PageRow.
  // Lines of other kinds are left out.
  static QStringList shown(HistoryPage* page) {
    QStringList lines;
    for (QWidget* line : page->lines()) {
      if (auto* header = qobject_cast<varnel::browser::VarnelSectionHeader*>(line)) {
        lines.append(QStringLiteral("# ") + header->text());
      } else if (auto* row = qobject_cast<varnel::pages::SwipeToDelete*>(line)) {
        lines.append(static_cast<varnel::browser::PageRow*>(row->content())->title());
      }
    }
    return lines;
  }

  // Declared before the override that takes it, since members are built in the order of their
  // declaration.
  foundation::FakeClock clock_;
  foundation::ClockOverride now_;
};

// With the clock on the 15th, the 14th is Yesterday and the 13th Two days ago; within a day the
// latest comes first, so Mail at 10:00 stands above News B at 9:00. The search leaves the 13th
// without a match, so its heading goes too.
TEST_F(HistoryPageTest, GroupsByDayAndSearchKeepsOnlyHeadingsOfMatchingDays) {
  visit("1", "https://old.example/", "Old", at(13, 9));
  visit("2", "https://news.example/a", "News A", at(14, 9));
  visit("3", "https://news.example/b", "News B", at(15, 9));
  visit("4", "https://mail.example/", "Mail", at(15, 10));
  HistoryPage* page = open();
  EXPECT_EQ(shown(page),
            (QStringList{"# Today", "Mail", "News B", "# Yesterday", "News A", "# Two days ago", "Old"}));
  page->searchField()->field()->setText(QStringLiteral("news"));
  EXPECT_EQ(shown(page), (QStringList{"# Today", "News B", "# Yesterday", "News A"}));
}

TEST_F(HistoryPageTest, ClearAsksFirstAndCancelKeepsEverything) {
  visit("1", "https://a.example/", "A", at(15, 9));
  HistoryPage* page = open();
  ASSERT_TRUE(page->clearButton()->isVisible());
  page->clearButton()->click();
  answer(question(QStringLiteral("clear-history-dialog")), false);
  // Gives a wrongly started deletion time to reach the store before the entries are counted.
  QTest::qWait(20);
  EXPECT_EQ(stored().size(), 1);

  page->clearButton()->click();
  answer(question(QStringLiteral("clear-history-dialog")), true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(page).isEmpty(); }, test::kEventWaitMs));
  // The key itself has to go; an empty list left under it would fail.
  EXPECT_FALSE(app_.prefs.contains(varnel::storage::LocalStore::kHistoryKey));
  EXPECT_FALSE(page->clearButton()->isVisible());
}

TEST_F(HistoryPageTest, ASwipeTowardsTheStartRemovesTheEntryAndATapOpensIt) {
  visit("1", "https://a.example/", "A", at(15, 9));
  visit("2", "https://b.example/", "B", at(15, 10));
  HistoryPage* page = open();
  drag(page->rows()[0]->content(), 500);
  EXPECT_EQ(stored().size(), 2);
  // drag() moves in four steps, here to -125, -250, -375 and -500 pixels. The first row is B, the
  // later visit, so A remains; rows are fetched anew for each gesture because the removal changes
  // the list.
  drag(page->rows()[0]->content(), -500);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return shown(page) == QStringList({"# Today", "A"});
      },
      test::kEventWaitMs));
  EXPECT_EQ(stored().size(), 1);
  QTest::mouseClick(page->rows()[0]->content(), Qt::LeftButton);
  ASSERT_TRUE(pageClosed());
  EXPECT_EQ(result(), QStringLiteral("https://a.example/"));
}

// A long title in a narrow window takes its two lines whole, each at its own height, at the user's text
// size, as it does in Bookmarks.
TEST_F(HistoryPageTest, ALongTitleInANarrowWindowShowsOnTwoWholeLines) {
  const QString title = QStringLiteral(
      "Growing tomatoes on a balcony in a cold climate: soil, compost, watering, pruning and the varieties "
      "that ripen early");
  visit("1", "https://garden.example/tomatoes", title.toUtf8().constData(), at(15, 9));
  HistoryPage* page = open();
  for (const int width : {600, 700}) {
    for (const double factor : {1.0, 1.3}) {
      SCOPED_TRACE(std::to_string(width) + " px at " + std::to_string(qRound(factor * 100)) + " %");
      varnel::design::TextScale::apply(&stack_, factor);
      stack_.resize(width, 700);
      QTest::qWait(0);
      QCoreApplication::processEvents();
      ASSERT_EQ(page->rows().size(), 1);
      auto* label =
          page->rows()[0]->findChild<varnel::design::ElidedLabel*>(QStringLiteral("page-row-title"));
      ASSERT_NE(label, nullptr);
      const QStringList lines = label->shownLines();
      EXPECT_EQ(lines.size(), 2);
      // The font is read after scaling, so two lines need twice the height of the enlarged font,
      // and a label with a clipped second line fails.
      EXPECT_GE(label->height(), static_cast<int>(lines.size()) * QFontMetrics(label->font()).height());
      // U+2026 is the ellipsis: when the title had to be cut even on two lines, the tool tip must
      // hold it whole.
      if (lines.join(QString()).contains(QChar(0x2026))) {
        EXPECT_EQ(label->toolTip(), title);
      }
    }
  }
  varnel::design::TextScale::apply(&stack_, 1.0);
}

// The full address reads as people read it: a path in its own letters, a space and a slash look-alike
// still escaped.
TEST_F(HistoryPageTest, PageInfoShowsTheFullAddressAsPeopleReadIt) {
  visit("1", "https://a.example/%D0%BA%D0%BE%D1%82%20%E2%88%95x?q=%C3%A9", "Cat", at(15, 9));
  HistoryPage* page = open();
  page->showPageInfo(stored()[0]);
  auto* full = page->findChild<QLabel*>(QStringLiteral("page-info-url"));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->text(), QStringLiteral("https://a.example/кот%20%E2%88%95x?q=é"));
}

// A letter no installed font draws would show as a box, which tells one character from no other: the full
// address keeps it escaped, as the address field does, and shows the rest as people read it.
TEST_F(HistoryPageTest, PageInfoKeepsEscapedWhatNoInstalledFontDraws) {
  visit("1", "https://a.example/%E0%A4%95%E0%A4%BF/caf%C3%A9/%E0%BD%80%E1%80%80", "Docs", at(15, 9));
  HistoryPage* page = open();
  page->showPageInfo(stored()[0]);
  auto* full = page->findChild<QLabel*>(QStringLiteral("page-info-url"));
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->text().contains(QStringLiteral("/café/"))) << full->text().toStdString();
  const QFontMetrics metrics(full->font());
  // Which letters can be drawn depends on the machine, so the check asks the label's own font
  // rather than listing them. ASCII passes without asking, which covers the percent signs and
  // digits of what stays escaped. toUcs4() gives whole characters even beyond U+FFFF.
  for (const char32_t character : full->text().toUcs4()) {
    EXPECT_TRUE(character < 0x80 || metrics.inFontUcs4(character))
        << "drawn as a box: U+" << std::hex << static_cast<unsigned>(character);
  }
}

// History and Scheduled research write a time of day alike, as the user's locale does.
TEST_F(HistoryPageTest, AVisitTimeReadsAsScheduledResearchWritesItInTheUsersLocale) {
  struct Case {
    QLocale locale;
    const char* time;
  };
  const Case cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "2:05 PM"},
                        {QLocale(QLocale::English, QLocale::UnitedKingdom), "14:05"},
                        {QLocale(QLocale::German, QLocale::Germany), "14:05"}};
  const QLocale userLocale;
  // Restores the default locale, which the whole process shares, even when an ASSERT leaves the
  // test early.
  const auto restore = qScopeGuard([&] { QLocale::setDefault(userLocale); });
  const foundation::Time visited = foundation::Time::fromUtc({2026, 6, 15, 14, 5, 0, 0});
  visit("1", "https://a.example/", "A", visited);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    // Set before open(), so that the new page builds its rows under this locale.
    QLocale::setDefault(c.locale);
    HistoryPage* page = open();
    ASSERT_EQ(page->rows().size(), 1);
    const QString meta = static_cast<varnel::browser::PageRow*>(page->rows()[0]->content())->meta();
    EXPECT_EQ(meta, QStringLiteral("a.example  \u00B7  ") + QString::fromLatin1(c.time));
    // Only the end is compared, so a date may stand before the time.
    EXPECT_TRUE(varnel::pages::scheduled_research::dateText(visited).endsWith(QString::fromLatin1(c.time)));
  }
}

}  // namespace
