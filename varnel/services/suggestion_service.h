#pragma once

#include "varnel/services/suggestion_source.h"
#include "varnel/storage/local_store.h"

#include <QHash>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

namespace varnel::services {

// The two public completion services: the primary answers "/complete/search?client=firefox&q=...", the
// fallback "/ac/?q=...&type=list". Settings, so tests point them at a local server.
struct SuggestionEndpoints {
  QUrl primary = QUrl(QStringLiteral("https://suggestqueries.google.com"));
  QUrl fallback = QUrl(QStringLiteral("https://duckduckgo.com"));
};

// Remote completions for the omnibox. A query leaves the machine only while the permission callback
// allows it and only when the privacy redactor would leave it unchanged; answers are cached by
// lower-cased query in a bounded cache, oldest entry dropped first.
class SearchSuggestionService : public SuggestionSource {
 public:
  using CanFetch = std::function<QCoro::Task<bool>()>;

  static constexpr qsizetype kMaxQueryLength = 500;
  static constexpr qsizetype kMaxSuggestions = 6;
  static constexpr std::size_t kDefaultCacheLimit = 256;
  static constexpr std::chrono::milliseconds kPrimaryTimeout{1800};
  static constexpr std::chrono::milliseconds kFallbackTimeout{1500};

  explicit SearchSuggestionService(CanFetch canFetch, SuggestionEndpoints endpoints = {},
                                   std::size_t cacheLimit = kDefaultCacheLimit);
  ~SearchSuggestionService() override;
  SearchSuggestionService(const SearchSuggestionService&) = delete;
  SearchSuggestionService& operator=(const SearchSuggestionService&) = delete;

  // Reads the stored privacy settings afresh on every call and answers their suggestions switch.
  static CanFetch storedSwitch(std::shared_ptr<storage::LocalStore> store);
  // The process's shared service over the given store, built on first use.
  static SearchSuggestionService& instance(std::shared_ptr<storage::LocalStore> store);

  QCoro::Task<QStringList> getSuggestions(QString query) override;
  void clearCache() override;

  std::size_t cacheSize() const;

  // The completions in a service's reply, or nothing when the reply is not one.
  static std::optional<QStringList> parseReply(const QByteArray& body);

 private:
  struct State;
  static QCoro::Task<bool> permitted(std::shared_ptr<State> state, quint64 generation);
  static QCoro::Task<QStringList> fetch(std::shared_ptr<State> state, QString query);

  std::shared_ptr<State> state_;
};

}  // namespace varnel::services
