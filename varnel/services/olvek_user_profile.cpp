#include "varnel/services/olvek_user_profile.h"

#include <initializer_list>
#include <optional>

namespace varnel::services {

namespace {

using foundation::optionalString;

QString firstOr(std::initializer_list<std::optional<QString>> candidates, const QString& fallback) {
  for (const std::optional<QString>& candidate : candidates) {
    if (candidate) {
      return *candidate;
    }
  }
  return fallback;
}

}  // namespace

OlvekUserProfile OlvekUserProfile::fromJson(const foundation::Json& answer) {
  const foundation::Json& object = foundation::requireObjectValue(answer);
  const foundation::Json none = foundation::Json::object();
  const auto nested = object.find("profile");
  const foundation::Json& profile =
      nested == object.end() || nested->is_null() ? none : foundation::requireObjectValue(*nested);
  // Read for their type only, so that a malformed id or avatar fails the answer like any other field.
  if (!optionalString(object, "user_id")) {
    optionalString(object, "id");
  }
  optionalString(profile, "avatar_url");

  // Every field is read before a fallback is chosen: a wrong type anywhere fails the whole answer.
  const auto email = optionalString(object, "email");
  const auto profileName = optionalString(profile, "full_name");
  const auto fullName = optionalString(object, "full_name");
  const auto username = optionalString(object, "username");
  const auto plan = optionalString(object, "plan");
  const auto profileTier = optionalString(profile, "tier");
  const auto tier = optionalString(object, "tier");
  return OlvekUserProfile{
      email.value_or(QString()),
      firstOr({profileName, fullName, username}, QStringLiteral("OLVEK User")),
      firstOr({plan, profileTier, tier}, QStringLiteral("free")),
  };
}

}  // namespace varnel::services
