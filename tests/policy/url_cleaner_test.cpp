/*
 * Pins the behaviour of UrlCleaner, which turns raw addresses, page titles, file names and times
 * into the text a user reads. Most cases sit in tables: a parameterised suite takes one row,
 * converts its literals through q() and compares the answer, so a new case is usually one more
 * row. The title tests lean on the label and host tables before them, because a title that cannot
 * be used is replaced by a label made from the address. The time tests share a fixture that
 * replaces the clock and fixes the time zone, so that words such as "Today" do not depend on when
 * or where the run takes place.
 */
#include "varnel/browser/url_cleaner.h"

#include "foundation/clock.h"
#include "print_qstring.h"
#include "varnel/services/olvek_cloud_origin.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace varnel::browser {
namespace {

// Decodes the literal as UTF-8, which the rows with accents, Cyrillic letters and dashes rely on.
// QString compares a null and an empty string as equal, so an expected "" accepts either result.
QString q(const char* text) { return QString::fromUtf8(text); }

// One row for the suites that map text to text. The pointers refer to string literals, which live
// as long as the program, so rows can be copied freely when the suites are instantiated.
struct TextCase {
  const char* input;
  const char* expected;
};

class HostTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(HostTest, Table) { EXPECT_EQ(UrlCleaner::host(q(GetParam().input)), q(GetParam().expected)); }
INSTANTIATE_TEST_SUITE_P(Table, HostTest,
                         ::testing::Values(TextCase{"https://www.example.com/a", "example.com"},
                                           TextCase{"https://WWW.Example.com", "example.com"},
                                           TextCase{"https://www.www.example.com/", "www.example.com"},
                                           TextCase{"https://news.example.com:8080/", "news.example.com"},
                                           TextCase{"file:///home/user/a.html", ""}, TextCase{"", ""},
                                           TextCase{"not a url", ""}));

class SubtitleTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(SubtitleTest, Table) { EXPECT_EQ(UrlCleaner::subtitle(q(GetParam().input)), q(GetParam().expected)); }
INSTANTIATE_TEST_SUITE_P(Table, SubtitleTest,
                         ::testing::Values(TextCase{"https://www.example.com/a", "example.com"},
                                           TextCase{"file:///home/user/a.html", "Local file"},
                                           TextCase{"data:text/plain,hi", "Inline content"},
                                           TextCase{"varnel://home", "home"},
                                           TextCase{"about:blank", "about:blank"},
                                           TextCase{"", "Unknown page"}));

class LabelTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(LabelTest, Table) { EXPECT_EQ(UrlCleaner::labelFromUrl(q(GetParam().input)), q(GetParam().expected)); }
// The label is built from the last path segment: runs of "-", "_" and "+" become one space, and
// the first letter is raised, so "a--b__c+d/" gives "A b c d" with its closing slash ignored. A
// segment that says little gives way to the host: only digits, a file name with an extension, or
// two letters, while three letters are enough. The two long runs of "a" mark the upper limit,
// where the longer one falls back to the host.
INSTANTIATE_TEST_SUITE_P(
    Table, LabelTest,
    ::testing::Values(TextCase{"https://www.example.com/recipes/best-pasta_recipes", "Best pasta recipes"},
                      TextCase{"https://example.com/a--b__c+d/", "A b c d"},
                      TextCase{"https://example.com/caf%C3%A9-menu", "Café menu"},
                      TextCase{"https://example.com/article/1234567", "example.com"},
                      TextCase{"https://example.com/files/report.pdf", "example.com"},
                      TextCase{"https://example.com/ab", "example.com"},
                      TextCase{"https://example.com/abc", "Abc"},
                      TextCase{"https://example.com/"
                               "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                               "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
                      TextCase{"https://example.com/"
                               "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                               "example.com"},
                      TextCase{"https://example.com/100%25zz", "example.com"},
                      // Named as the address field shows the segment: direction controls and look-alikes of
                      // delimiters stay escaped, or the first would read "bank login" and the second
                      // "Secure．bank．com／login"; letters in escapes of either case read as themselves.
                      TextCase{"http://127.0.0.1:8885/notitle/%E2%80%AEnigol-knab", "%E2%80%AEnigol knab"},
                      TextCase{"http://127.0.0.1:8885/notitle/secure%EF%BC%8Ebank%EF%BC%8Ecom%EF%BC%8Flogin",
                               "Secure%EF%BC%8Ebank%EF%BC%8Ecom%EF%BC%8Flogin"},
                      TextCase{"https://example.com/caf%c3%a9-%D0%BC%D0%B5%D0%BD%D1%8E", "Café меню"},
                      TextCase{"https://example.com/", "example.com"}, TextCase{"", ""}));

// An absent expected value means that the address must not be taken for a search at all, which is
// a different answer from a label with empty text.
struct OptionalCase {
  const char* input;
  std::optional<const char*> expected;
};

class SearchLabelTest : public ::testing::TestWithParam<OptionalCase> {};
TEST_P(SearchLabelTest, Table) {
  const std::optional<QString> label = UrlCleaner::searchQueryLabel(q(GetParam().input));
  // The absent case needs its own branch, because dereferencing an empty optional below would be
  // undefined. When a label turns up unexpectedly, its text is added to the failure message.
  if (!GetParam().expected) {
    EXPECT_FALSE(label.has_value()) << label.value_or(QString()).toStdString();
  } else {
    // Compares the optional itself with a QString, so a missing label fails the check instead of
    // being dereferenced.
    EXPECT_EQ(label, q(*GetParam().expected));
  }
}
// The name of the query parameter depends on the site: "q" for several, "p" for Yahoo and "query"
// for Startpage. The value is decoded and trimmed, so "%20cats%20" gives "cats" and "red+shoes"
// gives "red shoes"; of a repeated "q" the last one counts. The rows without a label show that a
// known host without a query is not enough, that a known name inside a longer foreign host does
// not match, and that a "q" on an unknown site means nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchLabelTest,
    ::testing::Values(OptionalCase{"https://www.google.co.uk/search?q=cats", "cats — Google Search"},
                      OptionalCase{"https://www.google.com/search?q=red+shoes&hl=en",
                                   "red shoes — Google Search"},
                      OptionalCase{"https://www.bing.com/search?q=%20cats%20", "cats — Bing Search"},
                      OptionalCase{"https://search.yahoo.co.jp/search?p=dogs", "dogs — Yahoo Search"},
                      OptionalCase{"https://api.olvek.invalid/search?q=news", "news — Olvek Search"},
                      OptionalCase{"https://www.startpage.com/do/search?query=x", "x — Startpage Search"},
                      OptionalCase{"https://www.google.com/search?q=a&q=b", "b — Google Search"},
                      OptionalCase{"https://www.google.com/maps", std::nullopt},
                      OptionalCase{"https://search.yahoo.olvek.invalid/?p=cats", std::nullopt},
                      OptionalCase{"https://example.com/?q=cats", std::nullopt},
                      OptionalCase{"", std::nullopt}, OptionalCase{"mailto:a@example.com", std::nullopt}));

TEST(UrlCleanerTest, OlvekResultsAreRecognisedUnderTheCloudOriginOnly) {
  // The override works for as long as this object lives, so it must be a named local that spans
  // the checks. A temporary would be gone before the first of them.
  const varnel::services::OlvekCloudOriginOverride origin(QUrl(QStringLiteral("https://api.cloud.example")));
  EXPECT_EQ(UrlCleaner::searchQueryLabel(QStringLiteral("https://api.cloud.example/search?q=news")),
            QStringLiteral("news — Olvek Search"));
  // The "www" host of the same origin is recognised too, here with the query on the root path
  // instead of "/search".
  EXPECT_EQ(UrlCleaner::searchQueryLabel(QStringLiteral("https://www.cloud.example/?q=news")),
            QStringLiteral("news — Olvek Search"));
  // This address does get a label in the table above, where no override is active. Here it must
  // not, which shows that the recognised origin follows the override and is not added to the
  // default one.
  EXPECT_EQ(UrlCleaner::searchQueryLabel(QStringLiteral("https://api.olvek.invalid/search?q=news")),
            std::nullopt);
}

TEST(UrlCleanerTest, LongSearchQueryIsCut) {
  // One hundred letters go in and eighty come out, followed by an ellipsis. The cut applies to the
  // query alone, so the name of the search site stays readable at the end.
  const QString query(100, u'x');
  EXPECT_EQ(UrlCleaner::searchQueryLabel(QStringLiteral("https://duckduckgo.com/?q=") + query),
            QString(80, u'x') + QStringLiteral("… — DuckDuckGo Search"));
}

// The title is optional because a page may have none, which the table keeps apart from an empty
// title. Both count as unusable.
struct TitleCase {
  std::optional<QString> title;
  bool unusable;
};

class UnusableTitleTest : public ::testing::TestWithParam<TitleCase> {};
TEST_P(UnusableTitleTest, Table) {
  // Prints "(absent)" for a missing title, so that its failure message differs from the one for an
  // empty title.
  EXPECT_EQ(UrlCleaner::isUnusableTitle(GetParam().title), GetParam().unusable)
      << GetParam().title.value_or(QStringLiteral("(absent)")).toStdString();
}
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableTitleTest,
    ::testing::Values(TitleCase{std::nullopt, true}, TitleCase{QString(), true}, TitleCase{"   ", true},
                      TitleCase{"Untitled", true}, TitleCase{"  New Tab  ", true},
                      TitleCase{"Redirecting", true}, TitleCase{"about:blank", true},
                      TitleCase{"https://example.com", true}, TitleCase{"Visit ftp://files", true},
                      TitleCase{QString(41, u'a'), true},
                      TitleCase{QString(20, u'a') + u' ' + QString(20, u'a'), false},
                      TitleCase{QString(40, u'a'), false},
                      TitleCase{QString(69, u'a') + u' ' + QString(70, u'a'), false},
                      TitleCase{QString(70, u'a') + u' ' + QString(70, u'a') + u'a', true},
                      TitleCase{"ERR_NAME_NOT_RESOLVED", true}, TitleCase{"Error 404 (Not Found)", true},
                      TitleCase{"Errors and omissions", false}, TitleCase{"Webpage not available", true},
                      TitleCase{"This site can’t be reached", true}, TitleCase{"Pasta recipes", false}));

// The order is the page's own title, then the search label, then the label from the path, then the
// host. Each check below removes what would have answered earlier, so the next source has to
// supply the text.
TEST(UrlCleanerTest, HistoryAndBookmarkTitlesFallBackInOrder) {
  const QString search = QStringLiteral("https://www.bing.com/search?q=cats");
  const QString slug = QStringLiteral("https://example.com/blog/my-first-post");
  const QString plain = QStringLiteral("https://www.example.com/");
  // A usable title wins over the path label and is returned trimmed.
  EXPECT_EQ(UrlCleaner::historyTitle(QStringLiteral("  Real title "), slug), QStringLiteral("Real title"));
  // "Untitled" is present but unusable, so it is skipped just like a missing title.
  EXPECT_EQ(UrlCleaner::historyTitle(QStringLiteral("Untitled"), search),
            QStringLiteral("cats — Bing Search"));
  EXPECT_EQ(UrlCleaner::historyTitle(std::nullopt, slug), QStringLiteral("My first post"));
  EXPECT_EQ(UrlCleaner::historyTitle(std::nullopt, plain), QStringLiteral("example.com"));
  // With neither title nor address, history gives an empty string, whereas the bookmark check
  // below expects "Untitled" for the same input. This is where the two methods part.
  EXPECT_EQ(UrlCleaner::historyTitle(std::nullopt, QString()), QString());
  EXPECT_EQ(UrlCleaner::bookmarkTitle(std::nullopt, plain), QStringLiteral("example.com"));
  EXPECT_EQ(UrlCleaner::bookmarkTitle(std::nullopt, QString()), QStringLiteral("Untitled"));
  // "New Tab" is unusable and "data:," has no host to show, so the bookmark falls back to the
  // address itself before it would reach "Untitled".
  EXPECT_EQ(UrlCleaner::bookmarkTitle(QStringLiteral("New Tab"), QStringLiteral("data:,")),
            QStringLiteral("data:,"));
}

// The web engine titles a page without a title of its own by its address written for reading: no "http://",
// escapes decoded, the host in its own script. That title counts as none, so a look-alike host shows in
// the form the address field shows; a page's own title, even one naming a site, stays.
TEST(UrlCleanerTest, ATitleThatOnlySpellsThePagesAddressIsNoTitle) {
  struct Case {
    const char* title;
    const char* url;
    // The text expected from both historyTitle and bookmarkTitle.
    const char* shown;
  };
  // In the first row the title is the decoded form of the encoded host, so it is dropped, and with
  // no path to name, the encoded host is shown. The row with "bitwarden.com" has the same address
  // but a plain "i", so the title does not spell that address and stays. Where a dropped title had
  // a path, the usual fallback applies: "first-post" gives "First post", while "My Doc.html" has
  // an extension and gives the host without its port. "Booking.com" keeps its capital letter,
  // which the host fallback would have lost.
  const Case cases[] = {
      {"bıtwarden.com", "http://xn--btwarden-tkb.com/", "xn--btwarden-tkb.com"},
      {"protonmaıl.com", "http://xn--protonmal-2pb.com/", "xn--protonmal-2pb.com"},
      {"аррӏе.com", "http://xn--80ak6aa92e.com/", "xn--80ak6aa92e.com"},
      {"www.xn--80ak6aa92e.com", "http://www.xn--80ak6aa92e.com/", "xn--80ak6aa92e.com"},
      {"127.0.0.1:8000/docs/My Doc.html", "http://127.0.0.1:8000/docs/My%20Doc.html", "127.0.0.1"},
      {"127.0.0.1:8000/blog/first-post", "http://127.0.0.1:8000/blog/first-post", "First post"},
      {"bitwarden.com", "http://xn--btwarden-tkb.com/", "bitwarden.com"},
      {"Apple", "http://xn--80ak6aa92e.com/", "Apple"},
      {"example.com", "https://example.com/", "example.com"},
      {"Booking.com", "https://www.booking.com/", "Booking.com"},
      {"hs.bıtwarden.com", "https://hs.xn--btwarden-tkb.com/", "hs.xn--btwarden-tkb.com"},
      {"аррӏе.com/a b", "https://xn--80ak6aa92e.com/a%20b", "A b"},
  };
  // Both methods must agree here, since each row has an address that yields at least a host. The
  // title is added to the message because the loop runs many rows inside one test.
  for (const Case& c : cases) {
    const QString title = QString::fromUtf8(c.title);
    const QString url = QString::fromUtf8(c.url);
    EXPECT_EQ(UrlCleaner::historyTitle(title, url), QString::fromUtf8(c.shown)) << c.title;
    EXPECT_EQ(UrlCleaner::bookmarkTitle(title, url), QString::fromUtf8(c.shown)) << c.title;
  }
}

class ForDisplayTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(ForDisplayTest, Table) {
  EXPECT_EQ(UrlCleaner::forDisplay(q(GetParam().input)), q(GetParam().expected));
}
// Known tracking parameters are dropped by exact name, so "UTM_SOURCE" in capitals stays. Dropping
// one means that the rest of the query is written anew: "a=1&b=2&a=3&si=x" becomes "a=3&b=2", with
// the last value in the place of the first, "flag" gains an "=", an escaped space becomes "+", and
// a pair without a name disappears. The fragment survives, and the "?" goes when no parameter is
// left. Text that is no valid address comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, ForDisplayTest,
    ::testing::Values(
        TextCase{"https://example.com/p?utm_source=news&id=5", "https://example.com/p?id=5"},
        TextCase{"https://example.com/p?id=5&ID=6", "https://example.com/p?id=5&ID=6"},
        TextCase{"https://example.com/p?UTM_SOURCE=x", "https://example.com/p?UTM_SOURCE=x"},
        TextCase{"https://example.com/p?utm_source=x&fbclid=y", "https://example.com/p"},
        TextCase{"https://example.com/p?q=a+b&fbclid=1#top", "https://example.com/p?q=a+b#top"},
        TextCase{"https://example.com/p?q=it%27s%20(ok)!&gclid=1", "https://example.com/p?q=it's+(ok)!"},
        TextCase{"https://example.com/p?a=1&b=2&a=3&si=x", "https://example.com/p?a=3&b=2"},
        TextCase{"https://example.com/p?x=%E2%9C%93&ref=1&r=2", "https://example.com/p?x=%E2%9C%93&ref=1"},
        TextCase{"https://example.com/p?flag&next=/home", "https://example.com/p?flag="},
        TextCase{"https://example.com/p?=orphan&cid=1", "https://example.com/p"},
        TextCase{"https://Example.com:443/p?utm_id=1", "https://example.com/p"},
        TextCase{"https://example.com/p?id=5", "https://example.com/p?id=5"},
        TextCase{"https://example.com/p", "https://example.com/p"}, TextCase{"not a url %%", "not a url %%"},
        TextCase{"", ""}));

