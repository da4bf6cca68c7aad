/*
 * Fetches completions for a typed query, asking a primary endpoint first and a fallback if that
 * fails, and keeps answers in a small memory cache. A query goes through trimming, the permission
 * switch, the length and privacy checks and the cache before a request is sent. Permission is
 * asked again after each reply, because it may have changed during the wait. The service and its
 * running fetches share one State, whose generation number tells a fetch that the cache was
 * cleared or the service destroyed meanwhile.
 */
#include "varnel/services/suggestion_service.h"

#include "foundation/async/generation.h"
#include "foundation/http/http_client.h"
#include "foundation/http/http_error.h"
#include "foundation/json.h"
#include "foundation/regex.h"
#include "foundation/url.h"
#include "foundation/utf8.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel_core/privacy_settings.h"

#include <QDebug>

#include <nlohmann/json.hpp>

namespace varnel::services {

namespace {

constexpr qint64 kMaxReplyBytes = 256 * 1024;

// Trailing slashes are cut from the base because pathAndQuery brings its own. That part must
// already be percent-encoded, since the joined text is parsed as an encoded URL.
QUrl endpoint(const QUrl& base, const QString& pathAndQuery) {
  QString text = base.toString(QUrl::FullyEncoded);
  while (text.endsWith(QLatin1Char('/'))) {
    text.chop(1);
  }
  return QUrl::fromEncoded((text + pathAndQuery).toUtf8(), QUrl::StrictMode);
}

foundation::http::HttpRequest primaryRequest(const QUrl& base, const QString& query) {
  foundation::http::HttpRequest request;
  // Encoding the query keeps a typed "&" or "#" from ending the q parameter early.
  request.url = endpoint(
      base, QStringLiteral("/complete/search?client=firefox&q=") + foundation::encodeUriComponent(query));
  request.headers = {{"User-Agent",
                      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                      "Chrome/126.0.0.0 Safari/537.36"},
                     {"Accept", "application/json"}};
  request.totalTimeout = SearchSuggestionService::kPrimaryTimeout;
  request.maxBodyBytes = kMaxReplyBytes;
  return request;
}

foundation::http::HttpRequest fallbackRequest(const QUrl& base, const QString& query) {
  foundation::http::HttpRequest request;
  request.url = endpoint(
      base, QStringLiteral("/ac/?q=") + foundation::encodeUriComponent(query) + QStringLiteral("&type=list"));
  request.headers = {{"User-Agent", "Mozilla/5.0"}};
  request.totalTimeout = SearchSuggestionService::kFallbackTimeout;
  request.maxBodyBytes = kMaxReplyBytes;
  return request;
}

// The completions of a 200 reply; nothing for any other status, a bad reply or a failed exchange.
QCoro::Task<std::optional<QStringList>> ask(foundation::http::HttpRequest request) {
  foundation::http::HttpClient client;
  try {
    const foundation::http::HttpResponse response = co_await client.send(std::move(request));
    if (response.status != 200) {
      co_return std::nullopt;
    }
    // A malformed body gives nothing, just like a failed request, so fetch() moves on to the
    // fallback in both cases.
    co_return SearchSuggestionService::parseReply(response.body);
  } catch (const foundation::http::HttpError& error) {
    qDebug() << "Search suggestions unavailable:" << error.detail();
  }
  co_return std::nullopt;
}

// The redactor leaves addresses alone (they are what a page's form is about), but a typed address
// must not go to a public suggestion service.
bool holdsEmailAddress(const QString& text) {
  static const foundation::Regex address(QStringLiteral("[^\\s@]+@[^\\s@.]+(?:\\.[^\\s@.]+)+"));
  return address.test(text);
}

QString completionText(const nlohmann::ordered_json& item) {
  if (item.is_string()) {
    return QString::fromStdString(item.get<std::string>());
  }
  // Other JSON values become their JSON text, so the number 7 gives "7".
  return QString::fromStdString(item.dump());
}

QCoro::Task<bool> storedSuggestionsSwitch(std::shared_ptr<storage::LocalStore> store) {
  const foundation::Json stored = co_await store->loadPrivacySettings();
  co_return PrivacySettings::fromMap(stored).searchSuggestionsEnabled;
}

}  // namespace

// Shared with the requests in flight, so a service dropped mid-request leaves them nothing dangling.
struct SearchSuggestionService::State {
  CanFetch canFetch;
  SuggestionEndpoints endpoints;
  std::size_t cacheLimit = kDefaultCacheLimit;
  QHash<QString, QStringList> cache;
  std::deque<QString> cacheOrder;
  foundation::async::Generation generation;

