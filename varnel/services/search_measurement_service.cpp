/*
 * Keeps a persisted queue of small usage events and posts them in batches to a measurement
 * endpoint while consent, context and app state allow it. A search enters through prepareSearch(),
 * which filters repeats and hands out a ticket, and recordSearch(), which turns the ticket into a
 * queued event. Queue changes made after loading run one after another through the write chain,
 * and scheduleSend() then arms a timer that leads to flush() and sendOnce(). A generation number
 * ties tickets and running sends to the state they began in, so invalidate() voids them together.
 * Deletion saves a mark first and blocks sending until erase() has finished, even across a
 * restart.
 */
#include "varnel/services/search_measurement_service.h"

#include "foundation/async/spawn.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/http/http_client.h"
#include "foundation/json.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace varnel::services {

namespace {

using namespace std::chrono_literals;

const QString kOn = QStringLiteral("On");
const QString kStorageUnavailable = QStringLiteral("Local measurement storage unavailable");
const QString kErasurePaused = QStringLiteral("Deletion pending · Sharing paused");

// Trims the ends and collapses runs of whitespace, so "  red   shoes " and "red shoes" count as
// the same search. Letter case is kept and still tells two queries apart.
QString normalisedQuery(const QString& query) { return query.simplified(); }

// Gives the day as text such as 2024-05-01. The day turns at midnight UTC, whatever the local time
// zone, which decides when activity() counts a new day.
QString utcDay(foundation::Time time) {
  return QDateTime::fromMSecsSinceEpoch(time.millisecondsSinceEpoch(), QTimeZone::utc())
      .date()
      .toString(Qt::ISODate);
}

// Fills the 32 bytes as eight 32-bit words, so the size must stay a multiple of four or the last
// bytes would be left uninitialised.
QByteArray randomKey() {
  QByteArray key(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), key.size() / 4);
  return key;
}

// A header value up to its first parameter.
QByteArray beforeParameters(const QByteArray& value) {
  const qsizetype end = value.indexOf(';');
  return (end < 0 ? value : value.left(end)).trimmed();
}

// Reads a reply by the charset its content type names: JSON without a known charset is UTF-8, any
// other reply without one Latin-1.
QString decodeReply(const foundation::http::HttpResponse& response) {
  const QByteArray type = response.headers.value("content-type").value_or(QByteArray()).toLower();
  const qsizetype at = type.indexOf("charset=");
  if (at >= 0) {
    // Skips the eight characters of "charset=" and drops any later parameter and surrounding
    // quotes, so charset="utf-8"; x=1 yields utf-8. An unknown name makes the decoder invalid and
    // falls through to the choice by MIME type.
    QByteArray charset = beforeParameters(type.mid(at + 8));
    if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) {
      charset = charset.mid(1, charset.size() - 2);
    }
    QStringDecoder decoder(charset.constData());
    if (decoder.isValid()) {
      return decoder.decode(response.body);
    }
  }
  const QByteArray mime = beforeParameters(type);
  if (mime == "application/json" || mime.endsWith("+json")) {
    return QString::fromUtf8(response.body);
  }
  return QString::fromLatin1(response.body);
}

// Returns a null value both for malformed text and for valid JSON that is not an object, so
// callers need only test is_object() and never see a parse error.
foundation::Json parseObject(const QString& text) {
  try {
    foundation::Json value = foundation::parseJson(text);
    if (value.is_object()) {
      return value;
    }
  } catch (...) {
  }
  return foundation::Json();
}

// Accepts a reply only if its three counts are present, are non-negative integers and add up to
// the batch. For 100 events, 97 accepted, 2 duplicates and 1 rejected pass, while 97, 2 and 0 do
// not. Rejected events count as answered too, so they leave the queue instead of being sent again.
bool acknowledges(const foundation::Json& reply, int batchSize) {
  if (!reply.is_object()) {
    return false;
  }
  qint64 total = 0;
  for (const char* key : {"accepted", "duplicates", "rejected"}) {
    const auto found = reply.find(key);
    if (found == reply.end() || !found->is_number_integer() || found->get<qint64>() < 0) {
      return false;
    }
    total += found->get<qint64>();
  }
  return total == batchSize;
}

}  // namespace

