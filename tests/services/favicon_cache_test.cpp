/*
 * Runs a FaviconCache against a fake HTTP server and the default icon folder, checking its
 * answers, the requests it makes and the files it leaves. A test registers replies, then calls
 * iconFor, which answers at once with what it has and may start a fetch; the test waits for that
 * fetch to end and asks again. Caches made in one test share the folder but not their memory, so a
 * second cache tells a file hit from a memory hit.
 */
#include "varnel/services/favicon_cache.h"
#include "event_wait.h"

#include "fake_http_server.h"
#include "foundation/async/timer_source.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using varnel::services::FaviconCache;
using varnel::services::FaviconCacheOptions;

// Eight signature bytes and 40 filler bytes, 48 in all. This is no decodable picture, so the tests
// rely on the cache judging an icon by its leading bytes.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'p');

// An empty contentType leaves the header out altogether instead of sending it blank.
FakeReply icon(QByteArray body, QByteArray contentType = "image/png") {
  FakeReply reply;
  reply.body = std::move(body);
  if (!contentType.isEmpty()) {
    reply.headers = {{"Content-Type", contentType}};
  }
  return reply;
}

class FaviconCacheTest : public test::TempDirTest {
 protected:
  // The two lambdas read the fixture when they are called, so flipping allowed_ also affects
  // caches made earlier, and a cache must not outlive its test.
  std::unique_ptr<FaviconCache> make(int concurrency = 4) {
    FaviconCacheOptions options;
    options.mayFetch = [this] { return allowed_; };
    options.folder = FaviconCache::defaultFolder();
    options.iconUrl = [this](const QString& host) { return server_.url("/" + host + "/favicon.ico"); };
    options.maxConcurrentFetches = concurrency;
    return std::make_unique<FaviconCache>(options);
  }
  void serve(const QString& host, FakeReply reply) {
    server_.route("GET", ("/" + host + "/favicon.ico").toUtf8(), std::move(reply));
  }
  // Asks once, then waits until the host's fetch has ended one way or the other.
  std::optional<QByteArray> fetched(FaviconCache& cache, const QString& url, const QString& host) {
    QSignalSpy spy(&cache, &FaviconSource::updated);
    cache.iconFor(url);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cache.isFetching(host); }, test::kEventWaitMs));
    return cache.iconFor(url);
  }
  QString iconFile(const QString& host) const {
    return FaviconCache::defaultFolder() + "/" + FaviconCache::fileNameFor(host);
  }

  using FaviconSource = varnel::services::FaviconSource;
  // The fetch limits pass only when a test moves this clock, so a busy machine cannot end a fetch that
  // the server answers.
  foundation::async::FakeTimerSource timers_;
  // Must stay below timers_: members are destroyed in reverse order, so the override goes before
  // the source it refers to.
  foundation::async::TimerSourceOverride useTimers_{timers_};
  bool allowed_ = true;
  test::FakeHttpServer server_;
};

TEST_F(FaviconCacheTest, FetchesOnceStoresUnderTheHashAndReadsTheFileLater) {
  serve("example.com", icon(kPng));
  auto cache = make();
  QSignalSpy spy(cache.get(), &FaviconSource::updated);
  EXPECT_EQ(fetched(*cache, "https://www.example.com/page", "example.com"), kPng);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.first().first().toString(), QStringLiteral("example.com"));
  EXPECT_EQ(cache->iconFor("https://example.com/other"), kPng);
  EXPECT_EQ(server_.requests().size(), 1);
  EXPECT_EQ(server_.requests().first().header("accept"), QByteArray("image/*,*/*;q=0.8"));
  EXPECT_TRUE(QFile::exists(iconFile("example.com")));
  EXPECT_EQ(FaviconCache::fileNameFor("example.com").size(), 64);

  // The new cache has nothing in memory. As the count is still 1 afterwards, its icon came from
  // the file.
  auto later = make();
  EXPECT_EQ(fetched(*later, "https://example.com/", "example.com"), kPng);
  EXPECT_EQ(server_.requests().size(), 1);
}