// Two addresses and whether they count as the same page. The test tries each pair in both orders.
struct PairCase {
  const char* a;
  const char* b;
  bool same;
};

class SamePageTest : public ::testing::TestWithParam<PairCase> {};
TEST_P(SamePageTest, Table) {
  EXPECT_EQ(UrlCleaner::samePage(q(GetParam().a), q(GetParam().b)), GetParam().same)
      << GetParam().a << " | " << GetParam().b;
  // The comparison has to be symmetric. Checking the swapped pair catches a version that cleans
  // only one of its two arguments.
  EXPECT_EQ(UrlCleaner::samePage(q(GetParam().b), q(GetParam().a)), GetParam().same);
}
// Differences that consist only of tracking parameters are ignored, while another "id", path or
// host makes another page. Two equal strings that are not addresses still count as the same, so
// invalid input does not simply answer false.
INSTANTIATE_TEST_SUITE_P(
    Table, SamePageTest,
    ::testing::Values(PairCase{"https://example.com/a", "https://example.com/a", true},
                      PairCase{"https://example.com/a?id=1", "https://example.com/a?id=1&fbclid=abc", true},
                      PairCase{"https://example.com/a", "https://example.com/a?utm_source=x", true},
                      PairCase{"https://example.com/a?id=1", "https://example.com/a?id=2", false},
                      PairCase{"https://example.com/a", "https://example.com/b", false},
                      PairCase{"https://example.com/a", "https://other.com/a", false},
                      PairCase{"https://example.com/a", "not a url", false},
                      PairCase{"not a url", "not a url", true}));

