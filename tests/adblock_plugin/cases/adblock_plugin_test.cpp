/*
 * Drives the ad-block handler over its method channel, as the app does, and judges it by what
 * comes back and by what real pages do. The page tests configure blocking, load a fixture page
 * through the fake server and then look at two traces: the requests that reached the server and
 * the computed display of elements in the page. Hiding runs separately from the load, so those
 * tests poll for it instead of reading once. The other tests need no page: they check status,
 * notices, popup answers, refused settings and a handler that has no library.
 */
#include "adblock_plugin_fixture.h"
#include "clobbering_elements.h"
#include "event_wait.h"

#include "engine/channel_exceptions.h"

namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using test::AdblockPluginTest;
using test::FakeReply;

// A script and an image whose paths the embedded EasyList blocks (/admanager.js$script and
// /ads/banners/*$image), an element with a class it hides (##.ad_banner), and a plain image and element
// that nothing names.
const QByteArray kFixturePage =
    "<html><head><title>Fixture</title><script src=\"/admanager.js\"></script></head><body>"
    "<div class=\"ad_banner\" id=\"advert\">Advert</div><div class=\"story\" id=\"story\">Story</div>"
    "<img src=\"/ads/banners/top.png\"><img src=\"/logo.png\"></body></html>";

// Gives a list of three: whether the hiding style element exists, then the display of the advert
// and of the story. Readers go through toList().value(n), which gives an invalid QVariant when the
// list is too short, so a script without a result reads as "not yet" and polling goes on.
const QString kHiddenState = QStringLiteral(
    "[document.getElementById('__varnel_ad_filter') !== null,"
    " getComputedStyle(document.getElementById('advert')).display,"
    " getComputedStyle(document.getElementById('story')).display]");

// Serves one page with two listed and two unlisted resources, so that a test can tell filtering
// from a server that was not reached.
class AdblockPageTest : public AdblockPluginTest {
 protected:
  // The base must be set up first, since it makes the messengers and the handler. Its TearDown
  // also takes back the application-wide proxy set here. Routes use full addresses because that is
  // what a browser sends to an HTTP proxy.
  void SetUp() override {
    AdblockPluginTest::SetUp();
    // The bytes are no complete image. The tests count the request for it and never look at the
    // picture.
    const FakeReply pixel = FakeReply::text(QByteArray("GIF89a"), 200, "image/gif");
    proxyThroughServer();
    server_.route("GET", fixturePath("/page"),
                  FakeReply::text(kFixturePage, 200, "text/html; charset=utf-8"));
    server_.route("GET", fixturePath("/admanager.js"),
                  FakeReply::text("window.adLoaded = true;", 200, "text/javascript"));
    server_.route("GET", fixturePath("/ads/banners/top.png"), pixel);
    server_.route("GET", fixturePath("/logo.png"), pixel);
  }

  // Compares the whole absolute address, since the server acts as a proxy, so the argument is the
  // bare path without the origin.
  int requestsFor(const QByteArray& path) const {
    int count = 0;
    for (const test::FakeRequest& request : server_.requests()) {
      count += request.path == fixturePath(path) ? 1 : 0;
    }
    return count;
  }
};

// A tab of the private browsing session, which has a profile name of its own, is filtered as any tab.
class FilteredPageTest : public AdblockPageTest,
                         public ::testing::WithParamInterface<std::optional<QString>> {};

// The plain image and the story are the controls: the image's one request shows that images do
// reach the server, and the story's "block" shows that the rules hide by class and not everything.
TEST_P(FilteredPageTest, BlockingOnKeepsListedRequestsFromTheServerAndHidesListedElements) {
  configure(true, {});
  QWebEnginePage* page = createPage(GetParam());
  ASSERT_TRUE(load(page, fixtureUrl("/page")));
  // The end of the load does not promise that the hiding rules are in, so the style element is
  // awaited before the displays are read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(page, kHiddenState).toList().value(0).toBool(); },
                              test::kEventWaitMs));

  const QVariantList state = evaluate(page, kHiddenState).toList();
  EXPECT_EQ(state.value(1).toString(), "none");
  EXPECT_EQ(state.value(2).toString(), "block");
  EXPECT_EQ(requestsFor("/admanager.js"), 0);
  EXPECT_EQ(requestsFor("/ads/banners/top.png"), 0);
  EXPECT_EQ(requestsFor("/logo.png"), 1);
  EXPECT_EQ(requestsFor("/page"), 1);
}

