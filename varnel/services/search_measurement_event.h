#pragma once

#include "foundation/json.h"
#include "foundation/time.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::services {

// One counted happening: a search, a day's first activity or a change of default engine. It names no
// query, tab or page, only when, which engine, which country and which app version.
struct SearchMeasurementEvent {
  QString id;
  QString occurredAt;
  QString type;
  QString engine;
  QString country;
  QString version;

  foundation::Json toJson() const;
  // Nothing unless the object has exactly the six members, each well formed.
  static std::optional<SearchMeasurementEvent> fromJson(const foundation::Json& object);
  static bool isEngine(const QString& id);
  // Time of the event; the validation made sure it parses.
  foundation::Time time() const;
};

// The events waiting to be sent with the day and engine of the last activity, as the preference
// entry keeps them.
struct SearchMeasurementQueue {
  static constexpr int kMaxEvents = 500;

  QList<SearchMeasurementEvent> events;
  std::optional<QString> day;
  std::optional<QString> engine;

  QString toText() const;
  // Keeps the valid events among the first 500 of a stored document; anything unreadable is empty.
  static SearchMeasurementQueue fromText(const std::optional<QString>& text);
  // Drops events older than seven days before `now`, then the oldest beyond 500.
  void prune(foundation::Time now);
};

}  // namespace varnel::services
