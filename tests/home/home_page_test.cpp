/*
 * Drives a real home page widget over a test container, a local HTTP server for the news and a
 * fake source of completions, and checks what the page shows, stores and reports. The fixture sets
 * its overrides and opens one tab before a page exists; a test then calls makePage() and finds the
 * widgets by object name. What the page asks of the browser comes back in calls_ as strings with a
 * prefix, such as "open:" and the address. The clock stands still, but timers and requests run on
 * the real event loop, so later effects are waited for.
 */
#include "varnel/browser/home/home_page.h"
#include "event_wait.h"

#include "app_container.h"

#include "fake_http_server.h"
#include "foundation/clock.h"
#include "foundation/provider_container.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/home/discover_card.h"
#include "varnel/browser/home/home_assets.h"
#include "varnel/browser/home/home_page_providers.h"
#include "varnel/browser/home/home_suggestion_panel.h"
#include "varnel/browser/home/news_thumbnails.h"
#include "varnel/browser/home/quick_action_grid.h"
#include "varnel/browser/home/wallpaper_picker.h"
#include "varnel/browser/home/your_work_card.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/news_feed_providers.h"
#include "varnel/services/speech_service.h"
#include "varnel/storage/local_store.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using foundation::Ref;
using test::FakeReply;
using varnel::browser::DiscoverCard;
using varnel::browser::HomePage;
using varnel::browser::HomePageCallbacks;
using varnel::browser::HomeSearchMode;
using varnel::browser::HomeSuggestionPanel;
using varnel::browser::NewsThumbnail;
using varnel::browser::WallpaperPicker;
using varnel::browser::WallpaperTile;
using varnel::storage::LocalStore;

// Remote completions that answer at once and count the questions.
class FakeCompletions : public varnel::services::SuggestionSource {
 public:
  QCoro::Task<QStringList> getSuggestions(QString query) override {
    // Recorded before the reply, so asked shows that a text was sent even when answer is empty.
    asked.append(query);
    // A copy: co_return of a member would move it out.
    const QStringList reply = answer;
    co_return reply;
  }
  void clearCache() override {}

  // Given for whatever text is asked, so a test sets it before typing.
  QStringList answer;
  QStringList asked;
};

// Story i is published at hour 9 - i: with the fixture's clock at 10:00, story 0 is one hour old
// and story 1 two. qMin holds the hour at 0 from the tenth story on, which keeps it a single digit
// behind the 0 written in the template. Each title carries an escaped bold tag that has to reach
// the card as plain characters.
QByteArray feedBody(int stories) {
  QByteArray items;
  for (int i = 0; i < stories; ++i) {
    items += QStringLiteral(
                 "<item><title>Story %1 &lt;b&gt;</title><link>https://news.example/%1</link>"
                 "<pubDate>Mon, 02 Sep 2024 0%2:00:00 GMT</pubDate></item>")
                 .arg(i)
                 .arg(9 - qMin(i, 9))
                 .toUtf8();
  }
  return "<rss version=\"2.0\"><channel>" + items + "</channel></rss>";
}

