/*
 * Drives a measurement service against a fake HTTP server and checks what goes over the wire and
 * what stays behind on the device. The usual path is to set the routes, build the service with
 * make(), queue events with search(), run flush() to its end, then read the status, the queue, the
 * stored secrets and the recorded requests. The first flush enrols and later ones reuse the stored
 * enrolment. Switches such as sharing_ belong to the fixture, so a test that turns sharing off
 * calls contextChanged() before it asks for deletion.
 */
#include "foundation/json.h"
#include "foundation/preferences/file_preference_store.h"

#include "measurement_fixture.h"

#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;

class SearchMeasurementServerTest : public test::MeasurementFixture {
 protected:
  // One key names three things: the queue in the preferences, the enrolment in the secret store
  // and, with "_erase" added, the mark of a deletion still to be done.
  QString key() const { return settings().queueKey(); }
  // Compares the whole path, because the deletion path "/measurement/v1/installation" is a prefix
  // of the enrolment path "/measurement/v1/installations" and a looser match would count both.
  int requestsTo(const QByteArray& path) const {
    int count = 0;
    for (const auto& request : server_.requests()) count += request.path == path ? 1 : 0;
    return count;
  }
};

TEST_F(SearchMeasurementServerTest, EnrolsOnceThenSendsTheQueueWithTheToken) {
  serveAll();
  auto service = make();
  search("weather in delhi", "tab-42");
  test::runTask(service->flush());
  EXPECT_EQ(service->status(), "On · Counts sent");
  EXPECT_TRUE(service->queuedEvents().isEmpty());
  // The order matters below: request 0 is the enrolment and request 1 carries the events, since
  // the token sent with the events comes from the enrolment's reply.
  ASSERT_EQ(server_.requests().size(), 2);

  const FakeRequest& enrol = server_.requests()[0];
  EXPECT_EQ(enrol.path, "/measurement/v1/installations");
  // ordered_json compares members in sequence, so this also fixes platform before channel.
  EXPECT_EQ(nlohmann::ordered_json::parse(enrol.body.toStdString()),
            (nlohmann::ordered_json{{"platform", "linux"}, {"channel", "release"}}));
  EXPECT_EQ(enrol.header("x-varnel-measurement"), QByteArray("1"));
  EXPECT_FALSE(enrol.header("authorization"));

  const FakeRequest& events = server_.requests()[1];
  EXPECT_EQ(events.header("authorization"), QByteArray("Bearer ") + kToken);
  EXPECT_EQ(events.header("content-type"), QByteArray("application/json; charset=utf-8"));
  // Neither the words searched for nor the tab's id may leave the device, in the enrolment or in
  // the events.
  for (const auto& request : server_.requests()) {
    EXPECT_FALSE(request.body.contains("weather")) << request.body.toStdString();
    EXPECT_FALSE(request.body.contains("delhi"));
    EXPECT_FALSE(request.body.contains("tab-42"));
  }
  ASSERT_TRUE(secrets_->entries().contains(key()));

  // A second flush finds the stored enrolment, so the totals become one enrolment and two event
  // sends.
  search("another");
  test::runTask(service->flush());
  EXPECT_EQ(requestsTo("/measurement/v1/installations"), 1);
  EXPECT_EQ(requestsTo("/measurement/v1/events"), 2);
}

TEST_F(SearchMeasurementServerTest, BadEnrolmentRepliesFailTheSend) {
  // Each row breaks one thing: a complete body under status 200 instead of 201, an id that is no
  // UUID, a token that is too short, an array in place of an object, and text that does not parse.
  const std::pair<int, QByteArray> cases[] = {
      {200, QByteArray("{\"installationId\":\"") + kInstallation + "\",\"token\":\"" + kToken + "\"}"},
      {201, "{\"installationId\":\"nope\",\"token\":\"" + QByteArray(kToken) + "\"}"},
      {201, QByteArray("{\"installationId\":\"") + kInstallation + "\",\"token\":\"short\"}"},
      {201, "[]"},
      {201, "not json"}};
  for (const auto& [status, body] : cases) {
    server_.route("POST", "/measurement/v1/installations", FakeReply::json(body, status));
    auto service = make();
    search("q");
    test::runTask(service->flush());
    EXPECT_EQ(service->status(), "On · Waiting to send counts") << body.toStdString();
    // A refused reply leaves no half-made enrolment behind, and the events stay queued for a later
    // try.
    EXPECT_FALSE(secrets_->entries().contains(key()));
    EXPECT_FALSE(service->queuedEvents().isEmpty());
  }
}