std::shared_ptr<SearchMeasurementService> SearchMeasurementService::create(SearchMeasurementSettings settings,
                                                                           Callbacks callbacks,
                                                                           Dependencies dependencies) {
  std::shared_ptr<SearchMeasurementService> service(
      new SearchMeasurementService(std::move(settings), std::move(callbacks), std::move(dependencies)));
  // load() calls shared_from_this(), so it can start only once a shared pointer owns the service.
  // That is why this happens here and not in the constructor. ready_ must also be set before
  // anything awaits ready().
  service->ready_.emplace(service->load());
  service->schedulePeriodic();
  return service;
}

SearchMeasurementService::SearchMeasurementService(SearchMeasurementSettings settings, Callbacks callbacks,
                                                   Dependencies dependencies)
    : settings_(std::move(settings)),
      callbacks_(std::move(callbacks)),
      dependencies_(std::move(dependencies)),
      credentials_(dependencies_.secureStorage, settings_.queueKey()),
      http_(std::make_unique<foundation::http::HttpClient>()),
      fingerprintKey_(randomKey()) {
  if (!dependencies_.localPortCheck) dependencies_.localPortCheck = &LoopbackListener::isOwnedByCurrentUser;
}

SearchMeasurementService::~SearchMeasurementService() { dispose(); }

// The listener hears only later changes, not the current status. The subscription holds a weak
// pointer, so it neither keeps the service alive nor fails when it outlives it.
foundation::Subscription SearchMeasurementService::listenStatus(
    std::function<void(const QString&)> listener) {
  const quint64 id = ++nextListener_;
  listeners_.emplace(id, std::move(listener));
  const std::weak_ptr<SearchMeasurementService> weak = weak_from_this();
  return foundation::Subscription([weak, id] {
    if (const auto self = weak.lock()) {
      self->listeners_.erase(id);
    }
  });
}

QCoro::Task<> SearchMeasurementService::ready() const { return ready_->wait(); }

// With no failures this is the configured first delay. After that it doubles: 60 s after one
// failure, 120 s after two, and up to 960 s from the fifth on, where the cap also keeps the shift
// in range.
std::chrono::milliseconds SearchMeasurementService::nextSendDelay() const {
  if (failures_ == 0) {
    return settings_.firstSendDelay;
  }
  return 30s * (1 << std::min(failures_, 5));
}

// Until the first lifecycle event arrives the app counts as being in the foreground, so sending
// does not depend on that event at startup.
bool SearchMeasurementService::foreground() const {
  return !lifecycle_ || *lifecycle_ == app::AppLifecycleState::resumed;
}

// The one gate for recording and sending. The callbacks are asked afresh on every call, so code
// that has awaited something must ask again before it acts.
bool SearchMeasurementService::sendingAllowed() const {
  return !disposed_ && !erasurePending_ && configured() && callbacks_.sharingOn() &&
         callbacks_.contextAllowed() && foreground();
}

bool SearchMeasurementService::stillSending(quint64 generation) const {
  return sendingAllowed() && generation_.isCurrent(generation);
}

void SearchMeasurementService::setStatus(const QString& status) {
  status_ = status;
  // Iterates over a copy, because a listener may drop its own or another subscription while being
  // called, which would invalidate an iterator into the live map.
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    listener(status_);
  }
}

// Voids outstanding tickets and makes a running send stop at its next generation check. The
// fingerprints go as well, so the same search made again afterwards counts as new. The queued
// events stay.
void SearchMeasurementService::invalidate() {
  generation_.advance();
  recentTimer_.reset();
  recent_.clear();
}