QByteArray pngOf(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class HomePageTest : public ::testing::Test {
 protected:
  // The overrides go in before any page is built, so a page's first read of these providers
  // already gets the test's values. The tab made at the end gives the page an active, non-private
  // tab to follow.
  HomePageTest() : remote_(std::make_shared<FakeCompletions>()) {
    server_.route("GET", "/rss.xml", FakeReply::text(feedBody(8)));
    app_.installOn(container_);
    container_.overrideWith(varnel::services::newsFeedSettingsProvider, [this](Ref&) {
      varnel::services::NewsFeedSettings settings;
      settings.feedUrl = server_.url("/rss.xml");
      // The same host that feedBody() writes into its links; change the two together.
      settings.articleHosts = {QStringLiteral("news.example")};
      settings.imageHost = QStringLiteral("img.news.example");
      settings.attribution = QStringLiteral("Example News · Test");
      return settings;
    });
    container_.overrideWith(varnel::browser::homePageSuggestionsProvider, [this](Ref&) {
      return std::shared_ptr<varnel::services::SuggestionSource>(remote_);
    });
    // Every callback set here adds one entry to the same list, so a test sees which one ran, with
    // what text and in what order.
    callbacks_.onSubmit = [this](const QString& text) { calls_.append(QStringLiteral("submit:") + text); };
    callbacks_.onOpenUrl = [this](const QString& url) { calls_.append(QStringLiteral("open:") + url); };
    callbacks_.onAskAi = [this](const QString& text) { calls_.append(QStringLiteral("ask:") + text); };
    callbacks_.onShowMessage = [this](const QString& text) {
      calls_.append(QStringLiteral("message:") + text);
    };
    test::runTask(app_.tabs->createTab());
  }

  // The page works on the container, so it goes first. Disposing the container here, and not
  // leaving it to the members' own destruction, happens while every object that the overrides
  // reach through this is still alive.
  ~HomePageTest() override {
    page_.reset();
    container_.dispose();
  }

  // The new page is built before the assignment destroys an earlier one, so for a moment both use
  // the container. A test that needs the old page gone first resets page_ itself.
  HomePage& makePage(int width = 1000, bool dark = false) {
    page_ = std::make_unique<HomePage>(container_, callbacks_, false);
    varnel::design::applyTheme(page_.get(),
                               dark ? varnel::design::varnelDarkTheme() : varnel::design::varnelLightTheme());
    page_->resize(width, 900);
    page_->show();
    // A widget has keyboard focus only in the active window, so the focus checks depend on this
    // and on the wait that follows.
    QApplication::setActiveWindow(page_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(page_.get(), test::kEventWaitMs));
    return *page_;
  }

  QLineEdit* field() const { return page_->findChild<QLineEdit*>(QStringLiteral("home-search-input")); }
  HomeSuggestionPanel* panel() const {
    return page_->findChild<HomeSuggestionPanel*>(QStringLiteral("home-suggestions"));
  }
  DiscoverCard* card() const { return page_->findChild<DiscoverCard*>(QStringLiteral("discover-card")); }
  // Finds hidden widgets too, at any depth; shows() counts just those on screen.
  QList<QWidget*> named(const QString& name) const { return page_->findChildren<QWidget*>(name); }
  // Replaced rows leave later, once the press that replaced them is over, and new ones show with the next
  // turn of the event loop: wait for the count on screen.
  bool shows(const QString& name, qsizetype count) const {
    return QTest::qWaitFor(
        [&] {
          // Looked up again on each poll, because rows may be replaced meanwhile and a kept list
          // would then point at deleted widgets.
          const QList<QWidget*> widgets = named(name);
          return std::count_if(widgets.begin(), widgets.end(), [](QWidget* w) { return w->isVisible(); }) ==
                 count;
        },
        test::kEventWaitMs);
  }
  QString greeting() const { return page_->findChild<QLabel*>(QStringLiteral("home-greeting"))->text(); }

  // With an empty field, gaining focus is what makes the page list recent searches and history, so
  // the tests for those start here.
  void focusField() {
    field()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([this] { return field()->hasFocus(); }, test::kEventWaitMs));
  }
  // Replaces the whole text in one step, which makes QLineEdit emit textChanged but not
  // textEdited. The wait then lets the event loop run what the change set off.
  void type(const QString& text) {
    field()->setText(text);
    QTest::qWait(200);
  }
  // Returns as soon as the count matches, so it also passes at once on rows from an earlier load.
  // A test that must see a new load feeds a different number of stories or checks the server's
  // requests as well.
  bool waitForStories(int count) {
    return QTest::qWaitFor([&] { return named(QStringLiteral("discover-story")).size() == count; },
                           test::kEventWaitMs);
  }
  // A missing key and an empty stored value both give an empty string.
  QString stored(const char* key) const {
    return app_.prefs.getString(QString::fromLatin1(key)).value_or(QString());
  }

  // Stands at 10:00 UTC on the day feedBody() gives its stories, so their ages are the same
  // whenever the test runs.
  foundation::FakeClock clock_{foundation::Time::fromUtc(foundation::CivilTime{2024, 9, 2, 10, 0, 0, 0})};
  // Members are built in this order and destroyed in reverse, so the override is set up before the
  // container and the page and outlives both.
  foundation::ClockOverride useClock_{clock_};
  test::AppContainer app_;
  std::shared_ptr<FakeCompletions> remote_;
  test::FakeHttpServer server_;
  foundation::ProviderContainer container_;
  HomePageCallbacks callbacks_;
  QStringList calls_;
  std::unique_ptr<HomePage> page_;
};

// 760 is the first wide width and 759 the last narrow one, so a comparison that is off by one
// pixel fails on one side or the other.
TEST_F(HomePageTest, SevenHundredSixtyPixelsIsWide) {
  HomePage& page = makePage(760);
  auto* greetingLabel = page.findChild<QLabel*>(QStringLiteral("home-greeting"));
  EXPECT_TRUE(page.isWide());
  EXPECT_TRUE(greetingLabel->alignment() & Qt::AlignHCenter);
  const auto* box = page.findChild<varnel::browser::HomeSearchBox*>(QStringLiteral("home-search-box"));
  const auto* submit = page.findChild<QWidget*>(QStringLiteral("home-submit"));
  QTest::qWait(50);
  EXPECT_TRUE(box->isWide());
  // Both positions are mapped into the box, since field and button need not share a parent. The
  // button must be centred on the field: with a field 40 high and a button 32 high its top lies
  // (40 - 32) / 2 = 4 below the field's top.
  EXPECT_EQ(submit->mapTo(box, QPoint()).y(),
            field()->mapTo(box, QPoint()).y() + (field()->height() - submit->height()) / 2);

  page.resize(759, 900);
  QTest::qWait(50);
  EXPECT_FALSE(page.isWide());
  EXPECT_FALSE(box->isWide());
  EXPECT_TRUE(greetingLabel->alignment() & Qt::AlignLeft);
  // The button's top is below the middle of the field, which is impossible for one centred beside
  // it, so it must have moved down.
  EXPECT_GT(submit->mapTo(box, QPoint()).y(), field()->mapTo(box, QPoint()).y() + field()->height() / 2);
}

TEST_F(HomePageTest, TheGreetingStaysForTheRunOfTheApp) {
  makePage();
  const QString first = greeting();
  EXPECT_TRUE(varnel::browser::homePageGreetings().contains(first));
  page_->reload();
  EXPECT_EQ(greeting(), first);
  // A reload keeps the page object, so it cannot tell a greeting held by the page from one held
  // for the whole process. A second page can.
  makePage();
  EXPECT_EQ(greeting(), first);
}