TEST_F(SearchMeasurementServerTest, AnEnrolmentIsKeptEvenWhenSharingStopsWhileItIsMade) {
  serveAll();
  const FakeReply enrolled = FakeReply::json(
      QByteArray("{\"installationId\":\"") + kInstallation + "\",\"token\":\"" + kToken + "\"}", 201);
  // Sharing goes off inside the handler, so the change lands after the request was sent and before
  // its reply is read.
  server_.route("POST", "/measurement/v1/installations", [this, enrolled](const FakeRequest&) {
    sharing_ = false;
    return enrolled;
  });
  auto service = make();
  search("q");
  test::runTask(service->flush());
  // The enrolment is stored although no events may follow, because the deletion below needs it to
  // reach the server.
  EXPECT_TRUE(secrets_->entries().contains(key()));
  EXPECT_EQ(requestsTo("/measurement/v1/events"), 0);

  test::runTask(service->contextChanged());
  EXPECT_TRUE(test::runTask(service->deleteSharedData()));
  EXPECT_EQ(requestsTo("/measurement/v1/installation"), 1);
}

TEST_F(SearchMeasurementServerTest, AnUnstorableEnrolmentStopsSendingInsteadOfEnrollingAgain) {
  serveAll();
  auto service = make();
  search("q");
  // Set after the search, so the queue is already saved and the first write to be refused is that
  // of the enrolment.
  secrets_->refuseWrites = true;
  test::runTask(service->flush());
  EXPECT_EQ(service->status(), "Local measurement storage unavailable");
  // The server has already made an installation by now; enrolling again would add another one on
  // each flush, so the count has to stay at one.
  test::runTask(service->flush());
  EXPECT_EQ(requestsTo("/measurement/v1/installations"), 1);
  EXPECT_EQ(requestsTo("/measurement/v1/events"), 0);
  EXPECT_FALSE(service->sendScheduled());
}

TEST_F(SearchMeasurementServerTest, AcknowledgementsMustCoverTheBatch) {
  serveAll();
  auto service = make();
  // The day's activity and 99 searches: a batch of 100.
  for (int i = 0; i < 99; ++i) search(QStringLiteral("q%1").arg(i), QStringLiteral("tab-%1").arg(i));
  ASSERT_EQ(service->queuedEvents().size(), 100);
  // The batch holds 100 events. The first reply covers 99, the second lacks "rejected", the third
  // adds up to 100 only through a negative count (101 - 1 + 0), and the fourth gives 100.0 where
  // an integer is wanted.
  const QByteArray replies[] = {"{\"accepted\":99,\"duplicates\":0,\"rejected\":0}",
                                "{\"accepted\":100,\"duplicates\":0}",
                                "{\"accepted\":101,\"duplicates\":-1,\"rejected\":0}",
                                "{\"accepted\":100.0,\"duplicates\":0,\"rejected\":0}"};
  for (const QByteArray& reply : replies) {
    server_.route("POST", "/measurement/v1/events", FakeReply::json(reply));
    const auto before = service->queuedEvents().size();
    test::runTask(service->flush());
    EXPECT_EQ(service->status(), "On · Waiting to send counts") << reply.toStdString();
    // An acknowledgement that is not accepted removes nothing, so all 100 events are there again
    // for the next reply in the list.
    EXPECT_EQ(service->queuedEvents().size(), before);
  }
}

TEST_F(SearchMeasurementServerTest, BatchesHoldAtMostOneHundredEvents) {
  serveAll();
  auto service = make();
  // Both query and tab differ each time so that no search is dropped as a repeat: 120 searches and
  // the day's activity make 121 events, and one flush takes 100 and leaves 21.
  for (int i = 0; i < 120; ++i) search(QStringLiteral("q%1").arg(i), QStringLiteral("tab-%1").arg(i));
  ASSERT_EQ(service->queuedEvents().size(), 121);
  test::runTask(service->flush());
  EXPECT_EQ(service->queuedEvents().size(), 21);
  const auto body = nlohmann::ordered_json::parse(server_.requests().last().body.toStdString());
  EXPECT_EQ(body["events"].size(), 100u);
}

