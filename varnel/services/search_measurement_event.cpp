/*
 * Turns search measurement events and their queue into JSON text and back, checking on the way in
 * but not on the way out. Stored text enters through SearchMeasurementQueue::fromText, which hands
 * the array items to SearchMeasurementEvent::fromJson one by one and keeps those that pass.
 * Pruning relies on that check, because it parses each event's time again from its text.
 */
#include "varnel/services/search_measurement_event.h"

#include "foundation/regex.h"

#include <algorithm>
#include <array>

namespace varnel::services {

namespace {

constexpr std::array kTypes = {u"search", u"activity", u"default_engine"};
constexpr std::array kEngines = {u"google", u"olvek", u"brave", u"duckduckgo", u"bing"};
// The order matters: fromJson fills the event by position from values read in this order, so it
// must match the order in which SearchMeasurementEvent declares its fields.
constexpr std::array kMembers = {"id", "occurredAt", "type", "engine", "country", "version"};

bool isUuid(const QString& text) {
  static const foundation::Regex pattern(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return pattern.test(text);
}

bool isCountry(const QString& text) {
  return text.size() == 2 &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

template <typename List>
bool contains(const List& list, const QString& value) {
  return std::any_of(list.begin(), list.end(),
                     [&](const char16_t* item) { return value == QStringView(item); });
}

// A missing member and one that is not a string both give nothing, so the null that toText writes
// for an unset day or engine reads back as unset.
std::optional<QString> member(const foundation::Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) {
    return std::nullopt;
  }
  return foundation::toQString(*found);
}

}  // namespace

foundation::Json SearchMeasurementEvent::toJson() const {
  return foundation::Json{
      {"id", foundation::jsonString(id)},           {"occurredAt", foundation::jsonString(occurredAt)},
      {"type", foundation::jsonString(type)},       {"engine", foundation::jsonString(engine)},
      {"country", foundation::jsonString(country)}, {"version", foundation::jsonString(version)}};
}

std::optional<SearchMeasurementEvent> SearchMeasurementEvent::fromJson(const foundation::Json& object) {
  // Exactly six members here, and all six names found below, leave no room for an extra one.
  if (!object.is_object() || object.size() != kMembers.size()) {
    return std::nullopt;
  }
  std::array<QString, kMembers.size()> values;
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    std::optional<QString> value = member(object, kMembers[i]);
    if (!value) {
      return std::nullopt;
    }
    values[i] = *std::move(value);
  }
  SearchMeasurementEvent event{values[0], values[1], values[2], values[3], values[4], values[5]};
  // The version is the one member with no check beyond being a string; even an empty one passes.
  if (!isUuid(event.id) || !foundation::Time::tryParse(event.occurredAt) || !contains(kTypes, event.type) ||
      !isEngine(event.engine) || !isCountry(event.country)) {
    return std::nullopt;
  }
  return event;
}

bool SearchMeasurementEvent::isEngine(const QString& id) { return contains(kEngines, id); }

foundation::Time SearchMeasurementEvent::time() const { return foundation::Time::parse(occurredAt); }

QString SearchMeasurementQueue::toText() const {
  foundation::Json list = foundation::Json::array();
  for (const SearchMeasurementEvent& event : events) {
    list.push_back(event.toJson());
  }
  foundation::Json document;
  document["day"] = day ? foundation::jsonString(*day) : foundation::Json(nullptr);
  document["engine"] = engine ? foundation::jsonString(*engine) : foundation::Json(nullptr);
  document["events"] = std::move(list);
  return foundation::dumpJson(document);
}

SearchMeasurementQueue SearchMeasurementQueue::fromText(const std::optional<QString>& text) {
  SearchMeasurementQueue queue;
  if (!text) {
    return queue;
  }
  foundation::Json document;
  try {
    document = foundation::parseJson(*text);
  } catch (const std::exception&) {
    return queue;
  }
  if (!document.is_object()) {
    return queue;
  }
  queue.day = member(document, "day");
  queue.engine = member(document, "engine");
  const auto events = document.find("events");
  if (events == document.end() || !events->is_array()) {
    // The day and engine read above are kept even when the events are missing or not an array.
    return queue;
  }
  // The limit counts items before they are checked: of 600 items with 10 malformed among the first
  // 500, 490 are kept and the last 100 are not looked at.
  const std::size_t considered = std::min<std::size_t>(events->size(), kMaxEvents);
  for (std::size_t i = 0; i < considered; ++i) {
    if (auto event = SearchMeasurementEvent::fromJson((*events)[i])) {
      queue.events.append(*std::move(event));
    }
  }
  return queue;
}

void SearchMeasurementQueue::prune(foundation::Time now) {
  const foundation::Time oldest = now - std::chrono::microseconds(std::chrono::hours(24 * 7));
  // An event exactly seven days old stays, as the comparison is strict.
  events.removeIf([&](const SearchMeasurementEvent& event) { return event.time() < oldest; });
  if (events.size() > kMaxEvents) {
    // Removes from the front, so 503 events lose the first 3. These are the oldest only while
    // events are appended in order of time.
    events.remove(0, events.size() - kMaxEvents);
  }
}

}  // namespace varnel::services