// The panel is opened first, so that its absence later is a real change. The card must be gone
// from the widget tree, not just hidden, while for the panel it is enough to be invisible.
TEST_F(HomePageTest, APrivateTabHidesSuggestionsAndDiscoverAtOnce) {
  makePage();
  ASSERT_NE(card(), nullptr);
  focusField();
  EXPECT_TRUE(panel()->isVisible());

  const QString privateTab = test::runTask(app_.tabs->createTab({.isPrivate = true}));
  QTest::qWait(20);
  EXPECT_TRUE(page_->isPrivate());
  EXPECT_EQ(card(), nullptr);
  EXPECT_FALSE(panel()->isVisible());
  EXPECT_TRUE(page_->suggestions().isEmpty() || !panel()->isVisible());

  app_.tabs->switchTab(app_.tabs->state().tabs.first().tabId);
  QTest::qWait(20);
  EXPECT_FALSE(page_->isPrivate());
  EXPECT_NE(card(), nullptr);

  // Made private once more, because on a page that is already not private the last check would
  // prove nothing.
  app_.tabs->switchTab(privateTab);
  QTest::qWait(20);
  ASSERT_TRUE(page_->isPrivate());
  // Without an active tab the page counts as not private.
  app_.tabs->set(app_.tabs->state().copyWith({.clearActiveTab = true}));
  QTest::qWait(20);
  EXPECT_FALSE(page_->isPrivate());
}

TEST_F(HomePageTest, SubmitsSearchesAndAsksTheAssistantWithTrimmedText) {
  makePage();
  focusField();
  type(QStringLiteral("  hello world  "));
  QTest::keyClick(field(), Qt::Key_Return);
  EXPECT_EQ(calls_, QStringList({"submit:hello world"}));
  EXPECT_FALSE(field()->hasFocus());
  // Only the text given to the callback is trimmed. The field keeps what was typed, spaces
  // included, and so the AI mode below can send it again without new typing.
  EXPECT_EQ(field()->text(), QStringLiteral("  hello world  "));

  page_->findChild<QPushButton*>(QStringLiteral("home-mode-ai"))->click();
  EXPECT_EQ(page_->mode(), HomeSearchMode::ai);
  EXPECT_EQ(field()->placeholderText(), QStringLiteral("Ask AI…"));
  qobject_cast<QAbstractButton*>(page_->findChild<QWidget*>(QStringLiteral("home-submit")))->click();
  EXPECT_EQ(calls_.last(), QStringLiteral("ask:hello world"));

  calls_.clear();
  // Blank text trims to nothing, so no callback runs and the field takes the focus instead.
  field()->setText(QStringLiteral("   "));
  qobject_cast<QAbstractButton*>(page_->findChild<QWidget*>(QStringLiteral("home-submit")))->click();
  EXPECT_TRUE(calls_.isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([this] { return field()->hasFocus(); }, test::kEventWaitMs));

  qobject_cast<QAbstractButton*>(page_->findChild<QWidget*>(QStringLiteral("home-voice")))->click();
  EXPECT_EQ(calls_, QStringList({"message:Voice input is available on the mobile app."}));
}

TEST_F(HomePageTest, SubmittingCancelsVoiceInputWhileTheVoiceButtonOnlyShowsTheNote) {
  makePage();
  QList<std::optional<varnel::services::SpeechOwner>> heard;
  auto watch = varnel::services::SpeechService::instance().listen(
      [&heard](const std::optional<varnel::services::SpeechOwner>& owner) { heard.append(owner); });
  qobject_cast<QAbstractButton*>(page_->findChild<QWidget*>(QStringLiteral("home-voice")))->click();
  // Still empty, so neither subscribing nor the voice button has made the service report an owner.
  EXPECT_TRUE(heard.isEmpty());
  focusField();
  type(QStringLiteral("hello"));
  QTest::keyClick(field(), Qt::Key_Return);
  // One report, without an owner: submitting gives up voice input even though none was running
  // here.
  ASSERT_EQ(heard.size(), 1);
  EXPECT_FALSE(heard.first().has_value());
}

// Goes through both lists of the page: the one for an empty, focused field and the one for typed
// text. It then picks rows of different kinds to see which callback each leads to.
TEST_F(HomePageTest, SuggestsFromRecentSearchesHistoryAndTheRemoteService) {
  test::runTask(app_.store->addRecentSearch(QStringLiteral("older search")));
  test::runTask(app_.store->addRecentSearch(QStringLiteral("Cat videos")));
  varnel::HistoryEntry visit;
  visit.id = QStringLiteral("1");
  visit.url = QStringLiteral("https://cats.example/");
  visit.title = QStringLiteral("Cats");
  test::runTask(app_.store->addHistory(visit));
  // "CAT" equals the text typed later except for its case, so it should be dropped as a duplicate
  // and only "cat food" remain.
  remote_->answer = {QStringLiteral("CAT"), QStringLiteral("cat food")};
  makePage();
  QTest::qWait(50);

  focusField();
  ASSERT_TRUE(QTest::qWaitFor([this] { return page_->suggestions().size() == 3; }, test::kEventWaitMs));
  // Recent searches come first, the newest on top, then history. The remote source is not asked
  // while the field is empty.
  EXPECT_EQ(page_->suggestions()[0].value, QStringLiteral("Cat videos"));
  EXPECT_EQ(page_->suggestions()[1].value, QStringLiteral("older search"));
  EXPECT_EQ(page_->suggestions()[2].value, QStringLiteral("https://cats.example/"));
  EXPECT_TRUE(remote_->asked.isEmpty());
  EXPECT_TRUE(panel()->isVisible());
  EXPECT_TRUE(shows(QStringLiteral("home-suggestion"), 3));
  EXPECT_TRUE(shows(QStringLiteral("home-ask-olvek"), 1));

  type(QStringLiteral("cat"));
  // The list for the typed text replaces the one for the empty field once the remote answer is in.
  const auto values = [this] {
    QStringList shown;
    for (const auto& suggestion : page_->suggestions()) shown.append(suggestion.value);
    return shown;
  };
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // The typed text leads, then the matching visit, then the remote answers. "Cat videos" is
        // not listed although it contains the text: recent searches belong to the empty field's
        // list.
        return values() == QStringList({"cat", "https://cats.example/", "cat food"});
      },
      test::kEventWaitMs))
      << values().join(u',').toStdString();
  // The text was set in one step, so exactly one question goes out.
  EXPECT_EQ(remote_->asked, QStringList({"cat"}));

  // Emits the panel's signal directly with a row from the page's current list. A visit is opened
  // by its address, while a completion, picked further down, is submitted as a search.
  emit panel()->chosen(page_->suggestions()[1]);
  EXPECT_EQ(calls_, QStringList({"open:https://cats.example/"}));
  EXPECT_FALSE(field()->hasFocus());
  EXPECT_TRUE(page_->suggestions().isEmpty());

  // The field still holds "cat", so focus brings back the list for typed text. In the empty
  // field's list the third row would be the visit, and choosing it would report "open:" and not
  // "submit:".
  focusField();
  ASSERT_TRUE(QTest::qWaitFor([this] { return page_->suggestions().size() == 3; }, test::kEventWaitMs));
  emit panel()->chosen(page_->suggestions()[2]);
  EXPECT_EQ(calls_.last(), QStringLiteral("submit:cat food"));

  // Unlike submitting, the ask row also works with an empty field and passes on the empty text.
  field()->clear();
  emit panel()->askChosen();
  EXPECT_EQ(calls_.last(), QStringLiteral("ask:"));
}

