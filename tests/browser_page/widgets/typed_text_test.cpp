#include "browser_page_fixture.h"
#include "event_wait.h"

#include "foundation/async/timer_source.h"
#include "foundation/start_address.h"
#include "varnel/browser/home/home_page.h"
#include "varnel/browser/home/home_page_providers.h"
#include "varnel/browser/home/home_suggestion_panel.h"
#include "varnel/browser/omnibox_submit.h"
#include "varnel/browser/page/omnibox_suggestion_adapter.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/widgets/omnibox_field.h"
#include "varnel/browser/widgets/omnibox_suggestion_list.h"
#include "varnel/browser/widgets/toolbar.h"
#include "varnel/services/omnibox_choice.h"
#include "varnel/services/suggestion_source.h"
#include "varnel_design/kit/message_bar.h"

#include <QLineEdit>
#include <QPushButton>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using test::BrowserPageTest;
using test::FakeWebviewHosts;
using test::runTask;
using varnel::services::OmniboxChoice;
using varnel::services::OmniboxSuggestionKind;

const char* const kWebOnly = "Varnel opens web addresses (http and https) only.";
const char* const kInvalid = "Enter a valid HTTP or HTTPS address.";
const char* const kAddressOrSearch =
    "Varnel can’t tell if this is an address or a search. To open it, start it with http:// or https://.";

// Remote completions that answer nothing and keep every text asked for: what of the typed text left the
// machine while it was typed.
class RecordingCompletions : public varnel::services::SuggestionSource {
 public:
  QCoro::Task<QStringList> getSuggestions(QString query) override {
    asked.append(query);
    co_return QStringList();
  }
  void clearCache() override {}
  QStringList asked;
};

// What Enter on the text in the address field or the New Tab page's box gets.
enum class Field {
  // The tab loads `value`.
  opens,
  // The window says `value`; nothing loads, the text stays.
  told,
  // Nothing loads: the list holds "Open `value`" and "Search the web for “…”", neither picked, and says
  // "Choose Open or Search".
  asksOpenOrSearch,
  // Nothing loads: the list holds "Search the web for “…”" and says the line about a file, with its button.
  asksToSearchAPath,
  // The engine's results page for the text as typed loads, and the text is a recent search.
  searched,
};

struct Row {
  const char* typed;
  Field field;
  const char* value;
  // What a start given the text does: opens this address, or tells this sentence.
  bool startOpens;
  const char* start;
  // Whether the text typed is sent for completions: only text Enter searches without asking is.
  bool completes = false;
};

Row opens(const char* typed, const char* address) { return {typed, Field::opens, address, true, address}; }
Row told(const char* typed, const char* sentence) { return {typed, Field::told, sentence, false, sentence}; }
Row asksOpenOrSearch(const char* typed, const char* address) {
  return {typed, Field::asksOpenOrSearch, address, false, kAddressOrSearch};
}
Row asksToSearchAPath(const char* typed) { return {typed, Field::asksToSearchAPath, "", false, kWebOnly}; }
// A start searches nothing: words given to it are told.
Row searched(const char* typed) { return {typed, Field::searched, "", false, kWebOnly, true}; }
// Searched, but not sent for completions while typed: it could be a user name and a password typed up to
// their "@host".
Row searchedWithoutCompletions(const char* typed) { return {typed, Field::searched, "", false, kWebOnly}; }

void PrintTo(const Row& row, std::ostream* os) { *os << '"' << row.typed << '"'; }

