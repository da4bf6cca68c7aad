/*
 * Turns the parser's event calls into one JSON value, using an explicit stack of open containers
 * instead of recursion. Scalars and finished containers pass through add, which makes them the
 * root, the next array item or the value of the key read last. An object collects its members in a
 * list, indexed by hash once it grows, and is converted when its end arrives. With tooDeepEntries
 * set, a container beyond maxDepth is only counted through to its end, and the top-level entry
 * around it is dropped as the outermost object closes.
 */
#include "foundation/json_builder.h"

#include "foundation/errors.h"

#include <QByteArrayView>
#include <QHashFunctions>

#include <algorithm>

namespace foundation {

namespace {

// Objects up to this size find a repeated key by walking their members, which is cheaper than hashing.
constexpr std::size_t kWalkedMembers = 16;

std::size_t hashOfKey(const std::string& key) {
  return qHash(QByteArrayView(key.data(), static_cast<qsizetype>(key.size())), QHashSeed::globalSeed());
}

}  // namespace

JsonBuilder::JsonBuilder(Options options) : options_(options) {
  open_.reserve(static_cast<std::size_t>(std::max(options_.maxDepth, 0)) + 1);
}

JsonBuilder::Json JsonBuilder::take() { return std::move(root_); }

bool JsonBuilder::null() {
  add(Json());
  return true;
}

bool JsonBuilder::boolean(bool value) {
  add(Json(value));
  return true;
}

bool JsonBuilder::number_integer(Json::number_integer_t value) {
  add(Json(value));
  return true;
}

bool JsonBuilder::number_unsigned(Json::number_unsigned_t value) {
  add(Json(value));
  return true;
}

bool JsonBuilder::number_float(Json::number_float_t value, const std::string&) {
  add(Json(value));
  return true;
}

bool JsonBuilder::string(std::string& value) {
  add(Json(std::move(value)));
  return true;
}

bool JsonBuilder::binary(Json::binary_t& value) {
  add(Json::binary(std::move(value)));
  return true;
}

bool JsonBuilder::start_object(std::size_t) {
  open(true);
  return true;
}

bool JsonBuilder::key(std::string& value) {
  if (skipped_ > 0) return true;
  Open& object = open_.back();
  // Repeats count too, since the check comes before they are merged: with maxKeys 1000 the 1001st
  // key throws even if it equals an earlier one.
  if (++object.keys > options_.maxKeys) {
    throw FormatError(QStringLiteral("The data holds an object of more than %1 keys.").arg(options_.maxKeys));
  }
  object.key = std::move(value);
  return true;
}

bool JsonBuilder::end_object() {
  if (skipped_ > 0) {
    // The container that started the skipping counts as 1 and one inside it makes 2, so only the
    // outermost end reaches 0 and puts a null where the value stood.
    if (--skipped_ == 0) add(Json());
    return true;
  }
  Open object = std::move(open_.back());
  // Popping comes first: add must find the parent at the back, and closeObject recognises the
  // top-level object by the empty stack.
  open_.pop_back();
  add(closeObject(object));
  return true;
}

bool JsonBuilder::start_array(std::size_t) {
  open(false);
  return true;
}

bool JsonBuilder::end_array() {
  if (skipped_ > 0) {
    if (--skipped_ == 0) add(Json());
    return true;
  }
  Json items = std::move(open_.back().items);
  open_.pop_back();
  add(std::move(items));
  return true;
}

bool JsonBuilder::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
  throw FormatError(QStringLiteral("The data is not valid JSON (%1).").arg(QString::fromUtf8(error.what())));
}

// A value left out for its depth stands as null in its place until its top-level entry is left out.
void JsonBuilder::add(Json value) {
  if (skipped_ > 0) return;
  if (open_.empty()) {
    root_ = std::move(value);
  } else if (open_.back().isObject) {
    placeMember(open_.back(), std::move(value));
  } else {
    open_.back().items.push_back(std::move(value));
  }
}