// The box's completions serve a search, as the address field's do: an address, a path or text that could
// be an address typed there is never sent for them, nor the token, password or file name it holds; words
// are.
TEST_F(HomePageTest, AddressesAndPathsTypedInTheBoxAreNotSentForCompletions) {
  remote_->answer = {QStringLiteral("cat food")};
  makePage();
  focusField();
  // The samples differ in shape: host with port and query, a user name and password, numeric hosts
  // in full and short form, a path with a space, a file path, a quoted Windows path and a plain
  // domain. The ones with a space matter because a space alone would suggest a search.
  for (const char* typed : {"localhost:18947?token=s3cret", "user:pw@localhost:18947/", "127.0.0.1/a b",
                            "127.1:18947/x", "/home/alice/Documents/medical/biopsy-results.pdf",
                            "\"C:\\Users\\alice\\Desktop\\tax 2025.pdf\"", "example.com/private/page"}) {
    const QString text = QString::fromUtf8(typed);
    type(text);
    // The rows for the typed text show once its completions would have been asked for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          const auto& shown = page_->suggestions();
          // The first row either repeats the typed text or offers to open it. Waiting for that
          // ties each round to its own text and not to the rows of the sample before.
          return !shown.isEmpty() &&
                 (shown.first().value == text || shown.first().title.startsWith(QStringLiteral("Open ")));
        },
        test::kEventWaitMs))
        << typed;
  }
  EXPECT_EQ(remote_->asked, QStringList());
  // Without this word the empty list above could also mean that the source is never asked. The
  // list must hold "cat" alone, so a late question for one of the samples would fail here too.
  type(QStringLiteral("cat"));
  EXPECT_TRUE(QTest::qWaitFor([this] { return remote_->asked == QStringList({"cat"}); }, test::kEventWaitMs));
}

TEST_F(HomePageTest, RecentBrowsingOffKeepsHistoryOutOfTheSuggestionsButNotRecentSearches) {
  test::runTask(app_.store->addRecentSearch(QStringLiteral("Cat videos")));
  varnel::HistoryEntry visit;
  visit.id = QStringLiteral("1");
  visit.url = QStringLiteral("https://cats.example/");
  visit.title = QStringLiteral("Cats");
  test::runTask(app_.store->addHistory(visit));
  const auto privacy = container_.read(varnel::app::privacySettingsProvider);
  // The settings are loaded and then changed before the page is built, so even its first list is
  // made with history turned off.
  test::runTask(privacy->ready());
  test::runTask(privacy->update(varnel::PrivacySettingsChanges{.showRecentBrowsing = false}));
  makePage();
  QTest::qWait(50);
  const auto values = [this] {
    QStringList shown;
    for (const auto& row : page_->suggestions()) shown.append(row.value);
    return shown;
  };

  focusField();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page_->suggestions().isEmpty(); }, test::kEventWaitMs));
  // The recent search alone ends the wait above. This gives a history row time to turn up, if one
  // were still coming.
  QTest::qWait(50);
  EXPECT_EQ(values(), QStringList({"Cat videos"}));
  type(QStringLiteral("cat"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return values().value(0) == u"cat"; }, test::kEventWaitMs));
  // The visit's title and address both contain the text, and the fake source has no answer set, so
  // just the typed text is left.
  EXPECT_EQ(values(), QStringList({"cat"}));

  // The page stays as it is: the change has to reach it while it is open. Typing a different text
  // then makes it build a new list.
  test::runTask(privacy->update(varnel::PrivacySettingsChanges{.showRecentBrowsing = true}));
  type(QStringLiteral("cats"));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return values() == QStringList({"cats", "https://cats.example/"});
      },
      test::kEventWaitMs));
}

TEST_F(HomePageTest, AiModeHidesThePanelAndSearchModeListsAgainAtOnce) {
  remote_->answer = {QStringLiteral("tea time")};
  makePage();
  focusField();
  type(QStringLiteral("tea"));
  // Two rows: the typed text and the single remote answer.
  ASSERT_TRUE(QTest::qWaitFor([this] { return page_->suggestions().size() == 2; }, test::kEventWaitMs));
  page_->findChild<QPushButton*>(QStringLiteral("home-mode-ai"))->click();
  EXPECT_TRUE(page_->suggestions().isEmpty());
  EXPECT_FALSE(panel()->isVisible());
  // Nothing is typed again, so the rows have to come from the text still in the field.
  page_->findChild<QPushButton*>(QStringLiteral("home-mode-search"))->click();
  EXPECT_TRUE(QTest::qWaitFor([this] { return page_->suggestions().size() == 2; }, test::kEventWaitMs));
  EXPECT_TRUE(panel()->isVisible());
}