  // Evicts by first insertion, not by last use: with a limit of 2, adding c after a and b drops a.
  // Storing a known key again replaces its answer but keeps its place, so cache and cacheOrder
  // hold the same keys.
  void remember(const QString& key, const QStringList& suggestions) {
    if (!cache.contains(key)) {
      while (!cacheOrder.empty() && cacheOrder.size() >= cacheLimit) {
        cache.remove(cacheOrder.front());
        cacheOrder.pop_front();
      }
      cacheOrder.push_back(key);
    }
    cache.insert(key, suggestions);
  }
};

SearchSuggestionService::SearchSuggestionService(CanFetch canFetch, SuggestionEndpoints endpoints,
                                                 std::size_t cacheLimit)
    : state_(std::make_shared<State>()) {
  state_->canFetch = std::move(canFetch);
  state_->endpoints = std::move(endpoints);
  state_->cacheLimit = qMax<std::size_t>(cacheLimit, 1);
}

// Running fetches keep State alive through their own pointer; the new generation makes them return
// an empty list at their next check.
SearchSuggestionService::~SearchSuggestionService() { state_->generation.advance(); }

SearchSuggestionService::CanFetch SearchSuggestionService::storedSwitch(
    std::shared_ptr<storage::LocalStore> store) {
  // The switch is looked up at each check, so a changed setting needs no new service.
  return [store] { return storedSuggestionsSwitch(store); };
}

SearchSuggestionService& SearchSuggestionService::instance(std::shared_ptr<storage::LocalStore> store) {
  // Only the first call's store is used; later calls get the same service whatever they pass.
  static SearchSuggestionService shared(storedSwitch(std::move(store)));
  return shared;
}

QCoro::Task<QStringList> SearchSuggestionService::getSuggestions(QString query) {
  return fetch(state_, std::move(query));
}

void SearchSuggestionService::clearCache() {
  // Without this step, a request already under way could put its answer back into the emptied
  // cache.
  state_->generation.advance();
  state_->cache.clear();
  state_->cacheOrder.clear();
}

std::size_t SearchSuggestionService::cacheSize() const {
  return static_cast<std::size_t>(state_->cache.size());
}

// Whether a request may go out, or its answer count: the switch allows it and no clear came between.
QCoro::Task<bool> SearchSuggestionService::permitted(std::shared_ptr<State> state, quint64 generation) {
  // The generation is compared after the wait, so a clear that happens during it is noticed too.
  const bool allowed = co_await state->canFetch();
  co_return allowed && state->generation.isCurrent(generation);
}

QCoro::Task<QStringList> SearchSuggestionService::fetch(std::shared_ptr<State> state, QString query) {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) {
    co_return QStringList();
  }
  // Taken before the first wait, so any later clear makes this fetch out of date.
  const quint64 generation = state->generation.current();
  const bool mayAsk = co_await permitted(state, generation);
  if (!mayAsk || trimmed.size() > kMaxQueryLength) {
    co_return QStringList();
  }
  // A query the redactor would touch holds something private: it never leaves the machine.
  if (security::PrivacyRedactor::text(trimmed) != trimmed || holdsEmailAddress(trimmed)) {
    co_return QStringList();
  }
  // "Qt" and "qt" share one entry, though the request sends the text as typed. The lookup comes
  // after the permission check, so cached answers are withheld too when the switch is off.
  const QString key = trimmed.toLower();
  if (const auto cached = state->cache.constFind(key); cached != state->cache.constEnd()) {
    const QStringList answer = *cached;
    co_return answer;
  }
  const std::optional<QStringList> primary = co_await ask(primaryRequest(state->endpoints.primary, trimmed));
  // If permission went away during the request, the reply is dropped uncached and the fallback is
  // not asked.
  const bool primaryCounts = co_await permitted(state, generation);
  if (!primaryCounts) {
    co_return QStringList();
  }
  // An empty list is still an answer: it is cached and the fallback is not tried.
  if (primary) {
    state->remember(key, *primary);
    co_return *primary;
  }
  const std::optional<QStringList> fallback =
      co_await ask(fallbackRequest(state->endpoints.fallback, trimmed));
  const bool fallbackCounts = co_await permitted(state, generation);
  // Failures are not cached, so the same query asks again next time.
  if (!fallbackCounts || !fallback) {
    co_return QStringList();
  }
  state->remember(key, *fallback);
  co_return *fallback;
}

std::optional<QStringList> SearchSuggestionService::parseReply(const QByteArray& body) {
  const std::optional<QString> text = foundation::decodeUtf8Strict(body);
  if (!text) {
    return std::nullopt;
  }
  // Completions that are not text are written back out as JSON, so the depth-limited parser is used.
  nlohmann::ordered_json json;
  try {
    json = foundation::parseJson(*text);
  } catch (const foundation::FormatError&) {
    return std::nullopt;
  }
  // The completions are the second element; anything after it is ignored.
  if (!json.is_array() || json.size() < 2 || !json[1].is_array()) {
    return std::nullopt;
  }
  QStringList suggestions;
  for (const auto& item : json[1]) {
    // Blank items do not count towards the limit: a second element of ["qt creator", "", 7] yields
    // "qt creator" and "7".
    if (suggestions.size() >= kMaxSuggestions) {
      break;
    }
    const QString suggestion = completionText(item);
    if (!suggestion.trimmed().isEmpty()) {
      suggestions.append(suggestion);
    }
  }
  return suggestions;
}

}  // namespace varnel::services
