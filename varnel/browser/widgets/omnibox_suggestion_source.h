#pragma once

#include "varnel/services/omnibox_suggestion.h"

#include <QCoroTask>
#include <QList>

namespace varnel::browser {

using services::OmniboxSuggestion;
using services::OmniboxSuggestionKind;
using OmniboxSuggestionList = QList<OmniboxSuggestion>;

// Where the toolbar takes its rows from: the local rows at once, remote completion rows later, and the
// row that hands the text to the assistant. The browser page adapts the suggestion services to it;
// tests hand in a fake.
class OmniboxSuggestionSource {
 public:
  virtual ~OmniboxSuggestionSource() = default;
  virtual OmniboxSuggestionList buildLocal(const QString& text) = 0;
  // Never fails: a refused or failed fetch answers an empty list.
  virtual QCoro::Task<OmniboxSuggestionList> liveCompletions(QString text) = 0;
  virtual OmniboxSuggestion askVarnelRow(const QString& text) = 0;
};

}  // namespace varnel::browser