// At the largest text size each mode chip holds its whole label in semi-bold once checked, and neither
// chip changes its width when the mode changes.
TEST_F(HomePageTest, TheModeChipsHoldTheirCheckedLabelsAtTheLargestTextSize) {
  makePage();
  varnel::design::TextScale::apply(page_.get(), 1.3);
  auto* search = page_->findChild<QPushButton*>(QStringLiteral("home-mode-search"));
  auto* ai = page_->findChild<QPushButton*>(QStringLiteral("home-mode-ai"));
  QCoreApplication::processEvents();
  const QList<int> widths{search->width(), ai->width()};
  // Search is the mode at the start, so beginning with ai makes each click a real change of mode.
  for (QPushButton* chosen : {ai, search}) {
    chosen->click();
    QCoreApplication::processEvents();
    // Measured with the font the chip has after the click, which is the one it shows while
    // checked. A label 80 pixels wide needs a chip of at least 104.
    EXPECT_GE(chosen->width(), QFontMetrics(chosen->font()).horizontalAdvance(chosen->text()) + 24)
        << chosen->text().toStdString();
    EXPECT_EQ((QList<int>{search->width(), ai->width()}), widths);
  }
}

// The feed holds eight stories and the card lists three of them, with a divider between
// neighbours, hence two.
TEST_F(HomePageTest, DiscoverShowsThreeStoriesWithAgesAndAttribution) {
  makePage(1000);
  ASSERT_TRUE(waitForStories(3));
  EXPECT_EQ(named(QStringLiteral("discover-divider")).size(), 2);
  const auto headlines = page_->findChildren<QLabel*>(QStringLiteral("discover-headline"));
  ASSERT_EQ(headlines.size(), 3);
  // The feed's escaped tag must show as characters. A QLabel left to detect the format by itself
  // could take it for markup.
  EXPECT_EQ(headlines[0]->text(), QStringLiteral("Story 0 <b>"));
  EXPECT_EQ(headlines[0]->textFormat(), Qt::PlainText);
  // Story 1 is dated 08:00 and the clock stands at 10:00, which makes two hours.
  EXPECT_EQ(page_->findChildren<QLabel*>(QStringLiteral("discover-age"))[1]->text(),
            QStringLiteral("Published 2 hours ago"));
  EXPECT_EQ(page_->findChild<QLabel*>(QStringLiteral("discover-attribution"))->text(),
            QStringLiteral("Example News · Test"));
  EXPECT_EQ(page_->findChildren<NewsThumbnail*>().first()->width(), 94);

  // Below the 760 pixel limit the card uses smaller thumbnails. The stories name no picture, so
  // the placeholder is what they show.
  page_->resize(700, 900);
  QTest::qWait(50);
  ASSERT_TRUE(waitForStories(3));
  EXPECT_EQ(page_->findChildren<NewsThumbnail*>().first()->width(), 76);
  EXPECT_TRUE(page_->findChildren<NewsThumbnail*>().first()->showsPlaceholder());

  auto stories = named(QStringLiteral("discover-story"));
  QTest::mouseClick(stories[2], Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(calls_, QStringList({"open:https://news.example/2"}));
}

TEST_F(HomePageTest, RefreshKeepsTheStoriesAndFetchesPastTheCache) {
  makePage();
  ASSERT_TRUE(waitForStories(3));
  // Two stories in place of three make the new feed recognisable, and the gate holds the reply
  // back so that the card can be looked at while the refresh is under way.
  FakeReply slow = FakeReply::text(feedBody(2));
  slow.gate = std::make_shared<test::FakeReplyGate>();
  server_.route("GET", "/rss.xml", slow);
  qobject_cast<QAbstractButton*>(page_->findChild<QWidget*>(QStringLiteral("discover-refresh")))->click();
  // The first request was the page's own load. A second one shows that the refresh did not settle
  // for the cached feed.
  ASSERT_TRUE(server_.waitForRequests(2));
  QTest::qWait(test::kQuietWaitMs);
  EXPECT_EQ(named(QStringLiteral("discover-story")).size(), 3);
  EXPECT_TRUE(named(QStringLiteral("discover-loading")).isEmpty());
  slow.gate->open();
  ASSERT_TRUE(waitForStories(2));
  EXPECT_EQ(server_.requests().size(), 2);
}

TEST_F(HomePageTest, AFailureOffersRetryAndKeepsTheMessageWhileRetrying) {
  server_.route("GET", "/rss.xml", FakeReply::text("nope", 500));
  makePage();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !named(QStringLiteral("discover-message")).isEmpty(); },
                              test::kEventWaitMs));
  auto* message = page_->findChild<QLabel*>(QStringLiteral("discover-message"));
  EXPECT_EQ(message->text(), QStringLiteral("Couldn’t load the news. Try again when you’re online."));
  FakeReply slow = FakeReply::text(feedBody(3));
  slow.gate = std::make_shared<test::FakeReplyGate>();
  server_.route("GET", "/rss.xml", slow);
  // Read from the server at this moment, so the wait below holds however many requests the failed
  // load made.
  const qsizetype asked = server_.requests().size();
  page_->findChild<QPushButton*>(QStringLiteral("discover-message-button"))->click();
  ASSERT_TRUE(server_.waitForRequests(asked + 1));
  QTest::qWait(test::kQuietWaitMs);
  // The retry is still held at the gate here, so the message has to stay for as long as the
  // request runs.
  EXPECT_EQ(named(QStringLiteral("discover-message")).size(), 1);
  slow.gate->open();
  ASSERT_TRUE(waitForStories(3));
}