QString SearchMeasurementService::eraseKey() const { return settings_.queueKey() + QStringLiteral("_erase"); }

std::chrono::milliseconds SearchMeasurementService::monotonicNow() const {
  if (dependencies_.monotonic) {
    return dependencies_.monotonic();
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - createdAt_);
}

// Does nothing while a timer is already armed, so a burst of searches shares one send and does not
// keep pushing it back.
void SearchMeasurementService::scheduleSend() {
  if (!sendingAllowed() || enrolmentUnstorable_ || queue_.events.isEmpty() || sendTimer_) {
    return;
  }
  const std::weak_ptr<SearchMeasurementService> weak = weak_from_this();
  sendTimer_ = foundation::async::currentTimerSource().schedule(nextSendDelay(), [weak] {
    const auto self = weak.lock();
    if (!self) {
      return;
    }
    self->sendTimer_.reset();
    foundation::spawn(self->flush(), QStringLiteral("Search measurement send"));
  });
}

void SearchMeasurementService::schedulePeriodic() {
  const std::weak_ptr<SearchMeasurementService> weak = weak_from_this();
  periodicTimer_ = foundation::async::currentTimerSource().schedule(kPeriod, [weak] {
    const auto self = weak.lock();
    if (!self || self->disposed_) {
      return;
    }
    // Arms the next check before starting this one, so the 15-minute rhythm does not depend on how
    // long the check takes or whether it succeeds.
    self->schedulePeriodic();
    foundation::spawn(self->contextChanged(), QStringLiteral("Search measurement check"));
  });
}

// Waits for the callbacks' inputs before reading any consent, then chooses one of three starts. A
// saved deletion mark wins and discards the queue, consent restores and prunes the queue, and
// anything else removes the saved copy. Errors end in an empty queue and a status, so ready()
// still completes for those awaiting it.
QCoro::Task<> SearchMeasurementService::load() {
  const auto self = shared_from_this();
  try {
    if (dependencies_.readiness) {
      co_await dependencies_.readiness();
    }
    if (disposed_) {
      co_return;
    }
    foundation::PreferenceStore* store = co_await dependencies_.preferences();
    if (disposed_) {
      co_return;
    }
    store_ = store;
    erasurePending_ = store_->getBool(eraseKey()).value_or(false);
    if (erasurePending_) {
      co_await store_->remove(settings_.queueKey());
      setStatus(kErasurePaused);
    } else if (configured() && callbacks_.sharingOn()) {
      queue_ = SearchMeasurementQueue::fromText(store_->getString(settings_.queueKey()));
      queue_.prune(foundation::currentClock().now());
      setStatus(kOn);
    } else {
      co_await store_->remove(settings_.queueKey());
      setStatus(configured() ? QStringLiteral("Off") : QStringLiteral("Unavailable in this build"));
    }
  } catch (...) {
    queue_ = {};
    setStatus(kStorageUnavailable);
  }
}

// The steps are made outside coroutine frames: g++ 12 miscompiles capturing lambdas inside them.
SearchMeasurementService::Step SearchMeasurementService::clearStep() {
  return [self = shared_from_this()] { return self->clearQueue(); };
}

SearchMeasurementService::Step SearchMeasurementService::contextStepFor() {
  return [self = shared_from_this()] { return self->contextStep(); };
}

SearchMeasurementService::Step SearchMeasurementService::recordStepFor(SearchMeasurementDispatch dispatch) {
  return [self = shared_from_this(), dispatch] { return self->recordStep(dispatch); };
}

SearchMeasurementService::Step SearchMeasurementService::forgetStep(QStringList ids) {
  return [self = shared_from_this(), ids] { return self->forgetSent(ids); };
}

