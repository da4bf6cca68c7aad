/*
 * Maps a session record to a JSON object and back. A missing token travels as null and the expiry
 * as UTC ISO 8601 text, so what toJson writes fromJson can read.
 */
#include "varnel/services/cloud_session_record.h"

namespace varnel::services {

foundation::Json CloudSessionRecord::toJson() const {
  foundation::Json json = foundation::Json::object();
  json["access_token"] = accessToken ? foundation::jsonString(*accessToken) : foundation::Json();
  json["refresh_token"] = refreshToken ? foundation::jsonString(*refreshToken) : foundation::Json();
  if (expiresAt) {
    json["expires_at"] = foundation::jsonString(expiresAt->toUtc().toIso8601());
  }
  return json;
}

CloudSessionRecord CloudSessionRecord::fromJson(const foundation::Json& json) {
  const foundation::Json& object = foundation::requireObjectValue(json);
  CloudSessionRecord record;
  record.accessToken = foundation::optionalString(object, "access_token");
  record.refreshToken = foundation::optionalString(object, "refresh_token");
  const auto expiry = object.find("expires_at");
  if (expiry != object.end() && !expiry->is_null()) {
    // A number such as 1700000000 becomes its digits, and tryParse alone decides whether they make
    // a time.
    const QString text = expiry->is_string() ? foundation::toQString(*expiry) : foundation::dumpJson(*expiry);
    record.expiresAt = foundation::Time::tryParse(text);
  }
  return record;
}

}  // namespace varnel::services
