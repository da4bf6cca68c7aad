/*
 * Checks the report that inspectPage() makes from what was observed of a page: its address, its
 * forms and its script addresses. Most tests fill an ObservedProductivityPage, pass it through
 * signalsOf() and compare the whole list of warnings, so a missing, extra or misplaced warning
 * fails. The order of the checks is therefore part of what is tested. The last test looks at the
 * finished Markdown text, including its escaping and its closing limitations.
 */
#include "productivity_fixtures.h"

#include "varnel/services/browser_productivity_tools.h"

#include <vector>

namespace {

using namespace varnel::services;

// These constants repeat the explanations word for word, so that a warning is recognised by its
// exact text and a change of wording shows up here.
const QString kUnresolved = QStringLiteral("The destination could not be resolved as a URL.");
const QString kPlainHttp =
    QStringLiteral("The destination uses unencrypted HTTP; traffic can be read or modified in transit.");
const QString kActiveScheme = QStringLiteral(
    "This destination can execute content or address local data instead of opening an ordinary webpage.");
const QString kCustomScheme =
    QStringLiteral("This destination uses a custom scheme and may launch another application.");
const QString kUserInfo = QStringLiteral(
    "The URL contains text before an @ sign. That text is not the destination host and can disguise where "
    "the "
    "link goes.");
const QString kEncodedName = QStringLiteral(
    "The host uses an encoded internationalized domain name. Verify the spelling and intended organization.");
const QString kNumericHost = QStringLiteral(
    "The destination uses a numeric network address, which gives no organization name to verify.");
const QString kOtherPort =
    QStringLiteral("The destination uses a non-default port. Confirm that this endpoint is expected.");
const QString kExecutable = QStringLiteral(
    "The URL names an executable or installer. Verify its publisher and source before opening it.");
const QString kNoOrdinaryAction = QStringLiteral(
    "A sensitive form has no ordinary HTTP or HTTPS action that can be verified from these observations.");
const QString kPlainHttpForm = QStringLiteral(
    "A sensitive form is on or submits to unencrypted HTTP, exposing information to network interception.");
const QString kOtherOrigin = QStringLiteral(
    "A sensitive form submits to a different origin. This can be legitimate, but the receiving organization "
    "needs verification.");
const QString kInsecureScripts = QStringLiteral(
    "An HTTPS page references scripts over HTTP. Such scripts can be modified in transit; the browser may "
    "block "
    "them.");
const QString kForeignScripts = QStringLiteral(
    "The page references scripts on other hosts. These scripts can affect the page; their presence alone "
    "does "
    "not show malicious behavior.");

using Signals = std::vector<std::pair<QString, QString>>;

// Reduces the report to plain pairs that can be compared and written as literals.
Signals signalsOf(const ObservedProductivityPage& page) {
  Signals found;
  // riskSignals is a data member of the returned object, so the loop's reference keeps the whole
  // temporary alive until the loop ends.
  for (const PageSafetySignal& signal : BrowserProductivityTools::inspectPage(page).riskSignals) {
    found.emplace_back(signal.observed, signal.explanation);
  }
  return found;
}

// Sets only the address. Forms and scripts stay empty, so the resulting warnings concern the
// address alone until a test adds more.
ObservedProductivityPage pageAt(const QString& url) {
  ObservedProductivityPage page;
  page.url = url;
  return page;
}

struct DestinationCase {
  QString url;
  Signals expected;
};

class Destination : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(Destination, GivesTheSignalsOfItsAddressInCheckOrder) {
  EXPECT_EQ(signalsOf(pageAt(GetParam().url)), GetParam().expected) << GetParam().url.toStdString();
}

// Ports that are the default of their scheme give no warning, even when written out. Plain HTTP
// shows the whole address, while the later checks show only the part they concern. One address can
// give several warnings, and the row with "user@" fixes their order: HTTP, text before the "@",
// encoded name, port. Only the last extension counts, so "setup.exe.html" is no executable.
// "mailto:" and "tel:" pass without a warning, unlike other schemes that are not web addresses.
INSTANTIATE_TEST_SUITE_P(
    Cases, Destination,
    ::testing::Values(
        DestinationCase{QStringLiteral("https://shop.test/cart"), {}},
        DestinationCase{QStringLiteral("HTTPS://SHOP.TEST:443/"), {}},
        DestinationCase{QStringLiteral("https://shop.test:8443/"),
                        {{QStringLiteral("shop.test:8443"), kOtherPort}}},
        DestinationCase{QStringLiteral("http://shop.test:80/"),
                        {{QStringLiteral("http://shop.test:80/"), kPlainHttp}}},
        DestinationCase{QStringLiteral("http://bank.test@evil.test/login"),
                        {{QStringLiteral("http://bank.test@evil.test/login"), kPlainHttp},
                         {QStringLiteral("Actual destination host: evil.test"), kUserInfo}}},
        DestinationCase{QStringLiteral("javascript:alert(1)"),
                        {{QStringLiteral("javascript:"), kActiveScheme}}},
        DestinationCase{QStringLiteral("data:text/html,hi"), {{QStringLiteral("data:"), kActiveScheme}}},
        DestinationCase{QStringLiteral("file:///etc/passwd"), {{QStringLiteral("file:"), kActiveScheme}}},
        DestinationCase{QStringLiteral("mailto:a@b.test"), {}},
        DestinationCase{QStringLiteral("tel:+15551234"), {}},
        DestinationCase{QStringLiteral("ftp://files.test/x"), {{QStringLiteral("ftp:"), kCustomScheme}}},
        DestinationCase{QStringLiteral("blob:https://shop.test/1"),
                        {{QStringLiteral("blob:"), kCustomScheme}}},
        DestinationCase{QStringLiteral("https://xn--pple-43d.test/"),
                        {{QStringLiteral("xn--pple-43d.test"), kEncodedName}}},
        // Under .com Qt decodes the name for display; the check still sees and shows the encoded one.
        DestinationCase{QStringLiteral("https://xn--pple-43d.com/"),
                        {{QStringLiteral("xn--pple-43d.com"), kEncodedName}}},
        DestinationCase{QStringLiteral("https://\u0430pple.com/login"),
                        {{QStringLiteral("xn--pple-43d.com"), kEncodedName}}},
        DestinationCase{QStringLiteral("http://user@xn--pple-43d.org:8080/"),
                        {{QStringLiteral("http://user@xn--pple-43d.org:8080/"), kPlainHttp},
                         {QStringLiteral("Actual destination host: xn--pple-43d.org"), kUserInfo},
                         {QStringLiteral("xn--pple-43d.org"), kEncodedName},
                         {QStringLiteral("xn--pple-43d.org:8080"), kOtherPort}}},
        DestinationCase{QStringLiteral("https://10.0.0.1/"), {{QStringLiteral("10.0.0.1"), kNumericHost}}},
        DestinationCase{QStringLiteral("https://[2001:db8::1]/"),
                        {{QStringLiteral("2001:db8::1"), kNumericHost}}},
        DestinationCase{QStringLiteral("https://dl.test/Setup.EXE"),
                        {{QStringLiteral("Setup.EXE"), kExecutable}}},
        DestinationCase{QStringLiteral("https://dl.test/setup.exe.html"), {}},
        // Linux's own executables and packages count as well.
        DestinationCase{QStringLiteral("https://dl.test/get/install.sh"),
                        {{QStringLiteral("install.sh"), kExecutable}}},
        DestinationCase{QStringLiteral("https://dl.test/Tool.AppImage"),
                        {{QStringLiteral("Tool.AppImage"), kExecutable}}},
        DestinationCase{QStringLiteral("https://dl.test/pkg.deb"),
                        {{QStringLiteral("pkg.deb"), kExecutable}}},
        DestinationCase{QStringLiteral("/relative/path"), {{QStringLiteral("/relative/path"), kUnresolved}}},
        DestinationCase{QStringLiteral("http://[bad"), {{QStringLiteral("http://[bad"), kUnresolved}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A form counts as sensitive through its password or payment field. This sets the first and leaves
// the second at its default.
ObservedFormSignal passwordForm(const char* action) {
  return ObservedFormSignal{.actionUrl = test::text(action), .hasPasswordField = true};
}

TEST(PageSafetyForms, CheckOnlySensitiveFormsAndNameTheirKind) {
  ObservedProductivityPage page = pageAt(QStringLiteral("https://shop.test/login"));
  // The search form points to plain HTTP and another host, which would give two warnings if its
  // lack of sensitive fields did not exclude it. The empty action resolves to the page itself,
  // which is HTTPS and the same origin.
  page.forms = {ObservedFormSignal{.actionUrl = QStringLiteral("http://search.test/")}, passwordForm("")};
  EXPECT_TRUE(signalsOf(page).empty()) << "a plain form is skipped and an empty action posts to the page";

  page.forms = {passwordForm("http://collect.test/p")};
  const QString observed = QStringLiteral("Observed password form; action host: collect.test");
  // One form can give two warnings with the same observed text, the unencrypted target before the
  // different origin.
  EXPECT_EQ(signalsOf(page), (Signals{{observed, kPlainHttpForm}, {observed, kOtherOrigin}}));

  // The script action has no host to compare, so it gives only the warning about a missing
  // ordinary action. The relative "/pay" resolves against the page to the same origin over HTTPS
  // and adds nothing, although the form has both kinds of field.
  page.forms = {
      ObservedFormSignal{.actionUrl = QStringLiteral("javascript:void(0)"), .hasPaymentField = true},
      ObservedFormSignal{
          .actionUrl = QStringLiteral("/pay"), .hasPasswordField = true, .hasPaymentField = true}};
  EXPECT_EQ(signalsOf(page), (Signals{{QStringLiteral("Observed payment form action"), kNoOrdinaryAction}}));
}

TEST(PageSafetyForms, AFormOnAPlainHttpPageIsExposedEvenWhenItPostsOverHttps) {
  ObservedProductivityPage page = pageAt(QStringLiteral("http://shop.test/login"));
  page.forms = {passwordForm("https://shop.test/session")};
  const Signals found = signalsOf(page);
  // Stops here if the count is wrong, because the checks below index into the list. The first
  // entry belongs to the page's own HTTP address.
  ASSERT_EQ(found.size(), 3U);
  // The target uses HTTPS, so this warning can only come from the page: whoever can change the
  // page in transit can also change its form.
  EXPECT_EQ(found[1],
            std::make_pair(QStringLiteral("Observed password form; action host: shop.test"), kPlainHttpForm));
  EXPECT_EQ(found[2].second, kOtherOrigin) << "http and https are different origins";
}

TEST(PageSafetyScripts, ListInsecureAndForeignHostsOnceEachInOrder) {
  ObservedProductivityPage page = pageAt(QStringLiteral("https://www.shop.test/"));
  page.scriptUrls = {QStringLiteral("/app.js"),
                     QStringLiteral("http://cdn.shop.test/a.js"),
                     QStringLiteral("https://cdn.shop.test/b.js"),
                     QStringLiteral("https://tracker.test/t.js"),
                     QStringLiteral("data:text/javascript,1"),
                     QStringLiteral("http://[bad")};
  // Six entries and 94 more make 100, so the one added next is number 101. Its host is missing
  // from the expected list, which shows that only the first hundred scripts are read.
  for (int i = 0; i < 94; ++i) page.scriptUrls.append(QStringLiteral("/more.js"));
  page.scriptUrls.append(QStringLiteral("https://late.test/never-read.js"));
  // Guards the count itself. If someone removed an entry above, the late script would slip inside
  // the limit and the test would fail for a confusing reason.
  ASSERT_EQ(page.scriptUrls.size(), 101);
  EXPECT_EQ(signalsOf(page), (Signals{{QStringLiteral("cdn.shop.test"), kInsecureScripts},
                                      {QStringLiteral("cdn.shop.test, tracker.test"), kForeignScripts}}));
}

// Without a valid page address there is no base to resolve "/b.js" against and no host that
// "cdn.test" could differ from, so the warning about the address is the only one.
TEST(PageSafetyScripts, WithoutAPageAddressOnlyAbsoluteScriptsAreReadAndNoneIsForeign) {
  ObservedProductivityPage page = pageAt(QStringLiteral("http://[bad"));
  page.scriptUrls = {QStringLiteral("https://cdn.test/a.js"), QStringLiteral("/b.js")};
  EXPECT_EQ(signalsOf(page), (Signals{{QStringLiteral("http://[bad"), kUnresolved}}));
}

TEST(PageSafetyReport, EscapesObservedValuesAndEndsWithTheLimitations) {
  // The closing text that both full reports below share. Its leading line break makes the blank
  // line that separates it from the part above.
  const QString limitations = QStringLiteral(
      "\nThis explanation uses observed URL, form structure and script URLs only. No malware scan, "
      "reputation "
      "lookup, certificate validation or script execution analysis was performed.\n"
      "\nHTTPS protects transport; it does not prove that a site, seller or download is trustworthy.\n");

  // With no warnings the report says so in a sentence of its own, has no list, and still ends with
  // the limitations.
  const PageSafetyExplanation clean =
      BrowserProductivityTools::inspectPage(pageAt(QStringLiteral("https://a.test/")));
  EXPECT_EQ(
      clean.toMarkdown(),
      QStringLiteral("# Page and link check\n\nObserved URL: https://a.test/\n\n"
                     "No suspicious signals were identified in the available observations. This does not "
                     "establish that the page or link is safe.\n") +
          limitations);

  // The underscore in the address comes out as "\_", since Markdown could otherwise read it as
  // emphasis. The scheme and its explanation need no escaping.
  const PageSafetyExplanation one =
      BrowserProductivityTools::inspectPage(pageAt(QStringLiteral("ftp://a.test/x_y")));
  EXPECT_EQ(
      one.toMarkdown(),
      QStringLiteral("# Page and link check\n\nObserved URL: ftp://a.test/x\\_y\n\n"
                     "1 observable signal deserve attention. These observations do not establish whether the "
                     "page or link is malicious.\n\n"
                     "- This destination uses a custom scheme and may launch another application.\n"
                     "  Observed: ftp:\n") +
          limitations);

  // Plain HTTP and the numeric host make the two warnings behind the plural.
  const PageSafetyExplanation two =
      BrowserProductivityTools::inspectPage(pageAt(QStringLiteral("http://10.0.0.1/<b>")));
  EXPECT_TRUE(two.summary().startsWith(QStringLiteral("2 observable signals deserve attention.")));
  // An angle bracket from the address must not reach the Markdown as it is, where "<b>" could be
  // taken for an HTML tag. The check covers the whole text, because the address is shown at the
  // top and again under the HTTP warning.
  EXPECT_FALSE(two.toMarkdown().contains(u'<'));
}

}  // namespace