INSTANTIATE_TEST_SUITE_P(Views, FilteredPageTest,
                         ::testing::Values(std::nullopt, QStringLiteral("VarnelPrivate_session")),
                         [](const ::testing::TestParamInfo<std::optional<QString>>& info) {
                           // Tests whether the optional holds a name, not whether the name is
                           // empty.
                           return std::string(info.param ? "PrivateSessionTab" : "PrivateTab");
                         });

// A form whose fields are named "id" and "classList" stands in them for the form's own properties.
TEST_F(AdblockPageTest, ListedElementsAreHiddenOnAPageThatNamesElementsAfterWhatIsRead) {
  // The listed element stands beside the clobbering ones, so a hiding script that fails while
  // collecting ids and classes would leave the advert visible.
  server_.route("GET", fixturePath("/clobbered"),
                FakeReply::text("<html><head><title>Fixture</title></head><body>"
                                "<div class=\"ad_banner\" id=\"advert\">Advert</div>"
                                "<div class=\"story\" id=\"story\">Story</div>" +
                                    test::kClobberingElements + "</body></html>",
                                200, "text/html; charset=utf-8"));
  configure(true, {});
  QWebEnginePage* page = createPage();
  ASSERT_TRUE(load(page, fixtureUrl("/clobbered")));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return evaluate(page, kHiddenState).toList().value(0).toBool(); }, 30000));
  EXPECT_EQ(evaluate(page, kHiddenState).toList().value(1).toString(), "none");
}

// signInProfile has a default so that the cases for ordinary tabs can leave it out.
struct UnfilteredCase {
  const char* name;
  bool enabled;
  QStringList allowedHosts;
  std::optional<QString> signInProfile = std::nullopt;
};

class UnfilteredPageTest : public AdblockPageTest, public ::testing::WithParamInterface<UnfilteredCase> {};

// The opposite of the filtered test on the same page: the listed script and image must each arrive
// once and the advert must keep its display.
TEST_P(UnfilteredPageTest, EveryRequestArrivesAndNothingIsHidden) {
  configure(GetParam().enabled, GetParam().allowedHosts);
  QWebEnginePage* page = createPage(GetParam().signInProfile);
  ASSERT_TRUE(load(page, fixtureUrl("/page")));
  // Four requests are the page, its script and its two images. With any of them blocked, this wait
  // would fail.
  ASSERT_TRUE(server_.waitForRequests(4));
  // A pass that would hide something runs right after the load; give it the time it takes.
  QTest::qWait(500);

  // A false first value means that no style element was put in at all, which is stricter than the
  // advert merely being visible.
  const QVariantList state = evaluate(page, kHiddenState).toList();
  EXPECT_FALSE(state.value(0).toBool());
  EXPECT_EQ(state.value(1).toString(), "block");
  EXPECT_EQ(requestsFor("/admanager.js"), 1);
  EXPECT_EQ(requestsFor("/ads/banners/top.png"), 1);
}

// Each case has a single reason not to filter. The capitals and trailing dot check that
// "Ads-Fixture.TEST." is taken as the page's host ads-fixture.test. BlockingOff and SignInView
// allow no host, so the switch and the kind of view must decide by themselves.
INSTANTIATE_TEST_SUITE_P(
    Settings, UnfilteredPageTest,
    ::testing::Values(
        UnfilteredCase{"HostAllowed", true, {QStringLiteral("ads-fixture.test")}},
        UnfilteredCase{"HostAllowedInCapitalsWithTrailingDot", true, {QStringLiteral("Ads-Fixture.TEST.")}},
        UnfilteredCase{"BlockingOff", false, {}},
        // The sign-in view carries neither the filter nor the hiding script, whatever the settings.
        UnfilteredCase{"SignInView", true, {}, QStringLiteral("VarnelAuth_state")}),
    [](const ::testing::TestParamInfo<UnfilteredCase>& info) { return std::string(info.param.name); });