class DecodeFileNameTest : public ::testing::TestWithParam<TextCase> {};
TEST_P(DecodeFileNameTest, Table) {
  EXPECT_EQ(UrlCleaner::decodeFileName(q(GetParam().input)), q(GetParam().expected));
}
// A plus sign stays a plus, because it stands for a space only in form-encoded queries and not in
// file names. Decoding is all or nothing: an escape for a control character such as a line break
// or tab, a broken escape such as "%zz", or bytes that are not valid UTF-8 leave the name as it
// was.
INSTANTIATE_TEST_SUITE_P(Table, DecodeFileNameTest,
                         ::testing::Values(TextCase{"my%20annual%20report.pdf", "my annual report.pdf"},
                                           TextCase{"a+b%20c.txt", "a+b c.txt"},
                                           TextCase{"%C3%A9t%C3%A9.txt", "été.txt"},
                                           TextCase{"plain name.txt", "plain name.txt"},
                                           TextCase{"line%0Abreak.txt", "line%0Abreak.txt"},
                                           TextCase{"tab%09.txt", "tab%09.txt"},
                                           TextCase{"100%.txt", "100%.txt"}, TextCase{"%zz.txt", "%zz.txt"},
                                           TextCase{"bad%FF.txt", "bad%FF.txt"},
                                           TextCase{"..%2F..%2Fescape.sh", "../../escape.sh"}));

