#include "varnel/browser/widgets/page_question_bar.h"

#include "foundation/clock.h"
#include "varnel/browser/widgets/surface_guard_rules.h"

#include "person_pointer.h"
#include "print_qstring.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using varnel::browser::PageQuestionBar;
using varnel::browser::WaitingQuestion;

// The bar tells of the latest question asked from a tab other than the one in front; a question in the
// tab in front shows there itself.
TEST(PageQuestionBarTest, TellsOfTheLatestQuestionFromAnotherTab) {
  const QList<WaitingQuestion> two = {{"a", "http://localhost:1/"}, {"b", "http://127.0.0.1:2/"}};
  struct Case {
    const char* what;
    QList<WaitingQuestion> waiting;
    std::optional<QString> front;
    std::optional<QString> shown;
  };
  const Case cases[] = {
      {"nothing asks", {}, QStringLiteral("a"), std::nullopt},
      {"only the tab in front asks", {two.first()}, QStringLiteral("a"), std::nullopt},
      {"a tab behind asks", {two.first()}, QStringLiteral("c"), QStringLiteral("a")},
      {"no tab in front", {two.first()}, std::nullopt, QStringLiteral("a")},
      {"two behind, the latest told", two, QStringLiteral("c"), QStringLiteral("b")},
      {"the latest is in front", two, QStringLiteral("b"), QStringLiteral("a")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<WaitingQuestion> shown = PageQuestionBar::shownFor(c.waiting, c.front);
    EXPECT_EQ(shown ? std::optional(shown->tabId) : std::nullopt, c.shown);
  }
}

// The bar names who asks as the question does, keeps the end of a long host in view, and "Show" opens
// the asking tab, once the bar has been on screen long enough to be read: the bar comes when another
// tab's page chooses, and a click meant for the page under the pointer must not bring the asker forward.
// A click refused is told to wait, and one once that could be read opens the tab.
TEST(PageQuestionBarTest, NamesTheHostAndShowOpensTheAskingTab) {
  foundation::FakeClock clock(foundation::Time::now());
  foundation::ClockOverride clockOverride(clock);
  QStringList opened;
  PageQuestionBar bar([&opened](const QString& id) { opened.append(id); });
  bar.resize(900, 32);
  bar.show();
  // The bar counts its time on screen only in the window the user is in.
  bar.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
  struct Case {
    QString url;
    QString text;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8000/form", "127.0.0.1 is asking a question; pages wait until it is answered"},
      {"https://www.a.example/", "www.a.example is asking a question; pages wait until it is answered"},
      {"about:blank", "A page is asking a question; pages wait until it is answered"},
  };
  for (const Case& c : cases) {
    bar.setQuestion({QStringLiteral("t1"), c.url});
    EXPECT_EQ(bar.text(), c.text);
    EXPECT_EQ(bar.accessibleName(), c.text);
  }
  const QString longHost = QStringList(6, QString(50, u'x')).join(u'.') + QStringLiteral(".bank.example");
  bar.setQuestion({QStringLiteral("t7"), QStringLiteral("https://") + longHost + u'/'});
  EXPECT_TRUE(bar.text().contains(QStringLiteral("bank.example is asking a question")));
  EXPECT_LT(bar.text().size(), longHost.size());
  clock.advance(varnel::browser::SurfaceGuardRules::kReadTime - std::chrono::milliseconds(1));
  test::clickAsAPerson(bar.showButton());
  EXPECT_TRUE(opened.isEmpty());
  clock.advance(std::chrono::milliseconds(200));
  QTest::mouseClick(bar.showButton(), Qt::LeftButton);
  EXPECT_TRUE(opened.isEmpty()) << "the second click of that double click";
  // A new click, once the bar's line that said to wait could be read, the pointer resting on "Show".
  clock.advance(std::chrono::seconds(1));
  QTest::mouseClick(bar.showButton(), Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QStringLiteral("t7")});
  EXPECT_LE(bar.showButton()->geometry().right(), bar.width());
}

}  // namespace
