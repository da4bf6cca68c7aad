/*
 * Exercises the ad block service from the app's end of a messenger pair, with a scripted handler
 * in the place of the native side and an in-memory store for the settings. A test fills the
 * answers and the stored values first and then builds the service, whose load pushes the settings
 * with "configure" and, if that succeeds, asks for "status". After that it checks the recorded
 * calls, the store and the service's getters against each other. Answers are looked up at the time
 * of each call, so a test can let the load succeed and make a later call fail. The host rules and
 * the licence entries are checked through static functions that need no service.
 */
#include "varnel/browser/ad_block_service.h"
#include "engine/channel_exceptions.h"
#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "foundation/errors.h"
#include "foundation/preferences/memory_preference_store.h"
#include "held_store.h"
#include "run_task.h"

#include <gtest/gtest.h>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using varnel::browser::AdBlockService;

// What the fake native side answers to one method.
struct Answer {
  // A default Answer is a success with a null value, and the handler falls back to it.
  enum class Kind { value, error, notImplemented } kind = Kind::value;
  EncodableValue value;

  static Answer with(EncodableValue value) { return Answer{Kind::value, std::move(value)}; }
  static Answer failure() { return Answer{Kind::error, {}}; }
};

// The app's end talks to a fake "varnel/adblock" handler on the host's end, which records every call.
// Without install() nobody serves the channel, as in a build without the native handler.
class AdBlockServiceTest : public ::testing::Test {
 protected:
  // Answers "status" with available = true, so a test about something else gets a working service
  // by calling install() alone. No other method is scripted here.
  void SetUp() override {
    auto [app, host] = engine::Messenger::createPair();
    app_ = std::move(app);
    host_ = std::move(host);
    foundation::PreferenceStore::setSource(held_.source());
    answers_[QStringLiteral("status")] = Answer::with(EncodableMap{{EncodableValue("available"), true}});
  }

  // The source was taken from held_, a member of this fixture, but set on the class itself. It is
  // replaced here, before the members are destroyed, so that the next test does not reach into a
  // dead fixture.
  void TearDown() override { foundation::PreferenceStore::setSource({}); }

  void install() {
    // This object ends with install(), while the handler goes on answering on host_ afterwards.
    const engine::MethodChannel channel(AdBlockService::kChannel, host_.get());
    channel.setMethodCallHandler([this](const engine::MethodCall& call, const engine::MethodResult& result) {
      // Recorded before the answer is chosen, so calls that end in an error are counted too.
      calls_.push_back({call.method, call.arguments});
      const auto found = answers_.find(call.method);
      // A method without an entry succeeds with null. That is why "configure" works in tests that
      // never mention it.
      const Answer answer = found == answers_.end() ? Answer{} : found->second;
      switch (answer.kind) {
        case Answer::Kind::value:
          result.success(answer.value);
          break;
        case Answer::Kind::error:
          result.error(QStringLiteral("native_failure"), QStringLiteral("The native side failed."));
          break;
        case Answer::Kind::notImplemented:
          result.notImplemented();
          break;
      }
    });
  }

  // Builds the service and runs its load to the end. Whatever the load should see, scripted
  // answers as well as stored values, has to be in place before this call; an answer changed
  // afterwards only affects later calls.
  std::shared_ptr<AdBlockService> readyService() {
    auto service = std::make_shared<AdBlockService>(app_.get());
    test::runTask(service->ready());
    return service;
  }

  // Collects the arguments of the recorded calls to one method, oldest first. The pointers lead
  // into calls_, so use them before another call is recorded: push_back may move the elements.
  std::vector<const EncodableValue*> argumentsOf(const QString& method) const {
    std::vector<const EncodableValue*> found;
    for (const auto& [name, arguments] : calls_) {
      if (name == method) {
        found.push_back(&arguments);
      }
    }
    return found;
  }