// Times are fixed in New York, whose daylight-saving changes in 2026 fall on 8 March (a 23-hour day)
// and 1 November (a 25-hour day).
class TimeDisplayTest : public ::testing::Test {
 protected:
  // Now is 15 June 2026, 14:30 local time, until a test calls setNow(). The clock's initializer
  // calls at(), which reads zone_, so zone_ must already be built by then.
  TimeDisplayTest() : zone_(QByteArrayLiteral("America/New_York")), clock_(at(2026, 6, 15, 14, 30), zone_) {}

  // Builds a moment from wall-clock fields in zone_, so tests can name local days directly and
  // leave the offset for daylight saving to the conversion.
  foundation::Time at(int year, int month, int day, int hour, int minute, int second = 0) const {
    return foundation::Time::fromLocal(foundation::CivilTime{year, month, day, hour, minute, second, 0},
                                       zone_);
  }
  void setNow(const foundation::Time& now) { clock_.setNow(now); }
  foundation::Time now() const { return clock_.now(); }

  // The order of these three members matters, since members are built in the order of declaration
  // and destroyed in reverse. clock_ needs zone_, and override_ refers to clock_, so the override
  // has to end before its clock does.
  QTimeZone zone_;
  foundation::FakeClock clock_;
  foundation::ClockOverride override_{clock_};
};