TEST_F(SearchMeasurementServerTest, UnauthorisedDropsQueueAndEnrolment) {
  // The enrolment still succeeds here; it is the events request that is answered with 401.
  serveAll(401);
  auto service = make();
  search("q");
  test::runTask(service->flush());
  EXPECT_EQ(service->status(), "On · Waiting to reconnect");
  EXPECT_TRUE(service->queuedEvents().isEmpty());
  EXPECT_FALSE(secrets_->entries().contains(key()));
  // The wait is the plain 10 s and not the longer one after a failed send, since the next flush
  // starts afresh with a new enrolment.
  EXPECT_EQ(service->nextSendDelay(), 10s);

  serveAll(200);
  search("again");
  test::runTask(service->flush());
  EXPECT_EQ(requestsTo("/measurement/v1/installations"), 2);
  EXPECT_EQ(service->status(), "On · Counts sent");
}

TEST_F(SearchMeasurementServerTest, RepliesAreReadByTheirCharset) {
  serveAll();
  // A UTF-16 acknowledgement is only understood when its charset is honoured.
  server_.route("POST", "/measurement/v1/events", [](const FakeRequest& request) {
    // Counts the events in the request itself, so the acknowledgement covers the batch and only
    // its encoding is under test.
    const auto count = nlohmann::ordered_json::parse(request.body.toStdString())["events"].size();
    const QString text = QStringLiteral("{\"accepted\":%1,\"duplicates\":0,\"rejected\":0}").arg(count);
    FakeReply reply;
    // QString counts 16-bit units, hence two bytes for each; QByteArray copies them, so the reply
    // outlives the local text.
    reply.body = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    reply.headers = {{"Content-Type", "application/json; charset=utf-16le"}};
    return reply;
  });
  auto service = make();
  search("q");
  test::runTask(service->flush());
  EXPECT_EQ(service->status(), "On · Counts sent");
}