// Runs steps one at a time in the order they were queued, so two of them cannot interleave their
// changes to the queue and its saved copy. The captured pointer keeps the service alive until the
// step's turn.
QCoro::Task<> SearchMeasurementService::enqueue(Step step) {
  return writes_.enqueue([self = shared_from_this(), step = std::move(step)] { return runStep(self, step); });
}

QCoro::Task<> SearchMeasurementService::runStep(std::shared_ptr<SearchMeasurementService> self, Step step) {
  // Checked when the step's turn comes, since the service may have been disposed while the step
  // waited. A step that throws only changes the status, so whoever awaits enqueue() carries on as
  // after a success.
  if (self->disposed_) {
    co_return;
  }
  try {
    co_await step();
  } catch (...) {
    self->setStatus(kStorageUnavailable);
  }
}

// Without a store this returns quietly and the queue lives in memory only. A refused save throws,
// which runStep() turns into the storage status.
QCoro::Task<> SearchMeasurementService::persist() {
  if (disposed_ || !store_) {
    co_return;
  }
  // Each store is awaited on its own line with its arguments named, never inside a condition: g++ 12
  // corrupts the frame of a coroutine that resumes inside one, and the preference file always makes
  // the caller wait for its disk write.
  const QString key = settings_.queueKey();
  const QString text = queue_.toText();
  const bool saved = co_await store_->setString(key, text);
  if (!saved) {
    throw foundation::StateError(QStringLiteral("Measurement could not be saved"));
  }
}

QCoro::Task<> SearchMeasurementService::clearQueue() {
  queue_ = {};
  if (store_) {
    co_await store_->remove(settings_.queueKey());
  }
}

// Gives the event a fresh id, which dropEvents() later uses to find it. A country that is not
// exactly two capital letters A to Z, such as "us" or "USA", becomes "ZZ".
SearchMeasurementEvent SearchMeasurementService::makeEvent(const QString& type, const QString& engine,
                                                           foundation::Time time) const {
  QString country = callbacks_.country();
  if (country.size() != 2 ||
      !std::all_of(country.begin(), country.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; })) {
    country = QStringLiteral("ZZ");
  }
  return {QUuid::createUuid().toString(QUuid::WithoutBraces),
          time.toUtc().toIso8601(),
          type,
          engine,
          country,
          settings_.appVersion};
}

// Adds at most one event per call, in memory only, so callers must persist afterwards. The first
// call of a UTC day adds "activity". A later call that day adds "default_engine" if the engine
// differs from the last one noted, and nothing if it is the same.
void SearchMeasurementService::activity(const QString& engine) {
  const foundation::Time now = foundation::currentClock().now();
  const QString day = utcDay(now);
  if (queue_.day == day && queue_.engine == engine) {
    return;
  }
  const QString type = queue_.day == day ? QStringLiteral("default_engine") : QStringLiteral("activity");
  queue_.events.append(makeEvent(type, engine, now));
  queue_.day = day;
  queue_.engine = engine;
}