TEST_F(AdblockPageTest, ElementsAreHiddenOnceTheContentIsParsedBeforeThePageHasLoaded) {
  // An image whose body does not come keeps the page from finishing its load, which holds open the
  // time between parsed content and loadFinished.
  FakeReply stalled = FakeReply::text(QByteArray("GIF89a"), 200, "image/gif");
  stalled.stallAfterHead = true;
  server_.route("GET", fixturePath("/stalled.gif"), stalled);
  server_.route("GET", fixturePath("/slow"),
                FakeReply::text("<html><body><div class=\"ad_banner\" id=\"advert\">Advert</div>"
                                "<img src=\"/stalled.gif\"></body></html>",
                                200, "text/html; charset=utf-8"));
  configure(true, {});
  QWebEnginePage* page = createPage();
  bool loaded = false;
  QObject::connect(page, &QWebEnginePage::loadFinished, [&loaded] { loaded = true; });
  // The fixture's load() would wait for loadFinished, which is held back here, so the page is
  // started directly.
  page->load(fixtureUrl("/slow"));

  // Polling starts before the document has been parsed, when the advert may not exist yet; the
  // empty string then stands for "not there" and keeps getComputedStyle from throwing on null.
  const QString advertDisplay = QStringLiteral(
      "document.getElementById('advert') ? getComputedStyle(document.getElementById('advert')).display : ''");
  EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(page, advertDisplay).toString() == "none"; },
                              test::kEventWaitMs));
  // Checked after the advert is hidden: had the load ended by now, the hiding could have come from
  // a pass at its end.
  EXPECT_FALSE(loaded);
}

// The page starts with nothing to hide, so the late element can get its display only from a pass
// made after the load.
TEST_F(AdblockPageTest, SameDocumentAddressChangeHidesElementsAddedSinceTheLoad) {
  server_.route("GET", fixturePath("/plain"),
                FakeReply::text("<html><body><div id=\"story\">Story</div></body></html>", 200,
                                "text/html; charset=utf-8"));
  configure(true, {});
  QWebEnginePage* page = createPage();
  ASSERT_TRUE(load(page, fixtureUrl("/plain")));

  // pushState changes the address without loading a document, so no loadFinished follows to set
  // off a new pass. The closing "true" gives the script a plain value to return.
  evaluate(page, QStringLiteral("const late = document.createElement('div'); late.id = 'late';"
                                "late.className = 'ad_banner'; document.body.appendChild(late);"
                                "history.pushState({}, '', '/plain#next'); true"));
  const QString lateDisplay = QStringLiteral("getComputedStyle(document.getElementById('late')).display");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return evaluate(page, lateDisplay).toString() == "none"; }, test::kEventWaitMs));
}

TEST_F(AdblockPageTest, AllowingTheHostLaterRemovesTheHidingRules) {
  configure(true, {});
  QWebEnginePage* page = createPage();
  ASSERT_TRUE(load(page, fixtureUrl("/page")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(page, kHiddenState).toList().value(0).toBool(); },
                              test::kEventWaitMs));

  // The page is not reloaded between the two settings, so the change must reach a document that is
  // already open.
  configure(true, {QStringLiteral("ads-fixture.test")});
  // Waits on the advert's display and not on the style element, so it holds whether that element
  // is removed or only emptied.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return evaluate(page, kHiddenState).toList().value(1).toString() == "block"; },
                      test::kEventWaitMs));
}

TEST_F(AdblockPageTest, HandlerMadeAfterThePageFiltersItAndStopsWhenDestroyed) {
  // The handler made by the fixture goes first, so that the page is created while none exists.
  // Assigning the new one without this would also construct it while the old one still held the
  // same channel.
  adblock_.reset();
  QWebEnginePage* page = createPage();
  adblock_ = std::make_unique<plugins::adblock::AdblockPlugin>(hostMessenger(), library_);
  // Requests are judged by the lists once the engine is settled, so the wait made in SetUp is
  // repeated for the new handler.
  ASSERT_TRUE(QTest::qWaitFor([this] { return adblock_->engineSettled(); }, kEngineBuildTimeoutMs));
  configure(true, {});
  ASSERT_TRUE(load(page, fixtureUrl("/page")));
  EXPECT_EQ(requestsFor("/admanager.js"), 0);

  adblock_.reset();
  ASSERT_TRUE(load(page, fixtureUrl("/page?again")));
  // The first load left this count at 0, so the one request comes from the second load, with the
  // handler gone.
  EXPECT_EQ(requestsFor("/admanager.js"), 1);
}

