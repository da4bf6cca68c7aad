/*
 * Turns the text a page script answered into a JSON value and reads that value without assuming
 * its shape. isJsError() has to see the raw answer, because decodeJsResult() gives back a text
 * such as "Error: x" as an ordinary string. After decoding, jsMember() picks members and jsText()
 * makes them showable.
 */
#include "varnel/devtools/js_result.h"

#include "foundation/errors.h"
#include "varnel/browser/script_value_text.h"

namespace varnel::devtools {

namespace {

constexpr int kDecodePasses = 4;

// jsMember() returns a reference, so a missing member needs a null that outlives the call.
const foundation::Json kNull;

}  // namespace

foundation::Json decodeJsResult(const JsAnswer& answer) {
  if (!answer) return nullptr;
  QString current = answer->trimmed();
  if (current.isEmpty() || current == u"null" || current == u"\"null\"") return nullptr;
  // An answer of [1] inside quotes becomes the string [1] in the first pass and the list in the
  // second. A quoted 12 likewise ends as the number 12.
  for (int pass = 0; pass < kDecodePasses; ++pass) {
    foundation::Json decoded;
    try {
      decoded = foundation::parseJsonTolerant(current);
    } catch (const foundation::UserError&) {
      return foundation::jsonString(current);
    }
    if (!decoded.is_string()) return decoded;
    current = foundation::toQString(decoded);
  }
  return foundation::jsonString(current);
}

bool isJsError(const JsAnswer& answer) {
  if (!answer) return false;
  qsizetype at = 0;
  while (at < answer->size() && answer->at(at).isSpace()) ++at;
  return QStringView(*answer).mid(at).startsWith(u"Error:");
}

QString jsText(const foundation::Json& value) {
  if (value.is_null()) return {};
  return browser::scriptValueText(value);
}

// The reference points into value, which must outlive it. Null is no map either, so lookups can be
// chained through a missing member.
const foundation::Json& jsMember(const foundation::Json& value, const char* key) {
  if (!value.is_object()) return kNull;
  const auto found = value.find(key);
  return found == value.end() ? kNull : *found;
}

}  // namespace varnel::devtools