// Types each character as a key that carries it, whatever its script: a no-break or ideographic space too.
void typeInto(QWidget* field, const QString& text) {
  for (const QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// The typed text of each row, read through the address field, the New Tab page's box and a start, with
// what each must get and what left the machine: the addresses the tab loaded, the recent searches and
// the texts sent for completions while it was typed.
class TypedTextTable : public BrowserPageTest, public ::testing::WithParamInterface<Row> {
 protected:
  TypedTextTable() {
    container_.overrideWith(varnel::browser::omniboxCompletionsProvider, [this](foundation::Ref&) {
      return std::shared_ptr<varnel::services::SuggestionSource>(completions_);
    });
    container_.overrideWith(varnel::browser::homePageSuggestionsProvider, [this](foundation::Ref&) {
      return std::shared_ptr<varnel::services::SuggestionSource>(completions_);
    });
  }

  QString text() const { return QString::fromUtf8(GetParam().typed); }

  // Every address the tab's views were asked to load.
  QStringList loaded() const {
    QStringList urls;
    for (const std::int64_t view : hosts_.created) {
      for (const QString& url : hosts_.loadedUrls(view)) urls.append(url);
    }
    return urls;
  }

  QString searchAddress() const {
    return varnel::browser::OmniboxSubmit::searchPlan(
               text().trimmed(), varnel::browser::SearchEngineRegistry::resolve(std::nullopt))
        .url;
  }

  // What Enter got, with `note` the line under the field and `rows` the list's rows then.
  void expectTheOutcome(const std::optional<varnel::services::OmniboxNote>& note,
                        const QList<std::pair<OmniboxSuggestionKind, QString>>& rows) {
    const Row& row = GetParam();
    const QString value = QString::fromUtf8(row.value);
    switch (row.field) {
      case Field::opens:
        EXPECT_EQ(active().url, value);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded().isEmpty(); }, test::kEventWaitMs));
        EXPECT_EQ(loaded(), QStringList{value});
        break;
      case Field::searched:
        EXPECT_EQ(active().url, searchAddress());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded().isEmpty(); }, test::kEventWaitMs));
        EXPECT_EQ(loaded(), QStringList{searchAddress()});
        break;
      case Field::told:
        EXPECT_EQ(page_->messages()->queue().current().value_or(QString()), value);
        break;
      case Field::asksOpenOrSearch: {
        ASSERT_TRUE(note);
        EXPECT_EQ(note->text, QStringLiteral("Choose Open or Search"));
        EXPECT_EQ(note->action, QString());
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0], std::pair(OmniboxSuggestionKind::openAddress, value));
        EXPECT_EQ(rows[1], std::pair(OmniboxSuggestionKind::webSearch, text().trimmed()));
        break;
      }
      case Field::asksToSearchAPath:
        ASSERT_TRUE(note);
        EXPECT_EQ(note->text,
                  QStringLiteral(
                      "This looks like a file or folder on your device. Varnel opens web addresses only."));
        EXPECT_EQ(note->action, QStringLiteral("Search the web for it"));
        ASSERT_GE(rows.size(), 1);
        EXPECT_EQ(rows[0], std::pair(OmniboxSuggestionKind::webSearch, text().trimmed()));
        break;
    }
    if (row.field != Field::opens && row.field != Field::searched) {
      FakeWebviewHosts::settle();
      EXPECT_EQ(loaded(), QStringList());
      EXPECT_TRUE(varnel::browser::BrowserState::isHome(active().url)) << active().url.toStdString();
    }
    const QStringList searches = runTask(app_.store->loadRecentSearches());
    EXPECT_EQ(searches, row.field == Field::searched ? QStringList{text().trimmed()} : QStringList());
    // Completions serve a search: only text Enter searches without asking is sent for them.
    EXPECT_EQ(completions_->asked, row.completes ? QStringList{text().trimmed()} : QStringList());
  }

  std::shared_ptr<RecordingCompletions> completions_ = std::make_shared<RecordingCompletions>();
};