TEST_F(FaviconCacheTest, SwitchedOffMeansNoTrafficButDiskWarmingWorks) {
  serve("example.com", icon(kPng));
  auto first = make();
  ASSERT_EQ(fetched(*first, "https://example.com/", "example.com"), kPng);
  server_.clearRequests();

  allowed_ = false;
  auto cache = make();
  // Gives nothing although the first cache left a file for this host; the icon is there only after
  // warmFromDisk below.
  EXPECT_FALSE(cache->iconFor("https://example.com/").has_value());
  EXPECT_FALSE(cache->iconFor("https://other.example/").has_value());
  // No event marks a request that never comes, so a wrong one gets 100 ms of real time to show up.
  QTest::qWait(100);
  EXPECT_FALSE(cache->isFetching("example.com"));
  EXPECT_TRUE(server_.requests().isEmpty());
  cache->warmFromDisk({"https://example.com/a"});
  EXPECT_EQ(cache->iconFor("https://example.com/"), kPng);
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(FaviconCacheTest, CutFileIsNotTrusted) {
  serve("example.com", icon(kPng));
  auto first = make();
  ASSERT_EQ(fetched(*first, "https://example.com/", "example.com"), kPng);
  QFile file(iconFile("example.com"));
  // Only the last five bytes go and the start stays intact, so a check of the leading bytes alone
  // would not notice the damage.
  ASSERT_TRUE(file.resize(file.size() - 5));

  // With the network off, a fresh download cannot hide that the cut file was accepted.
  allowed_ = false;
  auto offline = make();
  offline->warmFromDisk({"https://example.com/"});
  EXPECT_FALSE(offline->iconFor("https://example.com/").has_value());

  allowed_ = true;
  serve("example.com", icon(kPng));
  server_.clearRequests();
  // A third cache, so nothing the offline one remembers can play a part. The single request shows
  // that the damaged file leads to a new fetch.
  auto online = make();
  EXPECT_EQ(fetched(*online, "https://example.com/", "example.com"), kPng);
  EXPECT_EQ(server_.requests().size(), 1);
}

// The name becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits and underscores.
struct BadIcon {
  const char* name;
  FakeReply reply;
};

class BadIconReply : public FaviconCacheTest, public ::testing::WithParamInterface<BadIcon> {};

// A failed fetch is announced through updated just like a good one. The host is asked three times,
// twice inside fetched and once more here, yet the server sees one request: the cache remembers
// the failure.
TEST_P(BadIconReply, GivesNoIconAndTheHostIsNotTriedAgain) {
  serve("bad.example", GetParam().reply);
  auto cache = make();
  QSignalSpy spy(cache.get(), &FaviconSource::updated);
  EXPECT_FALSE(fetched(*cache, "https://bad.example/", "bad.example").has_value());
  EXPECT_EQ(spy.count(), 1);
  cache->iconFor("https://bad.example/");
  QTest::qWait(50);
  EXPECT_EQ(server_.requests().size(), 1);
  EXPECT_FALSE(QFile::exists(iconFile("bad.example")));
}

// Each row fails for its own reason. The first body has a valid signature but is 600048 bytes
// long, above 524288. png_as_text has good bytes under a text type, written in mixed case with a
// parameter, while unknown_bytes has an image type over bytes without a known signature.
INSTANTIATE_TEST_SUITE_P(
    Table, BadIconReply,
    ::testing::Values(BadIcon{"over_512_kib", icon(kPng + QByteArray(600000, 'x'))},
                      BadIcon{"empty_body", icon(QByteArray())},
                      BadIcon{"web_page", icon("<html>hello</html>", "text/html")},
                      BadIcon{"png_as_text", icon(kPng, "Text/Plain; charset=utf-8")},
                      BadIcon{"unknown_bytes", icon("abcdefgh", "image/x-icon")},
                      BadIcon{"redirect", FakeReply::redirect(301, "https://elsewhere.example/favicon.ico")},
                      BadIcon{"not_found", FakeReply::text("no", 404)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaviconImageKind, Signatures) {
  // The explicit length matters: read as a C string, this literal would end at its first zero byte
  // and be empty.
  EXPECT_EQ(FaviconCache::imageKind(QByteArray("\x00\x00\x01\x00", 4)), QStringLiteral("ico"));
  EXPECT_EQ(FaviconCache::imageKind(kPng), QStringLiteral("png"));
  EXPECT_EQ(FaviconCache::imageKind("GIF89a"), QStringLiteral("gif"));
  EXPECT_EQ(FaviconCache::imageKind("\xFF\xD8\xFF\xE0"), QStringLiteral("jpeg"));
  // Without a length only the two bytes "BM" arrive, which are too few; the next line passes all
  // four and gets bmp.
  EXPECT_EQ(FaviconCache::imageKind("BM\x00\x00"), QString());
  EXPECT_EQ(FaviconCache::imageKind(QByteArray("BM\x00\x00", 4)), QStringLiteral("bmp"));
  EXPECT_EQ(FaviconCache::imageKind(QByteArray("RIFF\x10\x00\x00\x00WEBPVP8 ", 16)), QStringLiteral("webp"));
  // RIFF and WEBP stand in their places, but nothing follows these 12 bytes, and that is not
  // enough.
  EXPECT_EQ(FaviconCache::imageKind("RIFFxxxxWEBP"), QString());
  EXPECT_EQ(FaviconCache::imageKind("GIF"), QString());
}

TEST(FaviconFileName, NeverADotName) {
  // Used as they are, these hosts would name the folder itself, its parent, a file in a subfolder
  // and nothing at all.
  for (const QString& host : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"), QString()}) {
    const QString name = FaviconCache::fileNameFor(host);
    EXPECT_EQ(name.size(), 64) << host.toStdString();
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
  }
  // Replacing unsafe characters with an underscore would give both hosts the same file.
  EXPECT_NE(FaviconCache::fileNameFor("a_b"), FaviconCache::fileNameFor("a?b"));
}

TEST_F(FaviconCacheTest, AtMostFourFetchesRunAtOnce) {
  FakeReply slow = icon(kPng);
  // The delay keeps the first fetches open while the other hosts are asked for, so the limit is
  // really reached.
  slow.headDelay = 300ms;
  QStringList hosts;
  for (int i = 0; i < 7; ++i) {
    hosts << QStringLiteral("site%1.example").arg(i);
    serve(hosts.last(), slow);
  }
  auto cache = make();
  int mostRunning = 0;
  for (const QString& host : hosts) {
    cache->iconFor("https://" + host + "/");
  }
  // The count is sampled at each poll, the first one before any waiting. Hosts still queued must
  // count as fetching too: with 7 asked and 4 running, the wait would otherwise end before the
  // other 3 had their turn.
  const bool done = QTest::qWaitFor(
      [&] {
        mostRunning = qMax(mostRunning, cache->runningFetches());
        return std::all_of(hosts.begin(), hosts.end(),
                           [&](const QString& h) { return !cache->isFetching(h); });
      },
      test::kEventWaitMs);
  ASSERT_TRUE(done);
  // Exactly 4, so fetching one after another fails as well as exceeding the limit.
  EXPECT_EQ(mostRunning, 4);
  EXPECT_EQ(server_.requests().size(), 7);
  for (const QString& host : hosts) {
    EXPECT_EQ(cache->iconFor("https://" + host + "/"), kPng);
  }
}

TEST_F(FaviconCacheTest, ClearDeletesFilesAndALateFetchStoresNothing) {
  serve("early.example", icon(kPng));
  FakeReply slow = icon(kPng);
  slow.headDelay = 300ms;
  serve("late.example", slow);
  auto cache = make();
  EXPECT_TRUE(fetched(*cache, "https://early.example/", "early.example").has_value());
  cache->iconFor("https://late.example/");
  // Both requests have arrived but the late reply is held back for 300 ms, so clear() falls in the
  // middle of that fetch. The 500 ms wait then outlasts the reply.
  ASSERT_TRUE(server_.waitForRequests(2));
  cache->clear();
  QTest::qWait(500);
  EXPECT_FALSE(QFile::exists(iconFile("early.example")));
  EXPECT_FALSE(QFile::exists(iconFile("late.example")));
  EXPECT_TRUE(QDir(FaviconCache::defaultFolder()).exists());
  // From here a missing icon cannot be fetched again, so an answer could only be a leftover.
  allowed_ = false;
  EXPECT_FALSE(cache->iconFor("https://early.example/").has_value());
  EXPECT_FALSE(cache->iconFor("https://late.example/").has_value());
}

TEST_F(FaviconCacheTest, MemoryHoldsTheLatestTwoHundredHosts) {
  auto cache = make(8);
  QStringList hosts;
  for (int i = 0; i < 201; ++i) {
    hosts << QStringLiteral("h%1.example").arg(i);
    serve(hosts.last(), icon(kPng));
  }
  for (const QString& host : hosts) {
    cache->iconFor("https://" + host + "/");
  }
  // Both conditions are needed: 201 requests may have arrived with replies still open, and no
  // running fetch alone does not prove that all hosts had their turn.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return server_.requests().size() == 201 && cache->runningFetches() == 0; }, test::kEventWaitMs));
  QTest::qWait(20);
  // Without the network and without the files, only what memory holds can answer.
  allowed_ = false;
  QDir(FaviconCache::defaultFolder()).removeRecursively();
  int held = 0;
  for (const QString& host : hosts) {
    held += cache->iconFor("https://" + host + "/").has_value() ? 1 : 0;
  }
  // One more host than fits was fetched, so exactly one is missing. Which one it is goes
  // unchecked.
  EXPECT_EQ(held, 200);
}

TEST_F(FaviconCacheTest, DisposedOrDestroyedMidFetchStoresNothing) {
  FakeReply slow = icon(kPng);
  slow.headDelay = 300ms;
  serve("slow.example", slow);
  serve("gone.example", slow);
  auto disposed = make();
  QSignalSpy spy(disposed.get(), &FaviconSource::updated);
  disposed->iconFor("https://slow.example/");
  auto destroyed = make();
  destroyed->iconFor("https://gone.example/");
  // Both fetches are now under way, so dispose() and the destructor each interrupt one that has
  // already reached the server.
  ASSERT_TRUE(server_.waitForRequests(2));
  disposed->dispose();
  destroyed.reset();
  QTest::qWait(600);
  EXPECT_EQ(spy.count(), 0);
  // A disposed cache may still be asked; it just has no answer.
  EXPECT_FALSE(disposed->iconFor("https://slow.example/").has_value());
  EXPECT_FALSE(QFile::exists(iconFile("slow.example")));
  EXPECT_FALSE(QFile::exists(iconFile("gone.example")));
}

}  // namespace