std::optional<SearchMeasurementDispatch> SearchMeasurementService::prepareSearch(const QString& tabId,
                                                                                 const QString& engineId,
                                                                                 bool isPrivate,
                                                                                 const QString& query) {
  if (isPrivate || !sendingAllowed() || !SearchMeasurementEvent::isEngine(engineId) || tabId.isEmpty()) {
    return std::nullopt;
  }
  const QString normalised = normalisedQuery(query);
  if (normalised.isEmpty()) {
    return std::nullopt;
  }
  const std::chrono::milliseconds now = monotonicNow();
  // Keeps only stamps inside the window. With now at 10,000 ms, stamps from 8,001 to 10,000 stay
  // and 8,000 goes. Stamps later than now are dropped too, as they could otherwise suppress
  // searches for longer than the window.
  std::erase_if(recent_,
                [&](const auto& entry) { return entry.second > now || entry.second <= now - kRepeatWindow; });

  // The JSON array keeps the borders between the three parts, so "ab" with "c" and "a" with "bc"
  // give different fingerprints. The keyed hash means the map holds no query text, and the random
  // key makes fingerprints useless outside this instance.
  const foundation::Json parts = foundation::Json::array(
      {foundation::jsonString(engineId), foundation::jsonString(tabId), foundation::jsonString(normalised)});
  const QString fingerprint =
      QString::fromLatin1(QMessageAuthenticationCode::hash(foundation::dumpJsonUtf8(parts), fingerprintKey_,
                                                           QCryptographicHash::Sha256)
                              .toHex());
  // Removes the old entry first because emplace() would leave an existing stamp unchanged. A
  // repeat thus renews the window: the same search at 0, 1.5 and 3 seconds is counted once,
  // although the last comes more than 2 seconds after the first.
  const bool repeated = recent_.erase(fingerprint) > 0;
  if (recent_.size() >= kMaxRecent) {
    recent_.erase(std::min_element(recent_.begin(), recent_.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; }));
  }
  recent_.emplace(fingerprint, now);

  const std::weak_ptr<SearchMeasurementService> weak = weak_from_this();
  // Every accepted or repeated search replaces this timer, so the fingerprints are cleared 2
  // seconds after the latest one even if no further search comes to expire them.
  recentTimer_ = foundation::async::currentTimerSource().schedule(kRepeatWindow, [weak] {
    if (const auto self = weak.lock()) {
      self->recent_.clear();
    }
  });
  if (repeated) {
    return std::nullopt;
  }
  return SearchMeasurementDispatch{this, generation_.current(), engineId,
                                   foundation::currentClock().now().toUtc()};
}

QCoro::Task<> SearchMeasurementService::recordSearch(std::optional<SearchMeasurementDispatch> dispatch) {
  const auto self = shared_from_this();
  // The used flag is tested here and set before the first await, so two copies of a ticket cannot
  // both get through while one is waiting.
  if (!dispatch || *dispatch->used || dispatch->issuer != this ||
      !generation_.isCurrent(dispatch->generation) || !sendingAllowed()) {
    co_return;
  }
  *dispatch->used = true;
  // load() replaces the whole queue, so an event added before it finished would be lost.
  co_await ready();
  co_await enqueue(recordStepFor(*dispatch));
  scheduleSend();
}

QCoro::Task<> SearchMeasurementService::recordStep(SearchMeasurementDispatch dispatch) {
  // Consent or generation may have changed while the step waited in the chain, so both are checked
  // again right before the queue is touched.
  if (!sendingAllowed() || !generation_.isCurrent(dispatch.generation)) {
    co_return;
  }
  // Notes the default engine, which may differ from the engine this search used. The search event
  // itself carries the ticket's engine and time, not those of the moment it is written.
  activity(callbacks_.engineId());
  queue_.events.append(makeEvent(QStringLiteral("search"), dispatch.engine, dispatch.occurredAt));
  queue_.prune(foundation::currentClock().now());
  co_await persist();
}

QCoro::Task<> SearchMeasurementService::contextStep() {
  const QString engine = callbacks_.engineId();
  if (!sendingAllowed() || !SearchMeasurementEvent::isEngine(engine)) {
    co_return;
  }
  activity(engine);
  queue_.prune(foundation::currentClock().now());
  co_await persist();
}

QCoro::Task<> SearchMeasurementService::contextChanged() {
  const auto self = shared_from_this();
  // Done before the first await, so tickets issued under the old state are void at once and not
  // only after loading.
  if (!sendingAllowed()) {
    invalidate();
  }
  co_await ready();
  if (disposed_) {
    co_return;
  }
  if (erasurePending_) {
    co_await retryErasure();
    co_return;
  }
  if (callbacks_.sharingOn()) {
    // Sharing is on but the context or lifecycle forbids sending: only the timer goes, and the
    // queue is kept for when sending is allowed again.
    if (!sendingAllowed()) {
      sendTimer_.reset();
      co_return;
    }
    // The more detailed statuses also begin with "On", so the prefix test keeps a text such as "On
    // · Counts sent" from being overwritten at every check.
    if (!status_.startsWith(kOn) && !enrolmentUnstorable_) {
      setStatus(kOn);
    }
    co_await enqueue(contextStepFor());
    scheduleSend();
    co_return;
  }
  sendTimer_.reset();
  // Goes through the chain so that a record step queued earlier cannot save its events again after
  // the queue was cleared.
  co_await enqueue(clearStep());
  setStatus(configured() ? QStringLiteral("Off") : QStringLiteral("Unavailable in this build"));
}