// The time of day as the user's locale writes it: a 12-hour clock in American English, 24 hours in German.
TEST_F(TimeDisplayTest, ClockTimeFollowsTheUsersLocale) {
  struct Case {
    QLocale locale;
    int hour;
    int minute;
    const char* shown;
  };
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  const Case cases[] = {{us, 0, 5, "12:05 AM"},   {us, 9, 7, "9:07 AM"},   {us, 12, 0, "12:00 PM"},
                        {us, 23, 59, "11:59 PM"}, {german, 0, 5, "00:05"}, {german, 23, 59, "23:59"}};
  // A default-constructed QLocale is the current default, so this keeps the setting that the loop
  // is about to replace.
  const QLocale userLocale;
  for (const Case& c : cases) {
    // The default locale is shared by the whole process, and clockTime() takes no locale argument,
    // so the default is the only way to choose one here.
    QLocale::setDefault(c.locale);
    EXPECT_EQ(UrlCleaner::clockTime(at(2026, 6, 15, c.hour, c.minute)), q(c.shown));
    // A time read as UTC still shows the local wall clock.
    EXPECT_EQ(UrlCleaner::clockTime(at(2026, 6, 15, c.hour, c.minute).toUtc()), q(c.shown));
  }
  // Later tests in the same process would otherwise run in German. The loop uses EXPECT and not
  // ASSERT, so a failed row does not return before this line.
  QLocale::setDefault(userLocale);
}