TEST_F(HomePageTest, TurningDiscoverOffStoresItAndDropsTheCache) {
  makePage();
  ASSERT_TRUE(waitForStories(3));
  const auto service = container_.read(varnel::services::trendingSearchesServiceProvider);
  ASSERT_TRUE(service->hasCachedFeed());
  QMenu* menu = card()->settingsMenu();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Turn off Discover"));
  // Turning Discover off has several effects, checked in turn: the preference is stored, the
  // service drops its feed, and the card loses its refresh button and offers the opposite action
  // in its menu.
  menu->actions()[0]->trigger();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !named(QStringLiteral("discover-message")).isEmpty(); },
                              test::kEventWaitMs));
  EXPECT_EQ(app_.prefs.getBool(QStringLiteral("varnel_live_trends_enabled")), false);
  EXPECT_FALSE(service->hasCachedFeed());
  EXPECT_EQ(page_->findChild<QLabel*>(QStringLiteral("discover-message"))->text(),
            QStringLiteral("Discover is off."));
  EXPECT_TRUE(named(QStringLiteral("discover-refresh")).isEmpty());
  // The menu is fetched again through card(), since the pointer taken earlier may belong to a
  // state the card has left.
  EXPECT_EQ(card()->settingsMenu()->actions()[0]->text(), QStringLiteral("Turn on Discover"));

  page_->findChild<QPushButton*>(QStringLiteral("discover-message-button"))->click();
  ASSERT_TRUE(waitForStories(3));
  EXPECT_EQ(app_.prefs.getBool(QStringLiteral("varnel_live_trends_enabled")), true);
  // The cache went when Discover was turned off, so turning it on costs a second request. With the
  // feed kept there would still be one.
  EXPECT_EQ(server_.requests().size(), 2);
}

// The browser shows one home page for whichever tab is active; the box is still each tab's own.
TEST_F(HomePageTest, EachTabKeepsItsOwnSearchBoxText) {
  makePage();
  const QString first = app_.tabs->state().activeTabId.value();
  focusField();
  type(QStringLiteral("first tab draft"));
  // Text and mode both belong to a tab's draft, so the first tab gets a value for each that
  // differs from what a new tab starts with.
  page_->findChild<QPushButton*>(QStringLiteral("home-mode-ai"))->click();

  const QString second = test::runTask(app_.tabs->createTab());
  QTest::qWait(20);
  EXPECT_TRUE(field()->text().isEmpty()) << "a new tab starts empty";
  EXPECT_EQ(page_->mode(), HomeSearchMode::search);
  type(QStringLiteral("second"));

  app_.tabs->switchTab(first);
  QTest::qWait(20);
  EXPECT_EQ(field()->text(), QStringLiteral("first tab draft"));
  EXPECT_EQ(page_->mode(), HomeSearchMode::ai);

  app_.tabs->switchTab(second);
  QTest::qWait(20);
  EXPECT_EQ(field()->text(), QStringLiteral("second"));
  EXPECT_EQ(page_->mode(), HomeSearchMode::search);

  // A closed tab's draft goes with it; the tab shown next gets its own.
  test::runTask(app_.tabs->closeTab(second));
  QTest::qWait(20);
  EXPECT_EQ(app_.tabs->state().activeTabId, first);
  EXPECT_EQ(field()->text(), QStringLiteral("first tab draft"));
}

TEST_F(HomePageTest, ReloadResetsTheBoxAndFetchesTheNewsAgain) {
  makePage();
  ASSERT_TRUE(waitForStories(3));
  focusField();
  type(QStringLiteral("draft"));
  page_->findChild<QPushButton*>(QStringLiteral("home-mode-ai"))->click();
  page_->reload();
  // Checked without a wait: the box is reset before reload() returns, and only the news arrives
  // later.
  EXPECT_TRUE(field()->text().isEmpty());
  EXPECT_FALSE(field()->hasFocus());
  EXPECT_EQ(page_->mode(), HomeSearchMode::search);
  EXPECT_TRUE(page_->suggestions().isEmpty());
  // Three stories show both before and after, so the request count is what proves the second
  // fetch.
  ASSERT_TRUE(QTest::qWaitFor([this] { return server_.requests().size() == 2; }, test::kEventWaitMs));
  EXPECT_TRUE(waitForStories(3));
}

TEST_F(HomePageTest, LeavingTheHomePageAbandonsTheFetchButKeepsTheCache) {
  makePage();
  ASSERT_TRUE(waitForStories(3));
  // Dropped by hand, because makePage() alone would keep the old page until the new one exists,
  // and the feed provider would never be without a user.
  page_.reset();
  EXPECT_FALSE(container_.exists(varnel::services::trendingSearchesProvider));
  makePage();
  ASSERT_TRUE(waitForStories(3));
  // The provider went with its page, but the service behind it kept the feed, so the second page
  // gets its stories without another request.
  EXPECT_EQ(server_.requests().size(), 1);
}