TEST_P(TypedTextTable, TheAddressFieldGetsWhatItMust) {
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  auto& page = start();
  auto* toolbar = page.toolbar();
  auto* field = toolbar->field();
  field->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(toolbar->editing());
  typeInto(field, text());
  // Past the pause after which completions are asked for.
  timers.advance(1s);
  FakeWebviewHosts::settle();
  QTest::keyClick(field, Qt::Key_Return);
  FakeWebviewHosts::settle();
  QList<std::pair<OmniboxSuggestionKind, QString>> rows;
  for (const auto& suggestion : toolbar->suggestions()) rows.append({suggestion.kind, suggestion.value});
  const Field kind = GetParam().field;
  if (kind == Field::asksOpenOrSearch || kind == Field::asksToSearchAPath) {
    // The text stays in the field, which keeps the keys, with the list open and nothing picked.
    EXPECT_TRUE(toolbar->editing());
    EXPECT_TRUE(toolbar->dropdownShown());
    EXPECT_EQ(toolbar->highlighted(), -1);
    EXPECT_EQ(field->text(), text());
    auto* line = toolbar->dropdown()->findChild<QWidget*>(QStringLiteral("omnibox-note"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
  }
  if (kind == Field::told) {
    // The text stays in the field, which keeps the keys, to be fixed; nothing else holds it, so leaving the
    // edit shows the tab's address again.
    EXPECT_TRUE(toolbar->editing());
    EXPECT_EQ(field->text(), text());
    EXPECT_EQ(page.addressText(), QString());
  }
  if (kind != Field::opens && kind != Field::searched) {
    // Text that stays in the field is offered no row that would send it on to the assistant.
    auto* dropdown = toolbar->dropdown();
    EXPECT_EQ(dropdown->rowWidget(dropdown->rowCount()), nullptr);
  }
  expectTheOutcome(toolbar->note(), rows);
}

TEST_P(TypedTextTable, TheNewTabBoxGetsWhatItMust) {
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  auto& page = start();
  auto* home = page.findChild<varnel::browser::HomePage*>();
  ASSERT_NE(home, nullptr);
  auto* box = home->findChild<QLineEdit*>(QStringLiteral("home-search-input"));
  auto* panel = home->findChild<varnel::browser::HomeSuggestionPanel*>();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(panel, nullptr);
  box->setFocus();
  typeInto(box, text());
  // The rows for the typed text show once its completions would have been asked for.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& shown = home->suggestions();
        return !shown.isEmpty() && (shown.first().value == text().trimmed() ||
                                    shown.first().title == OmniboxChoice::webSearchTitle(text()) ||
                                    shown.first().title.startsWith(QStringLiteral("Open ")));
      },
      test::kEventWaitMs));
  QTest::keyClick(box, Qt::Key_Return);
  FakeWebviewHosts::settle();
  QList<std::pair<OmniboxSuggestionKind, QString>> rows;
  for (const auto& suggestion : panel->rows()) {
    rows.append({suggestion.isWebSearch ? OmniboxSuggestionKind::webSearch
                 : suggestion.isUrl     ? OmniboxSuggestionKind::openAddress
                                        : OmniboxSuggestionKind::search,
                 suggestion.value});
  }
  const Field kind = GetParam().field;
  if (kind == Field::asksOpenOrSearch || kind == Field::asksToSearchAPath) {
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->highlighted(), -1);
  }
  if (kind != Field::opens && kind != Field::searched) {
    // The text stays in the box, which keeps the keys.
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->text(), text());
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("home-ask-olvek")), nullptr);
  }
  expectTheOutcome(panel->note(), rows);
}

TEST_P(TypedTextTable, AStartGetsWhatItMust) {
  const Row& row = GetParam();
  const foundation::StartReading reading = foundation::readStartArguments({text()});
  if (row.startOpens) {
    EXPECT_EQ(reading.address, QString::fromUtf8(row.start));
    EXPECT_FALSE(reading.refusal);
  } else {
    EXPECT_FALSE(reading.address);
    EXPECT_EQ(reading.refusal, QString::fromUtf8(row.start));
  }
}