  // Builds the arguments that a "configure" call is expected to carry. Both settings are in it
  // even if only one was changed, and the order of the hosts counts in the comparison.
  static EncodableValue configureArguments(bool enabled, const QStringList& hosts) {
    EncodableList list;
    for (const QString& host : hosts) {
      list.emplace_back(host);
    }
    return EncodableMap{{EncodableValue("enabled"), enabled},
                        {EncodableValue("allowedHosts"), std::move(list)}};
  }

  // Declared before held_, which is built on its address. Tests use it directly to plant raw
  // values and to look at what was written.
  foundation::MemoryPreferenceStore store_;
  // Stands between the service and store_. After holdNext() the load waits until release(), which
  // lets a test look at the service halfway through.
  test::HeldStore held_{&store_};
  std::map<QString, Answer> answers_;
  std::vector<std::pair<QString, EncodableValue>> calls_;
  std::unique_ptr<engine::Messenger> app_;
  // The handler from install() is registered on this end. As the last member it is destroyed
  // first, before answers_ and calls_, which the handler uses.
  std::unique_ptr<engine::Messenger> host_;
};

// One reply to "status" and what the getters must return after it. A row that leaves out version
// or updatedAt expects them to be empty; they are not skipped.
struct StatusCase {
  const char* name;
  Answer status;
  bool available;
  QString text;
  std::optional<qint64> version = std::nullopt;
  std::optional<QString> updatedAt = std::nullopt;
};

class StatusTextTest : public AdBlockServiceTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTextTest, ReadsTheNativeStatus) {
  install();
  // Replaces the answer from SetUp and must come before readyService(), because the load is what
  // asks for the status.
  answers_[QStringLiteral("status")] = GetParam().status;
  const auto service = readyService();

  EXPECT_EQ(service->available(), GetParam().available);
  EXPECT_EQ(service->statusText(), GetParam().text);
  EXPECT_EQ(service->version(), GetParam().version);
  const auto updatedAt = service->updatedAt();
  // Compared as ISO text, which carries milliseconds: a reply of 2026-10-27T01:15:00Z is expected
  // back as 2026-10-27T01:15:00.000Z.
  EXPECT_EQ(updatedAt ? std::optional(updatedAt->toIso8601()) : std::nullopt, GetParam().updatedAt);
}

// Builds a reply from the fields a row is about. A field that is not listed is absent from the
// map, not null.
EncodableValue status(std::initializer_list<std::pair<const char*, EncodableValue>> fields) {
  EncodableMap map;
  for (const auto& [key, value] : fields) {
    map.insert(EncodableValue(key), value);
  }
  return map;
}