// Groups follow calendar days and not elapsed hours. From 14:30, the minute 23:59 of the day
// before is less than 15 hours back and is still "Yesterday". From three days back the date is
// shown, with the year only when it differs from the current one.
TEST_F(TimeDisplayTest, DayGroups) {
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 6, 15, 0, 1)), QStringLiteral("Today"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 6, 14, 23, 59)), QStringLiteral("Yesterday"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 6, 14, 0, 0)), QStringLiteral("Yesterday"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 6, 13, 12, 0)), QStringLiteral("Two days ago"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 6, 12, 23, 0)), QStringLiteral("12 Jun"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 3, 5, 8, 0)), QStringLiteral("5 Mar"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2024, 3, 5, 8, 0)), QStringLiteral("5 Mar 2024"));
}

TEST_F(TimeDisplayTest, RelativeTimes) {
  using namespace std::chrono_literals;
  EXPECT_EQ(UrlCleaner::relativeTime(now() - 30s), QStringLiteral("Just now"));
  // A time in the future, as after a clock correction, gives "Just now" and not a negative span.
  EXPECT_EQ(UrlCleaner::relativeTime(now() + 3600s), QStringLiteral("Just now"));
  // Fifty seconds already read as one minute, so the text never says "0 min ago".
  EXPECT_EQ(UrlCleaner::relativeTime(now() - 50s), QStringLiteral("1 min ago"));
  EXPECT_EQ(UrlCleaner::relativeTime(now() - 5min), QStringLiteral("5 min ago"));
  // Minutes are cut and not rounded: one second short of an hour is still 59 minutes.
  EXPECT_EQ(UrlCleaner::relativeTime(now() - 59min - 59s), QStringLiteral("59 min ago"));
  EXPECT_EQ(UrlCleaner::relativeTime(now() - 3h - 10min), QStringLiteral("3 h ago"));
  // Only 15 and a half hours back, yet on the previous date, so the day word wins over "15 h ago".
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 6, 14, 23, 0)), QStringLiteral("Yesterday"));
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 6, 13, 20, 0)), QStringLiteral("2 days ago"));
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 6, 12, 14, 0)), QStringLiteral("3 days ago"));
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 6, 9, 14, 0)), QStringLiteral("6 days ago"));
  // Ten days back is past the range counted in days, so the date takes over.
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 6, 5, 14, 0)), QStringLiteral("5 Jun"));
  // The year is left out even for a date in the previous year, unlike in dayGroup().
  EXPECT_EQ(UrlCleaner::relativeTime(at(2025, 6, 5, 14, 0)), QStringLiteral("5 Jun"));
  EXPECT_EQ(UrlCleaner::relativeTimeWithPrefix(now() - 10s), QStringLiteral("Saved just now"));
  EXPECT_EQ(UrlCleaner::relativeTimeWithPrefix(now() - 5min), QStringLiteral("Saved 5 min ago"));
  // "Just now" is lowered after the prefix, but "Yesterday" keeps its capital.
  EXPECT_EQ(UrlCleaner::relativeTimeWithPrefix(at(2026, 6, 14, 9, 0)), QStringLiteral("Saved Yesterday"));
}