void SearchMeasurementService::lifecycleChanged(app::AppLifecycleState state) {
  lifecycle_ = state;
  if (state == app::AppLifecycleState::resumed) {
    foundation::spawn(contextChanged(), QStringLiteral("Search measurement resume"));
    return;
  }
  invalidate();
  sendTimer_.reset();
}

QCoro::Task<> SearchMeasurementService::flush() {
  const auto self = shared_from_this();
  co_await ready();
  // A call made while a send is running returns at once without waiting for it. sending_ stays set
  // until that send ends, which is also what erase() waits on.
  if (!sendingAllowed() || enrolmentUnstorable_ || sending_) {
    co_return;
  }
  sendTimer_.reset();
  sending_.emplace(sendOnce());
  co_await sending_->wait();
  sending_.reset();
  // Arms the next send for whatever is left: the rest of a queue longer than one batch, or the
  // same events after a failure, then with the longer delay.
  scheduleSend();
}

QCoro::Task<foundation::http::HttpResponse> SearchMeasurementService::request(QByteArray method, QString path,
                                                                              QByteArray body,
                                                                              QString token) {
  foundation::http::HttpRequest request;
  request.method = std::move(method);
  // The paths begin with a slash, so they replace any path the endpoint has and keep only its
  // scheme, host and port.
  request.url = QUrl(settings_.endpoint).resolved(QUrl(path));
  request.headers.append({QByteArrayLiteral("Content-Type"),
                          body.isEmpty() ? QByteArrayLiteral("application/json")
                                         : QByteArrayLiteral("application/json; charset=utf-8")});
  request.headers.append({QByteArrayLiteral("X-Varnel-Measurement"), QByteArrayLiteral("1")});
  if (!token.isEmpty()) {
    request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()});
  }
  request.body = std::move(body);
  request.headerTimeout = settings_.requestLimit;
  request.idleTimeout = settings_.requestLimit;
  request.maxBodyBytes = kMaxReplyBytes;
  // A loopback endpoint is checked before every request: another user of this machine may hold its port.
  if (!LoopbackListener::admits(request.url, dependencies_.localPortCheck)) {
    throw foundation::StateError(QStringLiteral("Measurement unavailable"));
  }
  co_return co_await http_->send(std::move(request));
}

// Returns the whole reply as JSON text, not just the token, because that text is what the
// credential store keeps and what later sends and deletions parse. It is parsed once here so that
// an unusable reply is never stored.
QCoro::Task<QString> SearchMeasurementService::enrol() {
  const foundation::Json body{{"platform", foundation::jsonString(settings_.platform)},
                              {"channel", foundation::jsonString(settings_.channel)}};
  const foundation::http::HttpResponse response = co_await request(
      "POST", QStringLiteral("/measurement/v1/installations"), foundation::dumpJsonUtf8(body), QString());
  if (response.status != 201) {
    throw foundation::StateError(QStringLiteral("Enrollment unavailable"));
  }
  const foundation::Json reply = parseObject(decodeReply(response));
  const QString enrolment = reply.is_object() ? foundation::dumpJson(reply) : QString();
  if (!MeasurementEnrolment::parse(enrolment)) {
    throw foundation::StateError(QStringLiteral("Invalid enrollment"));
  }
  co_return enrolment;
}