// The rows fix which text wins: unavailable comes before an update error, and the error before
// "last_known_good". Fields of the wrong type count as missing, so the text "true" does not make
// the service available and the version "7" gives none, while 12.9 is cut to 12. A null reply
// reads as an empty map and thus as unavailable, but an error, a missing implementation or a reply
// that is not a map gives the status-failed text.
INSTANTIATE_TEST_SUITE_P(
    Replies, StatusTextTest,
    ::testing::Values(
        StatusCase{"Bundled", Answer::with(status({{"available", true}})), true,
                   AdBlockService::kBundledText},
        StatusCase{"UpdatesConfigured",
                   Answer::with(status({{"available", true}, {"updatesConfigured", true}})), true,
                   AdBlockService::kVerifiedText},
        StatusCase{"LastKnownGood",
                   Answer::with(status(
                       {{"available", true}, {"updatesConfigured", true}, {"state", "last_known_good"}})),
                   true, AdBlockService::kLastKnownGoodText},
        StatusCase{"UpdateErrorComesBeforeLastKnownGood",
                   Answer::with(status(
                       {{"available", true}, {"lastUpdateError", "timeout"}, {"state", "last_known_good"}})),
                   true, AdBlockService::kUpdateFailedText},
        StatusCase{"EmptyUpdateErrorIsNoError",
                   Answer::with(status({{"available", true}, {"lastUpdateError", ""}})), true,
                   AdBlockService::kBundledText},
        StatusCase{"NotAvailableWinsOverEverything",
                   Answer::with(status({{"available", false}, {"lastUpdateError", "timeout"}})), false,
                   AdBlockService::kUnavailableText},
        StatusCase{"AvailableMustBeTrueNotText", Answer::with(status({{"available", "true"}})), false,
                   AdBlockService::kUnavailableText},
        StatusCase{"NullReplyIsAnEmptyMap", Answer::with(EncodableValue()), false,
                   AdBlockService::kUnavailableText},
        StatusCase{
            "VersionAndDate",
            Answer::with(status(
                {{"available", true}, {"version", 2026102701}, {"updatedAt", "2026-10-27T01:15:00Z"}})),
            true, AdBlockService::kBundledText, 2026102701, QStringLiteral("2026-10-27T01:15:00.000Z")},
        StatusCase{"FractionalVersionKeepsItsIntegerPart",
                   Answer::with(status({{"available", true}, {"version", 12.9}})), true,
                   AdBlockService::kBundledText, 12},
        StatusCase{"VersionAsTextAndUnreadableDateAreIgnored",
                   Answer::with(status({{"available", true}, {"version", "7"}, {"updatedAt", "yesterday"}})),
                   true, AdBlockService::kBundledText},
        StatusCase{"ErrorReply", Answer::failure(), false, AdBlockService::kStatusFailedText},
        StatusCase{"NotImplemented", Answer{Answer::Kind::notImplemented, {}}, false,
                   AdBlockService::kStatusFailedText},
        StatusCase{"ReplyThatIsNotAMap", Answer::with(EncodableValue("ok")), false,
                   AdBlockService::kStatusFailedText}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(AdBlockServiceTest, StatusTextShowsLoadingUntilReady) {
  install();
  // The hold is in place before the service exists, so the load cannot finish before the loading
  // text has been read.
  held_.holdNext();
  const AdBlockService service(app_.get());
  EXPECT_EQ(service.statusText(), AdBlockService::kLoadingText);
  held_.release();
  test::runTask(service.ready());
  EXPECT_EQ(service.statusText(), AdBlockService::kBundledText);
}

TEST_F(AdBlockServiceTest, MissingHandlerCompletesReadyWithProtectionUnavailable) {
  // Without install() the call finds no handler at all. This gives the unavailable text, unlike a
  // handler that answers "not implemented", which gives the status-failed text.
  const auto service = readyService();

  EXPECT_FALSE(service->available());
  EXPECT_EQ(service->statusText(), AdBlockService::kUnavailableText);
  EXPECT_FALSE(
      test::runTask(service->shouldBlockNavigation(QStringLiteral("https://ads.example/"), std::nullopt)));
  // With nobody to push to, configure() still succeeds and stores the choice.
  test::runTask(service->configure({.enabled = false}));
  EXPECT_EQ(store_.getBool(AdBlockService::kEnabledKey), false);
}

TEST_F(AdBlockServiceTest, FailedConfigureDuringLoadCompletesReadyWithProtectionUnavailable) {
  install();
  // Set before the load, so it is the push of the stored settings that fails. Nobody called
  // configure() here, hence ready() completes normally and the failure shows only in the text.
  answers_[QStringLiteral("configure")] = Answer::failure();
  const auto service = readyService();

  EXPECT_FALSE(service->available());
  EXPECT_EQ(service->statusText(), AdBlockService::kStatusFailedText);
  // The status of a native side without the user's settings is not read: it would claim protection.
  EXPECT_TRUE(argumentsOf(QStringLiteral("status")).empty());
  EXPECT_NO_THROW(test::runTask(service->updateFilters()));
  EXPECT_FALSE(
      test::runTask(service->shouldBlockNavigation(QStringLiteral("https://ads.example/"), std::nullopt)));
}

TEST_F(AdBlockServiceTest, FailedConfigureAfterLoadReachesTheCaller) {
  install();
  const auto service = readyService();
  // Set after the load, so only the caller's own change meets the failure. The push comes before
  // the write: the new value is in memory, but the store has not been touched when the exception
  // arrives.
  answers_[QStringLiteral("configure")] = Answer::failure();
  EXPECT_THROW(test::runTask(service->configure({.enabled = false})), engine::PlatformException);
  EXPECT_FALSE(service->enabled());
  EXPECT_FALSE(store_.contains(AdBlockService::kEnabledKey));
}

TEST_F(AdBlockServiceTest, LoadPushesTheStoredSettingsCleaned) {
  install();
  store_.setRaw(AdBlockService::kEnabledKey, false);
  // Four entries become two: "bad host" is refused for its blank, " News.Example " is trimmed and
  // put in lower case, and the second "shop.example" is a duplicate. The order of the rest is
  // kept.
  store_.setRaw(
      AdBlockService::kAllowedHostsKey,
      nlohmann::ordered_json::array({"shop.example", "bad host", " News.Example ", "shop.example"}));
  const auto service = readyService();

  EXPECT_FALSE(service->enabled());
  EXPECT_EQ(service->allowedHosts(), QStringList({"shop.example", "news.example"}));
  const auto pushed = argumentsOf(QStringLiteral("configure"));
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(*pushed[0], configureArguments(false, {"shop.example", "news.example"}));
}

TEST_F(AdBlockServiceTest, LoadWithNothingStoredPushesTheDefaults) {
  install();
  // A text where a list belongs counts as nothing stored. The load then pushes the defaults,
  // blocking on and no allowed hosts.
  store_.setRaw(AdBlockService::kAllowedHostsKey, "not a list");
  const auto service = readyService();
  const auto pushed = argumentsOf(QStringLiteral("configure"));
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(*pushed[0], configureArguments(true, {}));
}

TEST_F(AdBlockServiceTest, ConfigurePushesNotifiesAndStores) {
  install();
  const auto service = readyService();
  int notified = 0;
  const auto subscription = service->listen([&] { ++notified; });

  // Only the hosts are given, so enabled keeps its loaded value, yet both settings are pushed and
  // stored. The three names shrink to one: "Shop.Example" equals the second once it is in lower
  // case, and "a b" is not a host.
  test::runTask(service->configure({.allowedHosts = QStringList{"Shop.Example", "shop.example", "a b"}}));

  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(service->enabled());
  // The load has already pushed once, so back() picks the call that configure() made.
  EXPECT_EQ(*argumentsOf(QStringLiteral("configure")).back(), configureArguments(true, {"shop.example"}));
  EXPECT_EQ(store_.getBool(AdBlockService::kEnabledKey), true);
  EXPECT_EQ(store_.getStringList(AdBlockService::kAllowedHostsKey), QStringList({"shop.example"}));
}

TEST_F(AdBlockServiceTest, FailedStoreReachesTheCallerAndKeepsTheNewValues) {
  install();
  const auto service = readyService();
  // Writes start to fail only after the load. By the time the store refuses, the service and the
  // native side already have the new value, and neither is rolled back.
  store_.setFailWrites(true);
  EXPECT_THROW(test::runTask(service->configure({.enabled = false})), foundation::StateError);
  EXPECT_FALSE(service->enabled());
  EXPECT_EQ(*argumentsOf(QStringLiteral("configure")).back(), configureArguments(false, {}));
}

TEST_F(AdBlockServiceTest, DisposeWhileLoadingStopsEveryNativeCall) {
  install();
  held_.holdNext();
  auto service = std::make_shared<AdBlockService>(app_.get());
  bool configured = false;
  // The coroutine takes the service and the flag as parameters, since those live on in its frame.
  // Captures would belong to the temporary lambda, which is gone after this statement while the
  // task is still waiting.
  auto pending = [](std::shared_ptr<AdBlockService> service, bool& done) -> QCoro::Task<void> {
    co_await service->configure({.enabled = false});
    done = true;
  }(service, configured);
  // Disposed while configure() has started and the load is still held. Once released, the pending
  // call must complete without an exception, but send nothing and store nothing.
  service->dispose();
  held_.release();
  test::runTask(std::move(pending));

  EXPECT_TRUE(configured);
  EXPECT_TRUE(calls_.empty());
  EXPECT_FALSE(store_.contains(AdBlockService::kEnabledKey));
  EXPECT_FALSE(
      test::runTask(service->shouldBlockNavigation(QStringLiteral("https://ads.example/"), std::nullopt)));
  EXPECT_TRUE(calls_.empty());
}

// One reply to a navigation check. `asked` tells whether the native side may be called at all:
// with blocking off the result is false without a call, although the scripted reply would be true.
struct NavigationCase {
  const char* name;
  bool enabled;
  Answer reply;
  bool blocked;
  bool asked;
};

class NavigationCheckTest : public AdBlockServiceTest,
                            public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(NavigationCheckTest, AnswersFromTheNativeSide) {
  install();
  store_.setRaw(AdBlockService::kEnabledKey, GetParam().enabled);
  answers_[QStringLiteral("shouldBlockNavigation")] = GetParam().reply;
  const auto service = readyService();

  EXPECT_EQ(test::runTask(service->shouldBlockNavigation(QStringLiteral("https://pop.example/go"),
                                                         QStringLiteral("https://news.example/"))),
            GetParam().blocked);
  const auto asked = argumentsOf(QStringLiteral("shouldBlockNavigation"));
  // Has to stop the test on a mismatch, because asked[0] is read below.
  ASSERT_EQ(asked.size(), GetParam().asked ? 1u : 0u);
  if (GetParam().asked) {
    EXPECT_EQ(*asked[0], EncodableValue(EncodableMap{{EncodableValue("url"), "https://pop.example/go"},
                                                     {EncodableValue("pageUrl"), "https://news.example/"}}));
  }
}

// Only the reply true blocks in these rows. Null and a native error both let the navigation
// through, so a failing native side does not stop the user from browsing.
INSTANTIATE_TEST_SUITE_P(
    Replies, NavigationCheckTest,
    ::testing::Values(NavigationCase{"Blocked", true, Answer::with(true), true, true},
                      NavigationCase{"Allowed", true, Answer::with(false), false, true},
                      NavigationCase{"NullMeansAllowed", true, Answer::with(EncodableValue()), false, true},
                      NavigationCase{"NativeFailureAllows", true, Answer::failure(), false, true},
                      NavigationCase{"BlockingOffAsksNothing", false, Answer::with(true), false, false}),
    [](const ::testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

struct HostCase {
  QString host;
  bool valid;
};

class HostValidityTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostValidityTest, FollowsTheHostRules) {
  EXPECT_EQ(AdBlockService::isValidHost(GetParam().host), GetParam().valid);
}

// The longest label that is accepted; the row with 64 letters is refused.
const QString kLabel63 = QString(63, u'a');
// Three labels of 63, one of 61 and three dots make 3 * 63 + 61 + 3 = 253 characters, the longest
// name accepted. With one more "b" the last label has 62, still a valid length, so that row is
// refused for its total length alone.
const QString kHost253 = QStringList{kLabel63, kLabel63, kLabel63, QString(61, u'b')}.join(u'.');

// The check takes a name as it stands and repairs nothing: "Example.com" is refused here, while
// normalizedHosts() puts names in lower case first. Ports, schemes and paths are refused as well,
// so a caller must pass the bare host.
INSTANTIATE_TEST_SUITE_P(
    Hosts, HostValidityTest,
    ::testing::Values(HostCase{"example.com", true}, HostCase{"a", true}, HostCase{"1.2.3.4", true},
                      HostCase{"xn--bcher-kva.example", true}, HostCase{"a-b.example", true},
                      HostCase{kLabel63 + ".example", true}, HostCase{QString(64, u'a') + ".example", false},
                      HostCase{kHost253, true}, HostCase{kHost253 + "b", false}, HostCase{"", false},
                      HostCase{"Example.com", false}, HostCase{"-a.example", false},
                      HostCase{"a-.example", false}, HostCase{"a..example", false},
                      HostCase{".example", false}, HostCase{"example.", false},
                      HostCase{"a_b.example", false}, HostCase{"example.com:80", false},
                      HostCase{"https://example.com", false}, HostCase{"example.com/path", false},
                      HostCase{"bücher.example", false}, HostCase{"[::1]", false}));

TEST(AdBlockHostList, KeepsTheFirstThousandDistinctValidHostsInOrder) {
  // These three give one host, as the second and third are equal after trimming and lower case. Of
  // the 1000 places 999 are left, which h0 to h998 fill; h999 to h1004 are dropped.
  QStringList hosts{"bad host", " Shop.Example\t", "shop.example"};
  for (int i = 0; i < 1005; ++i) {
    hosts.append(QStringLiteral("h%1.example").arg(i));
  }
  const QStringList kept = AdBlockService::normalizedHosts(hosts);
  ASSERT_EQ(kept.size(), AdBlockService::kMaxAllowedHosts);
  EXPECT_EQ(kept.front(), "shop.example");
  EXPECT_EQ(kept[1], "h0.example");
  EXPECT_EQ(kept.back(), "h998.example");
}

TEST_F(AdBlockServiceTest, LicenceEntriesCarryTheNativeEngineNotice) {
  install();
  answers_[QStringLiteral("licenseNotices")] =
      Answer::with(EncodableMap{{EncodableValue(AdBlockService::kFilterEngineNoticeKey), "ENGINE NOTICE"},
                                {EncodableValue("filterLists"), "x"}});
  const auto entries = test::runTask(AdBlockService::licenseEntries(app_.get()));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].text.endsWith(QStringLiteral("\n\nENGINE NOTICE")));
  EXPECT_TRUE(entries[0].text.contains(QStringLiteral("Mozilla Public License 2.0 (MPL-2.0)")));
  EXPECT_EQ(entries[1].packages, QStringList({"EasyList", "EasyPrivacy"}));
  EXPECT_TRUE(
      entries[1].text.contains(QStringLiteral("Unmodified list snapshots are distributed under Creative "
                                              "Commons Attribution-ShareAlike 3.0 Unported or later.")));
}

TEST_F(AdBlockServiceTest, LicenceEntriesWithoutHandlerHaveAnEmptyEngineNotice) {
  const auto entries = test::runTask(AdBlockService::licenseEntries(app_.get()));
  ASSERT_EQ(entries.size(), 2u);
  // The entry stays in the list without a native notice and ends with the blank line that would
  // have come before it.
  EXPECT_TRUE(entries[0].text.endsWith(QStringLiteral("\n\n")));
}

TEST_F(AdBlockServiceTest, ProviderDisposesTheServiceWithItsContainer) {
  // Held outside the inner block, so the object outlives its container and can still be asked
  // whether it was disposed.
  std::shared_ptr<AdBlockService> service;
  {
    foundation::ProviderContainer container;
    container.overrideWith(varnel::browser::adBlockMessengerProvider,
                           [this](foundation::Ref&) { return app_.get(); });
    service = container.read(varnel::browser::adBlockProvider);
    EXPECT_EQ(service, container.read(varnel::browser::adBlockProvider));
    EXPECT_FALSE(service->isDisposed());
  }
  EXPECT_TRUE(service->isDisposed());
}

}  // namespace