INSTANTIATE_TEST_SUITE_P(
    TypedText, TypedTextTable,
    ::testing::Values(
        // An address as mail, chats and Markdown wrap it is the address inside.
        opens("<http://127.0.0.1:18960/echo?token=s3cret>", "http://127.0.0.1:18960/echo?token=s3cret"),
        opens("<localhost:3000/x?token=s3cret>", "http://localhost:3000/x?token=s3cret"),
        opens("<http://127.0.0.1:18960/echo?token=s3cret", "http://127.0.0.1:18960/echo?token=s3cret"),
        // Another scheme is an address the browser does not open, never searched.
        told("smb://fileserver/hr/salaries.xlsx", kWebOnly),
        told("ssh://alice@devbox.internal:2222/srv/backups", kWebOnly),
        told("postgres://alice:hunter2@db.corp:5432/prod", kWebOnly),
        told("smb://fileserver/hr/Q3 salaries.xlsx", kWebOnly),
        // A user name with a password before a host, and an http address that does not parse.
        told("alice:hunter2@devbox:3000", kInvalid), told("user:pw@example.com/x", kInvalid),
        told("http://admin:s3cret@256.256.256.256/", kInvalid),
        told("https://alice:pw@example.com/", kInvalid),
        // Whatever the user name's first character, also among words.
        told("_svc:hunter2@devbox:3000", kInvalid), told("42:hunter2@devbox.corp", kInvalid),
        told("login _svc:hunter2@devbox.corp failing", kInvalid),
        told("1admin:hunter2@devbox.corp/x why", kInvalid),
        told("login alice:hunter2@devbox.corp failing", kInvalid),
        // A scheme and another scheme's address after it is no web address either.
        told("jdbc:postgresql://db.corp:5432/prod?user=alice&password=hunter2", kWebOnly),
        told("jdbc:sqlserver://db.corp;user=sa;password=hunter2", kWebOnly),
        // An address as backticks, parentheses and doubled angle brackets wrap it, or after "URL:", is the
        // address inside; a Markdown link's words could be a search too.
        opens("`http://127.0.0.1:18960/q?token=s3cret`", "http://127.0.0.1:18960/q?token=s3cret"),
        opens("(http://127.0.0.1:18960/echo?token=s3cret)", "http://127.0.0.1:18960/echo?token=s3cret"),
        opens("<<http://127.0.0.1:18960/q4?token=s3cret>>", "http://127.0.0.1:18960/q4?token=s3cret"),
        opens("<URL:http://127.0.0.1:18960/q5?token=s3cret>", "http://127.0.0.1:18960/q5?token=s3cret"),
        asksOpenOrSearch("[docs](http://127.0.0.1:18960/q6?token=s3cret)",
                         "http://127.0.0.1:18960/q6?token=s3cret"),
        // A single name handing a value over could be a machine of the user's network or words.
        asksOpenOrSearch("devbox/admin?token=s3cret", "http://devbox/admin?token=s3cret"),
        asksOpenOrSearch("printer/config?token=s3cret", "http://printer/config?token=s3cret"),
        asksOpenOrSearch("devbox/admin?token=s3cret not working",
                         "http://devbox/admin?token=s3cret%20not%20working"),
        asksOpenOrSearch("\"https://example.com/a?token=s3cret\"", "https://example.com/a?token=s3cret"),
        asksOpenOrSearch("\"https://example.com/a?token=s3cret", "https://example.com/a?token=s3cret"),
        // An address of a named host handing a value over, or of this machine or its network with a path or
        // a query, followed by words: the address, or a search that would carry it.
        asksOpenOrSearch("wiki.corp/admin?token=s3cret not working",
                         "https://wiki.corp/admin?token=s3cret%20not%20working"),
        asksOpenOrSearch("example.com/x?id=4411 wrong total",
                         "https://example.com/x?id=4411%20wrong%20total"),
        asksOpenOrSearch("hr.corp/pay?emp=4411&pin=0912 wrong",
                         "https://hr.corp/pay?emp=4411&pin=0912%20wrong"),
        asksOpenOrSearch("192.168.1.1/admin login help", "http://192.168.1.1/admin%20login%20help"),
        asksOpenOrSearch("10.0.0.1/admin forgot password", "http://10.0.0.1/admin%20forgot%20password"),
        asksOpenOrSearch("devbox:8080/login page not loading",
                         "http://devbox:8080/login%20page%20not%20loading"),
        asksOpenOrSearch("localhost/phpmyadmin login error", "http://localhost/phpmyadmin%20login%20error"),
        // Four numbers written with a leading zero or in hex name another host than they seem to: the Open
        // row shows the one that would load.
        asksOpenOrSearch("010.0.0.1/admin", "http://8.0.0.1/admin"),
        asksOpenOrSearch("0x7f.0.0.1/", "http://127.0.0.1/"),
        // A number written otherwise than in four parts is an address only with a port or a scheme.
        searched("10.50/hr to salary"), searched("12.99/month plan"), searched("10.5/kg price"),
        searched("10.99/month netflix"), searched("3.11/whatsnew"), searched("1.21/release notes"),
        searched("10.50/hr"), searched("12.99/month"), searched("127.1/"), searched("0x7f.1/"),
        searched("2130706433/"), opens("127.1:8080/x", "http://127.0.0.1:8080/x"),
        opens("http://127.1/", "http://127.0.0.1/"),
        // Every kind of space reads as a space; what is sent keeps the character typed.
        searched("127.0.0.1/8 loopback range meaning"), searched("127.0.0.1/8\u00A0loopback range meaning"),
        searched("127.0.0.1/8\u3000loopback range meaning"),
        searched("127.0.0.1/8\u2009loopback range meaning"), searched("localhost? what is it"),
        searched("localhost?\u00A0what is it"), searched("localhost?\u3000what is it"),
        searched("localhost?\u2009what is it"),
        asksOpenOrSearch("127.0.0.1:8080/p\u00A0q", "http://127.0.0.1:8080/p%C2%A0q"),
        // A path followed by words is a question the user may search; a path alone is told.
        asksToSearchAPath("./configure: permission denied"),
        asksToSearchAPath("/usr/bin/ld: cannot find -lssl"), asksToSearchAPath("~/.bashrc vs ~/.profile"),
        asksToSearchAPath("C:\\Windows\\System32 missing dll"), told("/home/alice/Documents/x.pdf", kWebOnly),
        told("C:\\Users\\alice\\Desktop\\tax 2025.pdf", kWebOnly),
        // A user name with a password with no host after it, or before a full-width "＠", is never searched.
        told("alice:hunter2@", kInvalid), told("alice:hunter2\uFF20devbox.corp", kInvalid),
        // Full-width letters, digits and dots read as their compatibility form; what opens is as before.
        asksOpenOrSearch("\uFF11\uFF12\uFF17\uFF0E\uFF10\uFF0E\uFF10\uFF0E\uFF11/x?token=s3cret more words",
                         "http://127.0.0.1/x?token=s3cret%20more%20words"),
        opens("\uFF11\uFF12\uFF17\uFF0E\uFF10\uFF0E\uFF10\uFF0E\uFF11:18960/fw1",
              "http://127.0.0.1:18960/fw1"),
        // Schemes the browser does not open, written without "//".
        told("JDBC:oracle:thin:alice/hunter2@db.corp:1521:orcl", kWebOnly),
        told("jdbc:mysql:loadbalance:db.corp/prod", kWebOnly),
        told("smb:\\\\fileserver\\hr\\salaries.xlsx", kWebOnly),
        // An address in square or curly brackets, between asterisks or after "url=" is the address inside.
        opens("[http://127.0.0.1:18960/w8?token=s3cret]", "http://127.0.0.1:18960/w8?token=s3cret"),
        opens("{http://127.0.0.1:18960/w5?token=s3cret}", "http://127.0.0.1:18960/w5?token=s3cret"),
        opens("*http://127.0.0.1:18960/w7?token=s3cret*", "http://127.0.0.1:18960/w7?token=s3cret"),
        opens("**http://127.0.0.1:18960/w7?token=s3cret**", "http://127.0.0.1:18960/w7?token=s3cret"),
        opens("url=http://127.0.0.1:18960/w9?token=s3cret", "http://127.0.0.1:18960/w9?token=s3cret"),
        opens("URL=http://127.0.0.1:18960/w9?token=s3cret", "http://127.0.0.1:18960/w9?token=s3cret"),
        opens("[::1]:18960/x", "http://[::1]:18960/x"),
        // An address in angle brackets followed by words: the address inside, or a search holding it.
        asksOpenOrSearch("<http://127.0.0.1:18960/z1?token=s3cret> broken",
                         "http://127.0.0.1:18960/z1?token=s3cret"),
        asksOpenOrSearch("<http://127.0.0.1:18960/z1?token=s3cret>broken",
                         "http://127.0.0.1:18960/z1?token=s3cret"),
        opens("**[http://127.0.0.1:18960/w8?token=s3cret]**", "http://127.0.0.1:18960/w8?token=s3cret"),
        told("\uFF2A\uFF24\uFF22\uFF23:oracle:thin:alice/hunter2@db.corp:1521:orcl", kWebOnly),
        told("smb:\\\\fileserver\\hr\\Q3 salaries.xlsx", kWebOnly),
        // Words in such signs stay words.
        searched("[1] citation needed"), searched("*args python"), searched("{x}"), searched("url=encoding"),
        searchedWithoutCompletions("re:\\d+ regex"),
        // A parameter of a path hands a value over as a query does.
        asksOpenOrSearch("hr.corp/reset;token=8f3a9c2e expired",
                         "https://hr.corp/reset;token=8f3a9c2e%20expired"),
        opens("example.com/a;b=c", "https://example.com/a;b=c"),
        // Words and addresses as before.
        searched("why?"), searched("tcp/ip"), searchedWithoutCompletions("re:invent"),
        searchedWithoutCompletions("alice:hunter2"), opens("example.com", "https://example.com"),
        opens("localhost:18947?token=s3cret", "http://localhost:18947?token=s3cret")));

