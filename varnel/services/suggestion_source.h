#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

namespace varnel::services {

// Where the omnibox and the home page get remote query completions; fakes stand in for it in tests.
class SuggestionSource {
 public:
  virtual ~SuggestionSource() = default;

  // At most six completions; never fails (a refusal or any failure gives an empty list).
  virtual QCoro::Task<QStringList> getSuggestions(QString query) = 0;
  // Forgets cached completions; answers still in flight then count for nothing.
  virtual void clearCache() = 0;
};

}  // namespace varnel::services
