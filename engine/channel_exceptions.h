#pragma once

#include "engine/encodable_value.h"

#include <QString>

#include <stdexcept>

namespace engine {

// The other side answered the call with an error: code, message and details as it gave them.
class PlatformException : public std::runtime_error {
 public:
  PlatformException(QString code, QString message, EncodableValue details = {});
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const EncodableValue& details() const { return details_; }

 private:
  QString code_;
  QString message_;
  EncodableValue details_;
};

// Nobody handles the channel on the other side. Features behind such a channel show themselves as
// unavailable; this is not an error for the user.
class MissingPluginException : public std::runtime_error {
 public:
  MissingPluginException(const QString& channel, const QString& method);
};

// The other side handles the channel but answered that it does not implement the method.
class NotImplementedException : public std::runtime_error {
 public:
  NotImplementedException(const QString& channel, const QString& method);
};

}  // namespace engine