TEST_F(SearchMeasurementServerTest, OversizedRepliesFail) {
  serveAll();
  QByteArray oversized("{\"accepted\":2,\"duplicates\":0,\"rejected\":0}");
  // Pads to 65,537 bytes, one more than 64 KiB. Trailing spaces are valid JSON and the counts
  // match the two queued events, so size alone makes the reply fail.
  oversized += QByteArray(65'537 - oversized.size(), ' ');
  server_.route("POST", "/measurement/v1/events", FakeReply::json(oversized));
  auto service = make();
  search("q");
  test::runTask(service->flush());
  EXPECT_EQ(service->status(), "On · Waiting to send counts");
  EXPECT_EQ(service->queuedEvents().size(), 2);
}

TEST_F(SearchMeasurementServerTest, ErasureOutcomes) {
  // The status is the server's answer to the deletion request. A 401 counts as erased just like
  // 200 and 204, while 500 leaves the deletion pending.
  const std::pair<int, bool> cases[] = {{200, true}, {204, true}, {401, true}, {500, false}};
  for (const auto& [status, erased] : cases) {
    serveAll(200, status);
    auto service = make();
    search("q");
    test::runTask(service->flush());
    ASSERT_TRUE(secrets_->entries().contains(key()));

    // Deletion is refused while sharing is on; it takes effect only once contextChanged() has seen
    // the switch go off.
    EXPECT_FALSE(test::runTask(service->deleteSharedData())) << "sharing still on";
    sharing_ = false;
    test::runTask(service->contextChanged());
    EXPECT_EQ(test::runTask(service->deleteSharedData()), erased) << status;
    EXPECT_EQ(service->erasurePending(), !erased);
    EXPECT_EQ(secrets_->entries().contains(key()), !erased);
    EXPECT_EQ(prefs_.contains(key() + "_erase"), !erased);
    EXPECT_EQ(service->status(),
              erased ? "Shared measurement data deleted" : "Deletion pending · Sharing paused");
    if (!erased) {
      // The pending erasure outlives a restart and is retried there.
      auto restarted = make();
      EXPECT_TRUE(restarted->erasurePending());
      EXPECT_EQ(restarted->status(), "Deletion pending · Sharing paused");
      serveAll(200, 204);
      // Sharing is still off, so this call alone retries the deletion, now answered with 204, and
      // clears the mark.
      test::runTask(restarted->contextChanged());
      EXPECT_EQ(restarted->status(), "Shared measurement data deleted");
      EXPECT_FALSE(prefs_.contains(key() + "_erase"));
    }
    // The cases share one fixture, so sharing must be on again before the next one searches and
    // enrols.
    sharing_ = true;
  }
}

// The preference file answers a write only once it is on disk, so counting, sending and erasing each
// wait for it before going on; what they leave behind is what the file holds.
TEST_F(SearchMeasurementServerTest, CountingSendingAndErasingWaitForThePreferenceFile) {
  serveAll();
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("preferences.json"));
  // Comes before make() so that the service is built on the file and not on the in-memory
  // preferences.
  useFile(path);
  auto service = make();
  search("q");
  EXPECT_EQ(service->queuedEvents().size(), 2);
  test::runTask(service->flush());
  EXPECT_EQ(service->status(), "On · Counts sent");
  search("r", "tab-2");
  // Only the new search is queued, as the day's activity went out with the first batch.
  ASSERT_EQ(service->queuedEvents().size(), 1);

  sharing_ = false;
  test::runTask(service->contextChanged());
  EXPECT_TRUE(test::runTask(service->deleteSharedData()));
  EXPECT_EQ(service->status(), "Shared measurement data deleted");
  service->dispose();

  // The service is disposed of before its store is closed, and a second store then reads the file,
  // so the checks see what is on disk and not values held in memory.
  file_.reset();
  const foundation::FilePreferenceStore reread(path);
  EXPECT_FALSE(reread.contains(key()));
  EXPECT_FALSE(reread.contains(key() + "_erase"));
}

TEST_F(SearchMeasurementServerTest, AnEndpointPortHeldByAnotherUserGetsNoRequest) {
  serveAll();
  auto service = make();
  search("q");
  test::runTask(service->flush());
  ASSERT_EQ(service->status(), "On · Counts sent") << "the fake server runs as this user";

  QList<quint16> asked;
  portCheck_ = [&asked](quint16 port) {
    asked.append(port);
    return false;
  };
  // Forgets the requests of the successful round, so the empty list expected at the end speaks for
  // the refused port alone.
  server_.clearRequests();
  service = make();
  search("q");
  test::runTask(service->flush());
  EXPECT_EQ(service->status(), "On · Waiting to send counts");
  EXPECT_FALSE(service->queuedEvents().isEmpty());

  sharing_ = false;
  test::runTask(service->contextChanged());
  EXPECT_FALSE(test::runTask(service->deleteSharedData()));
  // The deletion is kept as pending when the port is refused, so it is not lost for want of a
  // request.
  EXPECT_TRUE(service->erasurePending());
  EXPECT_TRUE(server_.requests().isEmpty());
  EXPECT_EQ(asked, QList<quint16>({server_.port(), server_.port()})) << "the events, then the erasure";
}

TEST_F(SearchMeasurementServerTest, AStalledReplyFailsAfterTheLimit) {
  server_.route("POST", "/measurement/v1/installations", [](const FakeRequest&) {
    FakeReply reply = FakeReply::json("{}", 201);
    reply.stallAfterHead = true;
    return reply;
  });
  auto custom = settings();
  custom.requestLimit = 300ms;
  auto service = make(custom);
  search("q");
  auto flushing = service->flush();
  // The flush is started but not awaited. Waiting for its request first makes sure it is under way
  // before the fake timers jump by the whole limit; only then is the task run to its end.
  ASSERT_TRUE(server_.waitForRequests(1));
  timers_.advance(custom.requestLimit);
  test::runTask(std::move(flushing));
  EXPECT_EQ(service->status(), "On · Waiting to send counts");
}

}  // namespace