TEST_F(TimeDisplayTest, ShortDayOfSpringForwardIsStillYesterday) {
  // 00:30 on 9 March: 24 hours earlier is 23:30 on 7 March, because 8 March had only 23 hours.
  setNow(at(2026, 3, 9, 0, 30));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 3, 8, 0, 30)), QStringLiteral("Yesterday"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 3, 8, 12, 0)), QStringLiteral("Yesterday"));
  // From 23:45 on 7 March to now is 15 minutes + 23 hours + 30 minutes, or 23 hours 45 minutes.
  // Dividing elapsed time by 24 hours would give zero days, but two midnights lie between.
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 3, 7, 23, 45)), QStringLiteral("Two days ago"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 3, 6, 23, 45)), QStringLiteral("6 Mar"));
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 3, 8, 0, 30)), QStringLiteral("Yesterday"));
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 3, 7, 23, 45)), QStringLiteral("2 days ago"));
}

TEST_F(TimeDisplayTest, LongDayOfFallBackIsStillToday) {
  // 23:30 on 1 November: 24 hours earlier is 00:30 the same day, because it had 25 hours.
  setNow(at(2026, 11, 1, 23, 30));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 11, 1, 0, 10)), QStringLiteral("Today"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 10, 31, 23, 50)), QStringLiteral("Yesterday"));
  EXPECT_EQ(UrlCleaner::dayGroup(at(2026, 10, 30, 1, 0)), QStringLiteral("Two days ago"));
  // From 00:10 to 23:30 the wall clock shows 23 hours 20 minutes, and the repeated hour makes it
  // 24 hours 20 minutes. Hours go on counting past 23 as long as the date is the same.
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 11, 1, 0, 10)), QStringLiteral("24 h ago"));
  // 01:30 occurs twice on this day. The expected 23 hours mean that at() picks the first of the
  // two, since the second lies only 22 hours back.
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 11, 1, 1, 30)), QStringLiteral("23 h ago"));
  EXPECT_EQ(UrlCleaner::relativeTime(at(2026, 10, 31, 23, 50)), QStringLiteral("Yesterday"));
}

}  // namespace
}  // namespace varnel::browser
