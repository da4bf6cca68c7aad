#pragma once

#include <QString>

#include <exception>

namespace varnel::browser {

// The one sentence the user reads when an assistant answer, a web search or a research run fails. The
// failure is sorted by its text form (a cloud failure's ends in "(HTTP <status>)"), so a number that
// merely appears in a message, for example inside an address, sorts it too.
class AiFailureText {
 public:
  static inline const QString kGuestLimit = QStringLiteral(
      "You've reached the 5 guest AI requests on this device. Sign in with OLVEK to use your account's "
      "available AI access.");
  static inline const QString kUnreachable = QStringLiteral(
      "The VARNEL backend is not reachable. Check your connection or the backend URL in Settings.");
  static inline const QString kRejected =
      QStringLiteral("The configured AI provider rejected the request. Check the API key in Settings.");
  static inline const QString kRateLimited =
      QStringLiteral("The AI provider is rate limiting requests. Try again shortly.");
  static inline const QString kServerError =
      QStringLiteral("The backend reported a server error. Try again shortly.");
  // A stream ended by the reader because one of its events outgrew what it reads.
  static inline const QString kStreamTooLarge =
      QStringLiteral("The answer was cut off because the assistant sent a part too large to read.");
  static inline const QString kOther = QStringLiteral("Something went wrong while contacting the assistant.");

  static QString describe(const std::exception_ptr& failure);
  // The sentence for a failure's text form.
  static QString describeText(const QString& text);
  // A failure's text form: a cloud failure's message with its status, else the message.
  static QString textOf(const std::exception_ptr& failure);

 private:
  // Our HTTP helper names a connection that never came about in its own words.
  static bool isConnectionFailure(const std::exception_ptr& failure);
};

}  // namespace varnel::browser