TEST_F(HomePageTest, TheChosenWallpaperIsStoredAndShownAtOnce) {
  makePage(1000, true);
  EXPECT_TRUE(page_->wallpaperAsset().isEmpty());
  EXPECT_EQ(page_->wordmarkAsset(), varnel::browser::HomeAssets::kWordmarkLight);
  // The dark theme shows the wallpaper a little stronger than the light one, 0.12 against 0.08,
  // and takes the light wordmark. The end of the test checks the other pair.
  EXPECT_DOUBLE_EQ(page_->wallpaperOpacity(), 0.12);
  HomePage::showWallpaperPicker(container_, page_.get());
  auto* picker = page_->findChild<WallpaperPicker*>();
  ASSERT_NE(picker, nullptr);
  ASSERT_EQ(picker->tiles().size(), 8);
  EXPECT_TRUE(picker->tiles()[0]->isSelected());

  WallpaperTile* cloud = picker->findChild<WallpaperTile*>(QStringLiteral("wallpaper-cloud"));
  cloud->click();
  EXPECT_TRUE(cloud->isSelected());
  EXPECT_FALSE(picker->tiles()[0]->isSelected());
  // The page follows the click at once, while the stored value is written later and has to be
  // waited for.
  EXPECT_EQ(page_->wallpaperAsset(), QStringLiteral("assets/images/wallpaper_cloud.jpg"));
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return stored(LocalStore::kWallpaperIdKey) == QStringLiteral("cloud"); }, test::kEventWaitMs));

  // The first tile stands for no picture. Choosing it stores an id of its own, "paper", and does
  // not merely clear the key.
  picker->tiles()[0]->click();
  EXPECT_TRUE(page_->wallpaperAsset().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return stored(LocalStore::kWallpaperIdKey) == QStringLiteral("paper"); }, test::kEventWaitMs));

  varnel::design::applyTheme(page_.get(), varnel::design::varnelLightTheme());
  EXPECT_EQ(page_->wordmarkAsset(), varnel::browser::HomeAssets::kWordmarkDark);
  EXPECT_DOUBLE_EQ(page_->wallpaperOpacity(), 0.08);
}

// The stored theme arrives after the page is first shown: the heading and the tiles follow a switch in
// either direction, not only the look they were first drawn with.
TEST_F(HomePageTest, TheTryTheseHeadingAndTheTilesFollowTheTheme) {
  const varnel::design::VarnelTheme light = varnel::design::varnelLightTheme();
  const varnel::design::VarnelTheme dark = varnel::design::varnelDarkTheme();
  makePage(1000, false);
  QLabel* heading = nullptr;
  for (QLabel* label : page_->findChildren<QLabel*>()) {
    // Found by its text; if several labels had it, the last one would be used.
    if (label->text() == QStringLiteral("Try these")) heading = label;
  }
  ASSERT_NE(heading, nullptr);
  // Collected once, before the theme changes, so the loop checks the same widgets throughout. The
  // count includes the tiles that stay hidden until "See more" is pressed.
  const QList<varnel::browser::QuickActionTile*> tiles =
      page_->findChildren<varnel::browser::QuickActionTile*>();
  ASSERT_EQ(tiles.size(), 8);
  // The page starts out light, so each step is a real change and both directions are covered.
  for (const auto* theme : {&dark, &light, &dark}) {
    varnel::design::applyTheme(page_.get(), *theme);
    QTest::qWait(20);
    EXPECT_EQ(heading->palette().color(QPalette::WindowText).rgba(), theme->scheme.onSurface);
    for (const varnel::browser::QuickActionTile* tile : tiles) {
      EXPECT_EQ(tile->palette().color(QPalette::Button).rgba(), theme->scheme.surface);
      EXPECT_EQ(tile->palette().color(QPalette::Highlight).rgba(), theme->scheme.primary);
    }
  }
}

TEST_F(HomePageTest, AnUnknownStoredWallpaperShowsNoPictureAndNoSelection) {
  // The id in use is "cloud"; with a capital letter it matches no option. Ids are compared
  // exactly, and an unknown one does not fall back to the first tile.
  app_.prefs.setRaw(QString::fromLatin1(LocalStore::kWallpaperIdKey), "Cloud");
  test::runTask(container_.read(varnel::app::wallpaperIdProvider)->ready());
  makePage();
  EXPECT_TRUE(page_->wallpaperAsset().isEmpty());
  // Stands on its own, without the page as its parent: the selection comes from the container.
  WallpaperPicker picker(container_);
  for (const WallpaperTile* tile : picker.tiles()) {
    EXPECT_FALSE(tile->isSelected()) << tile->option().id.toStdString();
  }
}

TEST_F(HomePageTest, AMissingWallpaperPictureShowsThePlaceholderAndCanStillBeChosen) {
  makePage();
  // The second argument supplies the tile pictures. This one returns a null image every time, as
  // if no file could be read.
  WallpaperPicker picker(container_, [](const QString&, QSize) { return QImage(); });
  // The first tile has no picture to load, so nothing can be missing from it.
  EXPECT_FALSE(picker.tiles()[0]->showsPlaceholder());
  EXPECT_TRUE(picker.tiles()[3]->showsPlaceholder());
  // A tile without its picture still sets the choice, and the page follows through the container
  // they share.
  picker.tiles()[3]->click();
  EXPECT_EQ(page_->wallpaperAsset(), QStringLiteral("assets/images/wallpaper_aurora.jpg"));
  // Built with the default loader, this picker finds the picture, so the placeholder above came
  // from the empty images and not from the option.
  WallpaperPicker drawn(container_);
  EXPECT_FALSE(drawn.tiles()[3]->showsPlaceholder());
}