QCoro::Task<> SearchMeasurementService::sendOnce() {
  const auto self = shared_from_this();
  const quint64 generation = generation_.current();
  try {
    // Lets queued steps finish first, so the batch is taken from a settled queue.
    co_await writes_.idle();
    queue_.prune(foundation::currentClock().now());
    if (!sendingAllowed() || queue_.events.isEmpty()) {
      co_return;
    }
    std::optional<QString> stored = co_await credentials_.read();
    if (!stillSending(generation)) {
      co_return;
    }
    if (!stored) {
      const QString enrolment = co_await enrol();
      // Kept before anything else is checked, so an erasure can always reach the installation.
      try {
        co_await credentials_.write(enrolment);
      } catch (...) {
        enrolmentUnstorable_ = true;
        setStatus(kStorageUnavailable);
        co_return;
      }
      if (!stillSending(generation)) {
        co_return;
      }
      stored = enrolment;
    }
    const std::optional<MeasurementEnrolment> enrolment = MeasurementEnrolment::parse(*stored);
    if (!enrolment) {
      // An enrolment that cannot be parsed would fail every time, so it is removed and the next
      // attempt enrols afresh.
      co_await credentials_.remove();
      throw foundation::StateError(QStringLiteral("Invalid enrollment"));
    }
    const QList<SearchMeasurementEvent> batch =
        queue_.events.first(std::min<qsizetype>(kBatchSize, queue_.events.size()));
    foundation::Json events = foundation::Json::array();
    QStringList ids;
    for (const SearchMeasurementEvent& event : batch) {
      events.push_back(event.toJson());
      ids.append(event.id);
    }
    const foundation::Json body{{"events", std::move(events)}};
    const foundation::http::HttpResponse response = co_await request(
        "POST", QStringLiteral("/measurement/v1/events"), foundation::dumpJsonUtf8(body), enrolment->token);
    // Looks at the generation but not at sendingAllowed(): events the server has already
    // acknowledged should still leave the queue if sending has just been paused. If the generation
    // has moved on, the reply is ignored and the queue is left alone.
    if (disposed_ || !generation_.isCurrent(generation)) {
      co_return;
    }
    if (response.status == 401) {
      // Advancing the generation here also makes the catch block below skip its part, so the
      // reconnect status stays and the failure count does not grow. The credentials and the queue
      // are dropped, and the next events lead to a new enrolment.
      invalidate();
      co_await credentials_.remove();
      co_await enqueue(clearStep());
      setStatus(QStringLiteral("On · Waiting to reconnect"));
      throw foundation::StateError(QStringLiteral("Enrollment expired"));
    }
    if (response.status != 200) {
      throw foundation::StateError(QStringLiteral("Measurement unavailable"));
    }
    if (!acknowledges(parseObject(decodeReply(response)), static_cast<int>(batch.size()))) {
      throw foundation::StateError(QStringLiteral("Invalid acknowledgement"));
    }
    if (disposed_ || !generation_.isCurrent(generation)) {
      co_return;
    }
    // Removes by id and not by position, because events may have been added or pruned while the
    // request was running.
    co_await enqueue(forgetStep(ids));
    failures_ = 0;
    setStatus(QStringLiteral("On · Counts sent"));
  } catch (const std::exception& failure) {
    qDebug() << "Search measurement send failed:" << failure.what();
    // A send that was voided midway is not a failure of the server, so it neither lengthens the
    // delay nor replaces a status set since.
    if (stillSending(generation)) {
      ++failures_;
      setStatus(QStringLiteral("On · Waiting to send counts"));
    }
  }
}

void SearchMeasurementService::dropEvents(const QStringList& ids) {
  queue_.events.removeIf([&](const SearchMeasurementEvent& event) { return ids.contains(event.id); });
}

QCoro::Task<> SearchMeasurementService::forgetSent(QStringList ids) {
  dropEvents(ids);
  co_await persist();
}