// Text typed one key at a time, each key followed by the pause after which completions are asked for: what
// must never be among the texts sent for them.
struct SlowlyTyped {
  const char* typed;
  const char* neverSent;
};

void PrintTo(const SlowlyTyped& row, std::ostream* os) { *os << '"' << row.typed << '"'; }

class TypedSlowly : public BrowserPageTest, public ::testing::WithParamInterface<SlowlyTyped> {
 protected:
  TypedSlowly() {
    container_.overrideWith(varnel::browser::omniboxCompletionsProvider, [this](foundation::Ref&) {
      return std::shared_ptr<varnel::services::SuggestionSource>(completions_);
    });
  }

  std::shared_ptr<RecordingCompletions> completions_ = std::make_shared<RecordingCompletions>();
};

TEST_P(TypedSlowly, NothingOfItIsSentForCompletions) {
  foundation::async::FakeTimerSource timers;
  foundation::async::TimerSourceOverride useTimers(timers);
  auto& page = start();
  auto* field = page.toolbar()->field();
  field->setFocus(Qt::MouseFocusReason);
  for (const QChar c : QString::fromUtf8(GetParam().typed)) {
    typeInto(field, QString(c));
    timers.advance(1s);
  }
  const QString neverSent = QString::fromUtf8(GetParam().neverSent);
  for (const QString& asked : completions_->asked) {
    EXPECT_FALSE(asked.contains(neverSent)) << asked.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(TypedText, TypedSlowly,
                         ::testing::Values(SlowlyTyped{"_svc:hunter2@devbox:3000", ":h"},
                                           SlowlyTyped{"42:hunter2@devbox.corp", ":h"},
                                           SlowlyTyped{"login _svc:hunter2@devbox.corp failing", ":h"},
                                           SlowlyTyped{"1admin:hunter2@devbox.corp/x why", ":h"},
                                           SlowlyTyped{"wiki.corp/admin?token=s3cret not working", "token"},
                                           SlowlyTyped{"example.com/x?id=4411 wrong total", "4411"},
                                           SlowlyTyped{"`http://127.0.0.1:18960/q?token=s3cret`", "127"},
                                           SlowlyTyped{"[http://127.0.0.1:18960/w8?token=s3cret]", "127"},
                                           SlowlyTyped{"hr.corp/reset;token=8f3a9c2e expired", "8f3a"},
                                           SlowlyTyped{"alice:hunter2\uFF20devbox.corp", ":h"}));

// The search in the ideographic space's row leaves with the space typed, escaped as it is.
TEST(TypedTextSearch, TheSpaceTypedIsTheSpaceSent) {
  const auto google = varnel::browser::SearchEngineRegistry::resolve(QStringLiteral("google"));
  EXPECT_EQ(varnel::browser::OmniboxSubmit::searchPlan(QStringLiteral("localhost?\u3000what"), google).url,
            QStringLiteral("https://www.google.com/search?q=localhost%3F%E3%80%80what"));
}

// The user picks what text that could be an address or a search, or a path followed by words, is for:
// with the arrows and Enter, the pointer or the line's button.
class TypedTextChoice : public BrowserPageTest {
 protected:
  TypedTextChoice() {
    container_.overrideWith(varnel::browser::omniboxCompletionsProvider, [this](foundation::Ref&) {
      return std::shared_ptr<varnel::services::SuggestionSource>(completions_);
    });
    container_.overrideWith(varnel::browser::homePageSuggestionsProvider, [this](foundation::Ref&) {
      return std::shared_ptr<varnel::services::SuggestionSource>(completions_);
    });
  }

  // Types the text into the address field as the user does after a click into it, and presses Enter.
  void enterInTheField(const QString& text) {
    auto* field = page_->toolbar()->field();
    field->clearFocus();
    field->setFocus(Qt::MouseFocusReason);
    typeInto(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    FakeWebviewHosts::settle();
  }

  QString lastLoaded() const {
    QString last;
    for (const std::int64_t view : hosts_.created) {
      for (const QString& url : hosts_.loadedUrls(view)) last = url;
    }
    return last;
  }

  static QString googled(const QString& text) {
    return varnel::browser::OmniboxSubmit::searchPlan(
               text, varnel::browser::SearchEngineRegistry::resolve(std::nullopt))
        .url;
  }

  std::shared_ptr<RecordingCompletions> completions_ = std::make_shared<RecordingCompletions>();
};

TEST_F(TypedTextChoice, InTheAddressFieldTheArrowsThePointerOrTheButtonPick) {
  auto& page = start();
  auto* toolbar = page.toolbar();
  auto* field = toolbar->field();
  const QString typed = QStringLiteral("devbox/admin?token=s3cret");

  // Down picks "Open …"; Enter opens it.
  enterInTheField(typed);
  ASSERT_TRUE(toolbar->note());
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(toolbar->highlighted(), 0);
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastLoaded() == u"http://devbox/admin?token=s3cret"; },
                              test::kEventWaitMs));
  EXPECT_EQ(active().url, QStringLiteral("http://devbox/admin?token=s3cret"));

  // Down and Up, or Down twice, pick "Search the web for “…”": no row after it hands the text to the
  // assistant. It searches the text as typed.
  enterInTheField(typed);
  QTest::keyClick(field, Qt::Key_Down);
  QTest::keyClick(field, Qt::Key_Up);
  EXPECT_EQ(toolbar->highlighted(), 1);
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(toolbar->highlighted(), 0);
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(toolbar->highlighted(), 1);
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastLoaded() == googled(typed); }, test::kEventWaitMs));
  EXPECT_EQ(runTask(app_.store->loadRecentSearches()), QStringList{typed});

  // The pointer on "Open …".
  enterInTheField(typed);
  QWidget* open = toolbar->dropdown()->rowWidget(0);
  ASSERT_NE(open, nullptr);
  QTest::mouseClick(open, Qt::LeftButton);
  FakeWebviewHosts::settle();
  EXPECT_EQ(active().url, QStringLiteral("http://devbox/admin?token=s3cret"));
  EXPECT_FALSE(toolbar->editing());

  // A path followed by words: the line's button searches it.
  const QString error = QStringLiteral("./configure: permission denied");
  enterInTheField(error);
  ASSERT_TRUE(toolbar->note());
  auto* button = toolbar->dropdown()->findChild<QPushButton*>(QStringLiteral("omnibox-note-action"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Search the web for it"));
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastLoaded() == googled(error); }, test::kEventWaitMs));
  EXPECT_FALSE(toolbar->editing());

  // Typing on after Enter takes the line away with what it said.
  enterInTheField(QStringLiteral("printer/config?token=s3cret"));
  ASSERT_TRUE(toolbar->note());
  QTest::keyClick(field, Qt::Key_X);
  EXPECT_FALSE(toolbar->note());
  EXPECT_EQ(toolbar->dropdown()->findChild<QWidget*>(QStringLiteral("omnibox-note")), nullptr);
  EXPECT_EQ(completions_->asked, QStringList());
}

