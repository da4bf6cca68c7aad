#pragma once

#include "foundation/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace varnel::services {

// One form of an observed page, reduced to what the page safety check needs.
struct ObservedFormSignal {
  // The form's action address as the page resolved it; empty when the form has none.
  QString actionUrl{};
  bool hasPasswordField = false;
  bool hasPaymentField = false;
};

// One page the agent observed for the productivity tools. Every text in it came from the page and was
// redacted on the way in; it is still untrusted and is escaped wherever it is written out.
struct ObservedProductivityPage {
  QString url{};
  QString title{};
  // The page's readable text.
  QString text{};
  // The page's meta values, keys as the page wrote them, in page order.
  QList<std::pair<QString, QString>> metadata{};
  QList<ObservedFormSignal> forms{};
  // The source addresses of the page's scripts, as written (they may be relative).
  QStringList scriptUrls{};
  // The observation cut the text short.
  bool textTruncated = false;
  // The product evidence of a shop page; an empty object when there is none.
  foundation::Json shopping = foundation::Json::object();
};

}  // namespace varnel::services