// Works only while sharing is off. Returns true once the deletion is complete. After a false from
// a later step the deletion stays pending and contextChanged() tries again.
QCoro::Task<bool> SearchMeasurementService::deleteSharedData() {
  const auto self = shared_from_this();
  co_await ready();
  if (disposed_ || !configured() || callbacks_.sharingOn() || !callbacks_.contextAllowed()) {
    co_return false;
  }
  // Set before the next await, so nothing can be recorded or sent while the mark is being saved.
  // The mark is saved before the server is contacted, so load() finds an interrupted deletion
  // after a restart.
  erasurePending_ = true;
  invalidate();
  sendTimer_.reset();
  bool marked = false;
  if (store_) {
    const QString key = eraseKey();
    marked = co_await store_->setBool(key, true);
  }
  if (!marked) {
    setStatus(QStringLiteral("Deletion pending · Local storage unavailable"));
    co_return false;
  }
  co_await enqueue(clearStep());
  co_return co_await retryErasure();
}

QCoro::Task<bool> SearchMeasurementService::retryErasure() {
  const auto self = shared_from_this();
  if (erasing_) {
    // Joins the deletion already running instead of sending a second request. The copy is needed
    // because the first caller resets erasing_ when it finishes, possibly while this one still
    // waits.
    const foundation::async::SharedTask<bool> running = *erasing_;
    co_return co_await running.wait();
  }
  if (disposed_ || !configured() || !erasurePending_ || !callbacks_.contextAllowed() || !foreground()) {
    co_return false;
  }
  setStatus(kErasurePaused);
  const foundation::async::SharedTask<bool> running(erase());
  erasing_ = running;
  const bool erased = co_await running.wait();
  erasing_.reset();
  co_return erased;
}

QCoro::Task<bool> SearchMeasurementService::erase() {
  const auto self = shared_from_this();
  try {
    // A running send may be enrolling just now. Reading the credentials before it ends could find
    // none, and the new installation would then be missed.
    if (sending_) {
      const foundation::async::SharedTask<> running = *sending_;
      co_await running.wait();
    }
    if (disposed_ || !callbacks_.contextAllowed() || !foreground()) {
      co_return false;
    }
    const std::optional<QString> stored = co_await credentials_.read();
    if (stored) {
      const std::optional<MeasurementEnrolment> enrolment = MeasurementEnrolment::parse(*stored);
      if (enrolment) {
        const foundation::http::HttpResponse response =
            co_await request("DELETE", QStringLiteral("/measurement/v1/installation"), {}, enrolment->token);
        // A 401 counts as done, since the token is no longer accepted and repeating the request
        // with it would get no further. Any other status keeps both credentials and mark for a
        // later attempt.
        if (response.status != 200 && response.status != 204 && response.status != 401) {
          co_return false;
        }
      }
      co_await credentials_.remove();
    }
    if (disposed_ || !store_) {
      co_return false;
    }
    // The mark goes last. If the app stops after the credentials were removed, the next attempt
    // finds none, skips the request and only clears the mark.
    const QString key = eraseKey();
    const bool removed = co_await store_->remove(key);
    if (!removed) {
      co_return false;
    }
    erasurePending_ = false;
    setStatus(QStringLiteral("Shared measurement data deleted"));
    co_return true;
  } catch (const std::exception& failure) {
    qDebug() << "Search measurement erasure failed:" << failure.what();
    co_return false;
  }
}

// Can be called repeatedly, and the destructor calls it too. The flag is set first so that
// coroutines resuming later see it and stop, and with the listeners cleared, a status they still
// set reaches nobody.
void SearchMeasurementService::dispose() {
  if (disposed_) {
    return;
  }
  disposed_ = true;
  invalidate();
  sendTimer_.reset();
  periodicTimer_.reset();
  http_->close();
  listeners_.clear();
}

}  // namespace varnel::services
