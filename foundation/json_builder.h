#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace foundation {

// Builds one ordered_json value from the JSON parser's events, in time linear in the text.
//
// ordered_json finds a key by walking its members, and the parser's own builder looks every key up
// before it adds it, so an object of n keys costs n² to read: a page's message of 100,000 keys took
// seconds. Here an open object gathers its members in a plain list with a hash index of their keys,
// seeded per process so that no text can aim at its collisions; the finished object takes the list
// as it is. A repeated key keeps its first place and takes the last value, as with the parser's builder.
class JsonBuilder {
 public:
  using Json = nlohmann::ordered_json;

  struct Options {
    // Objects with more keys than this are refused.
    std::size_t maxKeys;
    // Values nested deeper than this are refused.
    int maxDepth;
    // When set, a value nested too deeply does not refuse the text: the entry of the top-level object
    // that holds it is left out, and its key is added here once.
    QStringList* tooDeepEntries = nullptr;
  };

  explicit JsonBuilder(Options options);

  // The value read; call once, after the parser reported success.
  Json take();

  // The parser's events. Every refusal throws FormatError with a sentence about the data.
  bool null();
  bool boolean(bool value);
  bool number_integer(Json::number_integer_t value);
  bool number_unsigned(Json::number_unsigned_t value);
  bool number_float(Json::number_float_t value, const std::string& text);
  bool string(std::string& value);
  bool binary(Json::binary_t& value);
  bool start_object(std::size_t elements);
  bool key(std::string& value);
  bool end_object();
  bool start_array(std::size_t elements);
  bool end_array();
  bool parse_error(std::size_t position, const std::string& lastToken,
                   const nlohmann::detail::exception& error);

 private:
  struct IndexEntry {
    std::size_t hash = 0;
    // The member's place plus one; zero marks a free entry.
    std::size_t place = 0;
  };

  // An object or array whose end has not been read yet.
  struct Open {
    bool isObject = false;
    Json items;
    std::vector<std::pair<std::string, Json>> members;
    // The hash index, built once the object has more than a few members: an open-addressed table,
    // never more than half full, of each member's key hash and place in `members`.
    std::vector<IndexEntry> table;
    // The key whose value is read next.
    std::string key;
    std::size_t keys = 0;
  };

  void add(Json value);
  void open(bool isObject);
  void placeMember(Open& object, Json value);
  static void indexMembers(Open& object);
  static void insertIndexed(std::vector<IndexEntry>& table, IndexEntry entry);
  Json closeObject(Open& object);
  // Refuses the text, or starts leaving out the top-level entry being read.
  void tooDeep();

  Options options_;
  std::vector<Open> open_;
  Json root_;
  // Inside a value left out for its depth: how many of its objects and arrays are still open.
  int skipped_ = 0;
  // Keys of the top-level entries left out.
  QSet<QString> leftOut_;
};

}  // namespace foundation
