/*
 * Checks what the measurement service decides on the device: which searches count, what enters the
 * queue, how a saved queue is loaded, when sending is scheduled and which status is shown.
 * prepareSearch() gives a ticket or nothing, and recordSearch() turns a ticket into a queued
 * event. contextChanged() makes the service look again at the fixture's settings and the current
 * day. The tests move two separate sources of time by hand: clock_ for dates and timers_ for
 * delays.
 */
#include "event_wait.h"
#include "foundation/json.h"
#include "varnel/services/search_measurement_provider.h"

#include "measurement_fixture.h"

namespace {

using namespace std::chrono_literals;
using foundation::Json;
using varnel::app::AppLifecycleState;
using varnel::services::SearchMeasurementQueue;
using varnel::services::SearchMeasurementSettings;

class SearchMeasurementServiceTest : public test::MeasurementFixture {
 protected:
  // Gives the queue as saved in the preferences, and an empty string when nothing is saved.
  QString storedQueue() { return prefs_.getString(settings().queueKey()).value_or(QString()); }
};

// Builds an event in its saved form with just the members that loading accepts; one member more
// makes the event invalid, as a test below shows.
Json event(const QString& id, const QString& occurredAt = QStringLiteral("2024-09-01T10:00:00Z")) {
  return Json{{"id", foundation::jsonString(id)},
              {"occurredAt", foundation::jsonString(occurredAt)},
              {"type", "search"},
              {"engine", "bing"},
              {"country", "GB"},
              {"version", "1.0.6+7"}};
}

// Pads n to twelve digits, so uuid(499) ends in "000000000499" and keeps the shape of a version 4
// UUID.
QString uuid(int n) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')); }

TEST_F(SearchMeasurementServiceTest, RepeatsWithinTwoSecondsInOneTabCountOnce) {
  auto service = make();
  // Outer spaces are trimmed and inner runs reduced to one, which is why the next line counts as
  // the same query.
  EXPECT_TRUE(service->prepareSearch("tab-1", "google", false, "  weather   delhi "));
  EXPECT_FALSE(service->prepareSearch("tab-1", "google", false, "weather delhi"));
  EXPECT_TRUE(service->prepareSearch("tab-2", "google", false, "weather delhi"));

  // Each repeat refreshes the window: 1.9 s apart three times still counts once.
  EXPECT_TRUE(service->prepareSearch("tab-1", "bing", false, "news"));
  timers_.advance(1900ms);
  EXPECT_FALSE(service->prepareSearch("tab-1", "bing", false, "news"));
  timers_.advance(1900ms);
  EXPECT_FALSE(service->prepareSearch("tab-1", "bing", false, "news"));
  // The repeats came at 1.9 s and 3.8 s; a window fixed at the first search would have let the
  // second through. Exactly 2 s after the last one the window is over, so the search counts again.
  timers_.advance(2000ms);
  EXPECT_TRUE(service->prepareSearch("tab-1", "bing", false, "news"));
}

TEST_F(SearchMeasurementServiceTest, PrivateChildOrUnknownSearchesGetNoTicket) {
  auto service = make();
  EXPECT_FALSE(service->prepareSearch("tab-1", "google", true, "q"));
  EXPECT_FALSE(service->prepareSearch("tab-1", "yahoo", false, "q"));
  EXPECT_FALSE(service->prepareSearch("", "google", false, "q"));
  // A query of spaces alone is empty once trimmed, so there is nothing to count.
  EXPECT_FALSE(service->prepareSearch("tab-1", "google", false, "   "));
  // Takes effect on the very next call, with no contextChanged() in between.
  allowed_ = false;
  EXPECT_FALSE(service->prepareSearch("tab-1", "google", false, "q"));
}

TEST_F(SearchMeasurementServiceTest, NewDayQueuesActivityBeforeSearchAndEngineChangesLater) {
  auto service = make();
  // The first search of a day puts the day's activity in the queue ahead of itself; the second
  // search adds only its own event.
  search("first");
  EXPECT_EQ(queuedTypes(), QStringList({"activity", "search"}));
  search("second");
  // The changed engine is noticed by contextChanged(), which queues it after the searches already
  // there.
  engine_ = "bing";
  test::runTask(service->contextChanged());
  EXPECT_EQ(queuedTypes(), QStringList({"activity", "search", "search", "default_engine"}));

  clock_.advance(24h);
  test::runTask(service->contextChanged());
  EXPECT_EQ(queuedTypes().last(), "activity");
  const auto& events = service->queuedEvents();
  EXPECT_EQ(events.first().country, "IN");
  EXPECT_EQ(events.first().version, "1.0.6+7");
  EXPECT_EQ(events.first().occurredAt, "2024-09-02T10:00:00.000Z");
  // The saved queue must hold as many events as the one in memory, so a restart would lose none.
  EXPECT_EQ(SearchMeasurementQueue::fromText(storedQueue()).events.size(), events.size());
}

TEST_F(SearchMeasurementServiceTest, CountryComesFromTheRegion) {
  // The region's name is matched as a whole and not by its ending: "Texas, US" gives ZZ although
  // "California, US" gives US. ZZ also stands for an empty region.
  const std::pair<QString, QString> cases[] = {
      {"India", "IN"}, {"United Kingdom", "GB"}, {"California, US", "US"}, {"Texas, US", "ZZ"}, {"", "ZZ"}};
  for (const auto& [region, country] : cases) {
    EXPECT_EQ(varnel::services::measurementCountry(region), country) << region.toStdString();
  }
  // A country code in lower case is not corrected but replaced by ZZ.
  country_ = "in";
  make();
  search("q");
  EXPECT_EQ(service_->queuedEvents().first().country, "ZZ");
}

TEST_F(SearchMeasurementServiceTest, LoadKeepsValidEventsAmongTheFirstFiveHundred) {
  Json events = Json::array();
  for (int i = 0; i < 600; ++i) events.push_back(event(uuid(i)));
  // Spoils four events, numbers 3 to 6, each in its own way: an extra member, a lower-case
  // country, a time that is no date, and a value that is no object.
  events[3]["extra"] = "member";
  events[4]["country"] = "gb";
  events[5]["occurredAt"] = "yesterday";
  events[6] = "not an object";
  const Json document{{"day", "2024-09-01"}, {"engine", "bing"}, {"events", events}};
  prefs_.setRaw(settings().queueKey(), foundation::dumpJson(document).toStdString());
  auto service = make();
  // The limit of 500 applies before the check, so 500 - 4 = 496 remain and the last is number 499;
  // later events do not fill the gaps.
  EXPECT_EQ(service->queuedEvents().size(), 496);
  EXPECT_EQ(service->queuedEvents().last().id, uuid(499));
  EXPECT_EQ(service->status(), "On");
}

TEST_F(SearchMeasurementServiceTest, DamagedOrOldQueueLoadsWhatIsUsable) {
  // Text that does not parse gives an empty queue, and the service still starts.
  prefs_.setRaw(settings().queueKey(), "{not json");
  EXPECT_TRUE(make()->queuedEvents().isEmpty());

  // A null day and engine do not spoil the document. The first event is seven days and one second
  // older than the second and is dropped for its age, while the second is kept.
  const Json document{{"day", nullptr},
                      {"engine", nullptr},
                      {"events", Json::array({event(uuid(1), "2024-08-25T09:59:59Z"), event(uuid(2))})}};
  prefs_.setRaw(settings().queueKey(), foundation::dumpJson(document).toStdString());
  auto service = make();
  ASSERT_EQ(service->queuedEvents().size(), 1);
  EXPECT_EQ(service->queuedEvents().first().id, uuid(2));
}

TEST_F(SearchMeasurementServiceTest, EndpointsThatMayCarryCounts) {
  // Plain http is accepted only for the local machine. The address may end in a slash, but a path,
  // credentials, a query or a fragment rules it out even with https.
  const std::pair<const char*, bool> cases[] = {{"https://measure.example", true},
                                                {"https://measure.example/", true},
                                                {"http://127.0.0.1:8788", true},
                                                {"http://localhost:1", true},
                                                {"http://[::1]:9", true},
                                                {"http://measure.example", false},
                                                {"https://measure.example/v1", false},
                                                {"https://u:p@measure.example", false},
                                                {"https://measure.example?q=1", false},
                                                {"https://measure.example#f", false},
                                                {"not a url", false},
                                                {"", false}};
  for (const auto& [endpoint, valid] : cases) {
    SearchMeasurementSettings settings{endpoint, "linux", "release", "1"};
    EXPECT_EQ(settings.configured(), valid) << endpoint;
  }
  // A good endpoint is not enough, as the platform must be a supported one too.
  EXPECT_FALSE((SearchMeasurementSettings{"https://measure.example", "ios", "release", "1"}).configured());

  auto service = make(SearchMeasurementSettings{"http://measure.example", "linux", "release", "1"});
  EXPECT_EQ(service->status(), "Unavailable in this build");
  EXPECT_FALSE(service->prepareSearch("tab-1", "google", false, "q"));
}

TEST_F(SearchMeasurementServiceTest, GoingToTheBackgroundOutdatesTicketsAndPausesSending) {
  auto service = make();
  const auto ticket = service->prepareSearch("tab-1", "google", false, "q");
  ASSERT_TRUE(ticket);
  // Coming back to the foreground does not revive a ticket given before, so recording it below
  // adds no search.
  service->lifecycleChanged(AppLifecycleState::hidden);
  service->lifecycleChanged(AppLifecycleState::resumed);
  test::runTask(service->recordSearch(ticket));
  EXPECT_FALSE(queuedTypes().contains("search"));

  // Uses another query so that the two-second repeat rule cannot withhold this ticket.
  const auto fresh = service->prepareSearch("tab-1", "google", false, "other");
  test::runTask(service->recordSearch(fresh));
  // A ticket is used up by its first recording, so the second call adds nothing.
  test::runTask(service->recordSearch(fresh));
  EXPECT_EQ(queuedTypes().count("search"), 1);
  EXPECT_TRUE(service->sendScheduled());
  service->lifecycleChanged(AppLifecycleState::hidden);
  EXPECT_FALSE(service->sendScheduled());
}

TEST_F(SearchMeasurementServiceTest, FailedSendsBackOffUpToSixteenMinutes) {
  server_.route("POST", "/measurement/v1/installations", test::FakeReply::text("", 503));
  auto service = make();
  search("q");
  EXPECT_EQ(service->nextSendDelay(), 10s);
  QList<std::chrono::milliseconds> delays;
  for (int i = 0; i < 6; ++i) {
    test::runTask(service->flush());
    delays.append(service->nextSendDelay());
  }
  // The wait starts at 60 s and doubles with each failure; the sixth would be 1,920 s but stays at
  // 960 s, which is sixteen minutes.
  EXPECT_EQ(delays, (QList<std::chrono::milliseconds>{60s, 120s, 240s, 480s, 960s, 960s}));
  EXPECT_EQ(service->status(), "On · Waiting to send counts");
  EXPECT_EQ(queuedTypes(), QStringList({"activity", "search"}));
}

TEST_F(SearchMeasurementServiceTest, SwitchingOffEmptiesTheQueueAndItsDocument) {
  auto service = make();
  search("q");
  ASSERT_FALSE(storedQueue().isEmpty());
  sharing_ = false;
  test::runTask(service->contextChanged());
  EXPECT_TRUE(service->queuedEvents().isEmpty());
  // The saved document is removed altogether and not written back empty.
  EXPECT_FALSE(prefs_.contains(settings().queueKey()));
  EXPECT_EQ(service->status(), "Off");
  EXPECT_FALSE(service->sendScheduled());
}

TEST_F(SearchMeasurementServiceTest, AFailedQueueWriteShowsStorageUnavailable) {
  auto service = make();
  // Writes fail only after the service has been built, so it is the queue's own save that changes
  // the status.
  prefs_.setFailWrites(true);
  search("q");
  EXPECT_EQ(service->status(), "Local measurement storage unavailable");
}

TEST_F(SearchMeasurementServiceTest, ThePeriodicCheckQueuesTheNewDay) {
  auto service = make();
  test::runTask(service->contextChanged());
  ASSERT_EQ(queuedTypes(), QStringList({"activity"}));
  // The clock stands at 10:00 UTC, so 14 hours bring it to midnight and the next day. That alone
  // queues nothing; the 900 s on the timers set off the check.
  clock_.advance(std::chrono::hours(14));
  timers_.advance(900s);
  // The check starts from a timer and not from a task the test can run, so the event loop has to
  // turn until the second activity is queued.
  EXPECT_TRUE(QTest::qWaitFor([&] { return queuedTypes().size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(queuedTypes(), QStringList({"activity", "activity"}));
}

}  // namespace