// Escape ends the edit with the tab's address in the field, after text that was told as after text the user
// was to choose for; no told text comes back, in the field or in the New Tab page's box.
TEST_F(TypedTextChoice, EscapeShowsTheTabsAddressAndNoToldTextComesBack) {
  auto& page = start();
  auto* toolbar = page.toolbar();
  auto* field = toolbar->field();
  browse(QStringLiteral("a.example"));
  const QString told = QStringLiteral("alice:hunter2@devbox:3000");

  enterInTheField(told);
  EXPECT_EQ(page.messages()->queue().current().value_or(QString()), QString::fromUtf8(kInvalid));
  EXPECT_EQ(field->text(), told);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(toolbar->editing());
  EXPECT_EQ(field->text(), QStringLiteral("a.example"));

  enterInTheField(told);
  field->selectAll();
  typeInto(field, QStringLiteral("devbox/admin?token=s3cret"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(toolbar->note());
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(field->text(), QStringLiteral("a.example"));
  EXPECT_EQ(page.addressText(), QStringLiteral("https://a.example"));

  // Begun again, the edit starts from the tab's address.
  field->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(field->text(), QStringLiteral("https://a.example"));
  QTest::keyClick(field, Qt::Key_Escape);

  // The New Tab page's box: told text stays in it while it is being fixed, and is not kept for the tab.
  const QString first = active().tabId;
  newTab();
  FakeWebviewHosts::settle();
  auto* home = page.findChild<varnel::browser::HomePage*>();
  ASSERT_NE(home, nullptr);
  auto* box = home->findChild<QLineEdit*>(QStringLiteral("home-search-input"));
  ASSERT_NE(box, nullptr);
  const QString homeTab = active().tabId;
  box->setFocus();
  typeInto(box, QStringLiteral("login _svc:hunter2@devbox.corp failing"));
  QTest::keyClick(box, Qt::Key_Return);
  FakeWebviewHosts::settle();
  EXPECT_TRUE(box->hasFocus());
  tabs().switchTab(first);
  FakeWebviewHosts::settle();
  tabs().switchTab(homeTab);
  FakeWebviewHosts::settle();
  home = page.findChild<varnel::browser::HomePage*>();
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->findChild<QLineEdit*>(QStringLiteral("home-search-input"))->text(), QString());
  EXPECT_FALSE(page.addressText().contains(QStringLiteral("hunter2")));
  EXPECT_FALSE(field->text().contains(QStringLiteral("hunter2")));
  EXPECT_EQ(completions_->asked, QStringList());
}

// Text the user chooses for that reaches the browser another way (a page of recent searches hands it over)
// goes to the address field to be chosen there, nothing loaded.
TEST_F(TypedTextChoice, TextHandedOverElsewhereIsChosenInTheAddressField) {
  auto& page = start();
  runTask(page.submit(QStringLiteral("devbox/admin?token=s3cret")));
  FakeWebviewHosts::settle();
  auto* toolbar = page.toolbar();
  EXPECT_TRUE(toolbar->editing());
  EXPECT_EQ(toolbar->field()->text(), QStringLiteral("devbox/admin?token=s3cret"));
  ASSERT_TRUE(toolbar->note());
  EXPECT_EQ(toolbar->note()->text, QStringLiteral("Choose Open or Search"));
  ASSERT_GE(toolbar->suggestions().size(), 2);
  EXPECT_EQ(toolbar->suggestions()[0].kind, OmniboxSuggestionKind::openAddress);
  EXPECT_EQ(lastLoaded(), QString());
  EXPECT_EQ(runTask(app_.store->loadRecentSearches()), QStringList());
}

// A private tab's New Tab page shows no list under its box: such text goes to the address field, which asks.
TEST_F(TypedTextChoice, APrivateTabsBoxHandsTheChoiceToTheAddressField) {
  auto& page = start();
  newTab({.isPrivate = true});
  FakeWebviewHosts::settle();
  auto* home = page.findChild<varnel::browser::HomePage*>();
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(home->isPrivate());
  auto* box = home->findChild<QLineEdit*>(QStringLiteral("home-search-input"));
  ASSERT_NE(box, nullptr);
  box->setFocus();
  typeInto(box, QStringLiteral("devbox/admin?token=s3cret"));
  QTest::keyClick(box, Qt::Key_Return);
  FakeWebviewHosts::settle();
  auto* toolbar = page.toolbar();
  EXPECT_TRUE(toolbar->editing());
  EXPECT_EQ(toolbar->field()->text(), QStringLiteral("devbox/admin?token=s3cret"));
  ASSERT_TRUE(toolbar->note());
  EXPECT_EQ(toolbar->note()->text, QStringLiteral("Choose Open or Search"));
  EXPECT_EQ(lastLoaded(), QString());
  EXPECT_EQ(completions_->asked, QStringList());
}

TEST_F(TypedTextChoice, InTheNewTabBoxTheArrowsThePointerOrTheButtonPick) {
  auto& page = start();
  auto* home = page.findChild<varnel::browser::HomePage*>();
  ASSERT_NE(home, nullptr);
  auto* box = home->findChild<QLineEdit*>(QStringLiteral("home-search-input"));
  auto* panel = home->findChild<varnel::browser::HomeSuggestionPanel*>();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(panel, nullptr);
  const QString typed = QStringLiteral("devbox/admin?token=s3cret");
  const auto typeInTheBox = [&](const QString& text) {
    box->setFocus();
    box->clear();
    typeInto(box, text);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !home->suggestions().isEmpty() && home->suggestions().first().value != QString(); },
        test::kEventWaitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->rows().size() >= 1 && panel->isVisible(); }, test::kEventWaitMs));
    QTest::keyClick(box, Qt::Key_Return);
    FakeWebviewHosts::settle();
  };

  typeInTheBox(typed);
  ASSERT_TRUE(panel->note());
  EXPECT_EQ(panel->note()->text, QStringLiteral("Choose Open or Search"));
  auto* line = panel->findChild<QWidget*>(QStringLiteral("home-note"));
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isVisible());
  // Down, Down picks "Search the web for “…”".
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(panel->highlighted(), 1);
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastLoaded() == googled(typed); }, test::kEventWaitMs));
  EXPECT_EQ(runTask(app_.store->loadRecentSearches()), QStringList{typed});

  // Back on the New Tab page, Down and Enter open the address.
  page.showHome(active());
  FakeWebviewHosts::settle();
  home = page.findChild<varnel::browser::HomePage*>();
  box = home->findChild<QLineEdit*>(QStringLiteral("home-search-input"));
  panel = home->findChild<varnel::browser::HomeSuggestionPanel*>();
  typeInTheBox(typed);
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(panel->highlighted(), 0);
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastLoaded() == u"http://devbox/admin?token=s3cret"; },
                              test::kEventWaitMs));

  // A path followed by words: the line's button searches it.
  page.showHome(active());
  FakeWebviewHosts::settle();
  home = page.findChild<varnel::browser::HomePage*>();
  box = home->findChild<QLineEdit*>(QStringLiteral("home-search-input"));
  panel = home->findChild<varnel::browser::HomeSuggestionPanel*>();
  const QString error = QStringLiteral("~/.bashrc vs ~/.profile");
  typeInTheBox(error);
  ASSERT_TRUE(panel->note());
  auto* button = panel->findChild<QPushButton*>(QStringLiteral("home-note-action"));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lastLoaded() == googled(error); }, test::kEventWaitMs));
  EXPECT_EQ(completions_->asked, QStringList());
}

}  // namespace