TEST_F(AdblockPluginTest, StatusReportsTheEmbeddedBundle) {
  const EncodableValue status = call(QStringLiteral("status"));
  ASSERT_TRUE(status.isMap());
  EXPECT_EQ(status.lookup(QStringLiteral("available"))->toBool(), true);
  EXPECT_EQ(status.lookup(QStringLiteral("updatesConfigured"))->toBool(), false);
  EXPECT_EQ(status.lookup(QStringLiteral("version"))->toInt(), library_->bundleVersion());
  // Without this, a version of 0 on both sides would pass the comparison above; the check for an
  // empty date below does the same for updatedAt.
  EXPECT_GT(*status.lookup(QStringLiteral("version"))->toInt(), 0);
  EXPECT_EQ(*status.lookup(QStringLiteral("updatedAt"))->asString(), library_->bundleDate());
  EXPECT_FALSE(library_->bundleDate().isEmpty());
}

TEST_F(AdblockPluginTest, LicenceNoticesHoldTheEngineNoticeAndTheListsNotice) {
  const EncodableValue notices = call(QStringLiteral("licenseNotices"));
  const EncodableValue* engineNotice = notices.lookup(plugins::adblock::AdblockPlugin::kEngineNoticeKey);
  const EncodableValue* listsNotice = notices.lookup(plugins::adblock::AdblockPlugin::kListsNoticeKey);
  // lookup gives a null pointer for an absent key, so both the entry and its text are asserted
  // before they are read.
  ASSERT_TRUE(engineNotice && engineNotice->asString());
  ASSERT_TRUE(listsNotice && listsNotice->asString());
  EXPECT_TRUE(engineNotice->asString()->contains(QStringLiteral("Mozilla Public License Version 2.0")));
  EXPECT_TRUE(listsNotice->asString()->contains(QStringLiteral("EasyPrivacy")));
}

// A pageUrl of nullopt is a popup without a known opener, which is sent as a null value and not
// left out of the map.
struct PopupCase {
  const char* name;
  QStringList allowedHosts;
  const char* url;
  std::optional<const char*> pageUrl;
  bool blocked;
};

class PopupCheckTest : public AdblockPluginTest, public ::testing::WithParamInterface<PopupCase> {};

// Blocking is on in each case, so the answer turns on the address and the opener: popcash.net is
// blocked from news.example, let through once news.example is allowed, and blocked again when
// there is no opener to allow it.
TEST_P(PopupCheckTest, AnswersFromTheListsAndTheOpenersHost) {
  configure(true, GetParam().allowedHosts);
  const EncodableValue pageUrl = GetParam().pageUrl ? EncodableValue(*GetParam().pageUrl) : EncodableValue();
  const EncodableValue answer =
      call(QStringLiteral("shouldBlockNavigation"),
           EncodableMap{{EncodableValue("url"), GetParam().url}, {EncodableValue("pageUrl"), pageUrl}});
  EXPECT_EQ(answer.toBool(), GetParam().blocked);
}

// ||popcash.net^$popup is one of EasyList's popup rules.
INSTANTIATE_TEST_SUITE_P(
    Popups, PopupCheckTest,
    ::testing::Values(PopupCase{"ListedPopup", {}, "https://popcash.net/go", "https://news.example/", true},
                      PopupCase{
                          "PlainPage", {}, "https://example.org/article", "https://news.example/", false},
                      PopupCase{"OpenerAllowed",
                                {QStringLiteral("news.example")},
                                "https://popcash.net/go",
                                "https://news.example/",
                                false},
                      PopupCase{"NoOpener", {}, "https://popcash.net/go", std::nullopt, true},
                      PopupCase{"NotAWebAddress", {}, "about:blank", "https://news.example/", false}),
    [](const ::testing::TestParamInfo<PopupCase>& info) { return std::string(info.param.name); });

