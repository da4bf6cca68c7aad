#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace varnel::security {

// Takes secrets, credentials, identity and payment card numbers and the private parts of web
// addresses out of text before it leaves the device for an AI service, a log or a preview. Tracking
// parameters are left alone: they are not private to the user. Stateless; no input makes it fail.
class PrivacyRedactor {
 public:
  static constexpr qsizetype kDefaultLimit = 120000;

  // Whether a key, label or file name names a secret or an identity number.
  static bool isSensitiveKey(const QString& text);
  // An http or https address without user information, fragment and private query keys; "" for
  // anything else.
  static QString url(const QString& text);
  // The text cut to `limit` UTF-16 code units, then redacted (so a cut secret is still caught). Where it
  // holds one of `kept` whole, texts the user chose to send as typed, as written or as JSON writes it in
  // a string, that stays as it is.
  static QString text(const QString& text, qsizetype limit = kDefaultLimit, const QStringList& kept = {});
  // A decoded JSON value of the same shape with every text redacted, `kept` texts as for text(); a
  // sensitive key hides its whole value and lists keep their first 100 items.
  static nlohmann::ordered_json value(const nlohmann::ordered_json& value, const QString& key = {},
                                      const QStringList& kept = {});
};

}  // namespace varnel::security