TEST_F(HomePageTest, ThumbnailsAreDownscaledAndFallBackToThePlaceholder) {
  server_.route("GET", "/big.png", FakeReply::text(pngOf(QSize(1200, 600)), 200, "image/png"));
  server_.route("GET", "/broken.png", FakeReply::text("not a picture", 200, "image/png"));
  const QString big = server_.url("/big.png").toString();
  NewsThumbnail none(std::nullopt, 94);
  EXPECT_TRUE(none.showsPlaceholder());

  // The picture may be in the shared cache already (a repeated run can get the same port), and then the
  // thumbnail shows it at once without a settled signal to wait for.
  NewsThumbnail loaded(big, 94);
  ASSERT_TRUE(QTest::qWaitFor([&loaded] { return !loaded.showsPlaceholder(); }, test::kEventWaitMs));
  // The cache holds a reduced square of 188, twice the thumbnail's 94, although the source is 1200
  // by 600. The full picture is not kept.
  EXPECT_EQ(varnel::browser::NewsThumbnails::shared().cached(big)->size(), QSize(188, 188));

  // Two ways to fail: a reply that claims to be a PNG but cannot be decoded, and an address the
  // server has no route for.
  for (const char* path : {"/broken.png", "/missing.png"}) {
    NewsThumbnail failed(server_.url(QString::fromLatin1(path)).toString(), 94);
    // Attached after the thumbnail is built, so the signal must not be emitted from its
    // constructor, or the wait would run out.
    QSignalSpy failedDone(&failed, &NewsThumbnail::settled);
    ASSERT_TRUE(failedDone.wait(test::kEventWaitMs));
    EXPECT_TRUE(failed.showsPlaceholder()) << path;
  }
}

// "Try these": "See more" shows all eight actions, a tile asks for its detail and starts the agent
// task, and a page removed while the dialog is open starts nothing.
TEST_F(HomePageTest, QuickActionsAskForTheirDetailAndStartTheAgentTask) {
  // Set before makePage(), which hands the callbacks to the page. The fixture leaves this one
  // empty for the other tests.
  callbacks_.onStartAgentTask = [this](const QString& prompt) {
    calls_.append(QStringLiteral("agent:") + prompt);
  };
  HomePage& page = makePage(1000);
  auto visibleTiles = [&page] {
    const auto tiles = page.quickActions()->tiles();
    return std::count_if(tiles.begin(), tiles.end(), [](QWidget* tile) { return tile->isVisible(); });
  };
  EXPECT_EQ(visibleTiles(), 6);
  EXPECT_EQ(page.seeMoreButton()->text(), QStringLiteral("See more"));
  QTest::mouseClick(page.seeMoreButton(), Qt::LeftButton);
  EXPECT_EQ(visibleTiles(), 8);
  EXPECT_EQ(page.seeMoreButton()->text(), QStringLiteral("Show less"));
  EXPECT_FALSE(page.yourWork()->isVisible()) << "the agent has no task";

  QTest::mouseClick(page.quickActions()->tiles().last(), Qt::LeftButton);
  QDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        dialog = page.window()->findChild<QDialog*>(QStringLiteral("home-quick-action-dialog"));
        return dialog && dialog->isVisible();
      },
      test::kEventWaitMs));
  auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("home-quick-action-field"));
  // The spaces around the detail must not reach the prompt, which ends in "Pune" with nothing
  // after it.
  field->setPlainText(QStringLiteral(" Pune "));
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("home-quick-action-start")),
                    Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !calls_.isEmpty(); }, test::kEventWaitMs));
  EXPECT_EQ(calls_, QStringList{QStringLiteral("agent:Find the current weather forecast for Pune")});

  calls_.clear();
  QTest::mouseClick(page.quickActions()->tiles().first(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The earlier dialog may still be among the window's children, so the last one is taken
        // and recognised by its title.
        const auto dialogs =
            page.window()->findChildren<QDialog*>(QStringLiteral("home-quick-action-dialog"));
        dialog = dialogs.isEmpty() ? nullptr : dialogs.last();
        return dialog && dialog->isVisible() &&
               dialog->windowTitle() == QStringLiteral("Play a song on YouTube");
      },
      test::kEventWaitMs));
  dialog->findChild<QPlainTextEdit*>(QStringLiteral("home-quick-action-field"))
      ->setPlainText(QStringLiteral("x"));
  // The dialog is open and filled in when its page goes. The pointer to it must not be used after
  // this.
  page_.reset();
  QTest::qWait(50);
  EXPECT_TRUE(calls_.isEmpty()) << "the dialog went with its page";
}

TEST_F(HomePageTest, YourWorkShowsBothLinesOfALongRequestAboveItsStatus) {
  HomePage& page = makePage(1000);
  const QString request =
      QStringLiteral("Research this topic using current web sources and cite the sources: ") +
      QStringLiteral("the hill stations near Pune, their weather this weekend, trains and roads");
  // The task is started on the agent directly and not through the page, so the section appears
  // only if the page follows the agent's state.
  container_.read(varnel::app::agentProvider)->startTask(request, false);
  ASSERT_TRUE(QTest::qWaitFor([&page] { return page.yourWork()->isVisible(); }, test::kEventWaitMs));
  QTest::qWait(50);
  auto* text =
      page.yourWork()->findChild<varnel::design::ElidedLabel*>(QStringLiteral("home-your-work-request"));
  auto* status = page.yourWork()->findChild<QLabel*>(QStringLiteral("home-your-work-status"));
  ASSERT_EQ(text->shownLines().size(), 2);
  // With a line height of 20 the label must be at least 40 high to hold both lines.
  EXPECT_GE(text->height(), 2 * text->fontMetrics().height()) << "neither line is cut";
  // QRect::bottom() is the last row inside the rectangle: text at 10 with height 40 ends at 49,
  // and a status at 50 passes. geometry() is relative to the parent, so these checks rely on both
  // labels lying directly in the card.
  EXPECT_GE(status->geometry().top(), text->geometry().bottom()) << "the status stands under the request";
  EXPECT_TRUE(page.yourWork()->card()->rect().contains(status->geometry()));
}

}  // namespace