void JsonBuilder::open(bool isObject) {
  if (skipped_ > 0) {
    ++skipped_;
    return;
  }
  // With maxDepth 64, the 64th nested container still opens and the 65th does not.
  if (open_.size() >= static_cast<std::size_t>(options_.maxDepth)) {
    tooDeep();
    return;
  }
  Open& opened = open_.emplace_back();
  opened.isObject = isObject;
  if (!isObject) opened.items = Json::array();
}

void JsonBuilder::tooDeep() {
  if (!options_.tooDeepEntries || open_.empty() || !open_.front().isObject) {
    throw FormatError(QStringLiteral("The data is nested too deeply to be read."));
  }
  // The top-level key is still here, because placeMember moves it away only once its whole value
  // has been read.
  const std::string& key = open_.front().key;
  const QString entry = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  if (!leftOut_.contains(entry)) {
    leftOut_.insert(entry);
    options_.tooDeepEntries->append(entry);
  }
  skipped_ = 1;
}

void JsonBuilder::placeMember(Open& object, Json value) {
  auto& members = object.members;
  if (members.size() < kWalkedMembers) {
    for (auto& member : members) {
      if (member.first == object.key) {
        member.second = std::move(value);
        return;
      }
    }
    members.emplace_back(std::move(object.key), std::move(value));
    return;
  }
  if (object.table.empty()) indexMembers(object);
  const std::size_t hash = hashOfKey(object.key);
  const std::size_t mask = object.table.size() - 1;
  std::size_t at = hash & mask;
  // Linear probing ends at the matching key, or at a free slot, which the new member then takes.
  for (; object.table[at].place != 0; at = (at + 1) & mask) {
    const IndexEntry& entry = object.table[at];
    if (entry.hash == hash && members[entry.place - 1].first == object.key) {
      members[entry.place - 1].second = std::move(value);
      return;
    }
  }
  members.emplace_back(std::move(object.key), std::move(value));
  // After the append, the size is the member's index plus one, so place 0 can go on meaning free.
  object.table[at] = {hash, members.size()};
  // At 33 members a table of 64 slots is more than half full and grows to 256; the free slots
  // guarantee that probing ends.
  if (members.size() * 2 > object.table.size()) indexMembers(object);
}

// A new table, four times as large as the members it holds.
void JsonBuilder::indexMembers(Open& object) {
  // Sizes stay powers of two, so that hash & (size - 1) picks a slot.
  std::size_t size = 64;
  while (size < object.members.size() * 4) size *= 2;
  std::vector<IndexEntry> table(size);
  if (object.table.empty()) {
    for (std::size_t place = 0; place < object.members.size(); ++place)
      insertIndexed(table, {hashOfKey(object.members[place].first), place + 1});
  } else {
    for (const IndexEntry& entry : object.table) {
      if (entry.place != 0) insertIndexed(table, entry);
    }
  }
  object.table = std::move(table);
}

void JsonBuilder::insertIndexed(std::vector<IndexEntry>& table, IndexEntry entry) {
  const std::size_t mask = table.size() - 1;
  std::size_t at = entry.hash & mask;
  while (table[at].place != 0) at = (at + 1) & mask;
  table[at] = entry;
}

// The members go into the object's own list as they are, without the lookup each insert would make.
JsonBuilder::Json JsonBuilder::closeObject(Open& object) {
  // Only the outermost object filters by name, so the same key in a nested object stays. A listed
  // key goes even if a later repeat of it held a readable value.
  const bool leavesOut = open_.empty() && !leftOut_.isEmpty();
  Json result(Json::value_t::object);
  auto& members = result.get_ref<Json::object_t&>();
  members.reserve(object.members.size());
  for (auto& [name, value] : object.members) {
    if (leavesOut && leftOut_.contains(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())))) {
      continue;
    }
    members.emplace_back(std::move(name), std::move(value));
  }
  return result;
}

}  // namespace foundation