// code is the error code the app's end must receive, not a message.
struct RefusedConfigureCase {
  const char* name;
  EncodableValue arguments;
  const char* code;
};

class RefusedConfigureTest : public AdblockPluginTest,
                             public ::testing::WithParamInterface<RefusedConfigureCase> {};

// Blocking is switched off first because the refused maps ask for it to be on: if "enabled" were
// applied before the hosts were checked, the popup at the end would be blocked.
TEST_P(RefusedConfigureTest, AnswersWithAnErrorAndKeepsTheSettings) {
  configure(false, {});
  try {
    call(QStringLiteral("configure"), GetParam().arguments);
    // FAIL returns from the test, so what follows the try block runs after a refusal and not after
    // an accepted call.
    FAIL() << "configure was accepted";
  } catch (const engine::PlatformException& error) {
    EXPECT_EQ(error.code(), GetParam().code);
  }
  // Blocking stays off: a listed popup is let through.
  const EncodableValue answer = call(
      QStringLiteral("shouldBlockNavigation"),
      EncodableMap{{EncodableValue("url"), "https://popcash.net/go"}, {EncodableValue("pageUrl"), nullptr}});
  EXPECT_EQ(answer.toBool(), false);
}

// The two codes separate content from shape: a list of texts holding an impossible host gives
// configure_failed, while a wrong type or a missing entry gives bad_arguments. HostWithSpace puts
// a good host before the bad one, so the list must be refused as a whole.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedConfigureTest,
    ::testing::Values(
        RefusedConfigureCase{"HostWithSpace",
                             EncodableMap{{EncodableValue("enabled"), true},
                                          {EncodableValue("allowedHosts"),
                                           engine::EncodableList{"good.example", "bad host.example"}}},
                             "configure_failed"},
        RefusedConfigureCase{"HostNotText",
                             EncodableMap{{EncodableValue("enabled"), true},
                                          {EncodableValue("allowedHosts"), engine::EncodableList{1}}},
                             "bad_arguments"},
        RefusedConfigureCase{"NoHostList", EncodableMap{{EncodableValue("enabled"), true}}, "bad_arguments"},
        RefusedConfigureCase{"NotAMap", EncodableValue(true), "bad_arguments"}),
    [](const ::testing::TestParamInfo<RefusedConfigureCase>& info) { return std::string(info.param.name); });

// A null library must still leave a handler that answers: status says unavailable, a listed popup
// is let through, and the notices lack the engine's entry. The plugin is declared after the
// messengers, so it is destroyed before the one it points to.
TEST(AdblockPluginWithoutLibrary, AnswersWithProtectionUnavailable) {
  auto [app, host] = engine::Messenger::createPair();
  const plugins::adblock::AdblockPlugin plugin(host.get(), nullptr);
  // A path that cannot be loaded gives an empty result and no exception, the same null the plugin
  // is built with here.
  EXPECT_FALSE(
      plugins::adblock::AdblockLibrary::load(QStringLiteral("/nonexistent/libvarnel_adblock_windows.so")));
  const engine::MethodChannel channel(plugins::adblock::AdblockPlugin::kChannel, app.get());

  const EncodableValue status = test::runTask(channel.invokeMethod(QStringLiteral("status")));
  EXPECT_EQ(status.lookup(QStringLiteral("available"))->toBool(), false);
  const EncodableValue arguments(
      EncodableMap{{EncodableValue("url"), "https://popcash.net/go"}, {EncodableValue("pageUrl"), nullptr}});
  EXPECT_EQ(test::runTask(channel.invokeMethod(QStringLiteral("shouldBlockNavigation"), arguments)).toBool(),
            false);
  const EncodableValue notices = test::runTask(channel.invokeMethod(QStringLiteral("licenseNotices")));
  EXPECT_EQ(notices.lookup(plugins::adblock::AdblockPlugin::kEngineNoticeKey), nullptr);
}

}  // namespace
