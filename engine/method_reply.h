#pragma once

#include "engine/encodable_value.h"

#include <QString>

#include <optional>

namespace engine {

// How the other side answered a method call. The four outcomes stay apart because callers treat them
// differently: an error is a failure of the call, not implemented means the method is unknown there, and
// a missing handler means nobody serves the channel at all.
struct MethodReply {
  enum class Kind { Success, Error, NotImplemented, MissingHandler };

  Kind kind = Kind::MissingHandler;
  EncodableValue value;  // the result of a success
  QString code;          // the three parts of an error
  QString message;
  EncodableValue details;

  static MethodReply success(EncodableValue value);
  static MethodReply error(QString code, QString message, EncodableValue details);
  static MethodReply notImplemented();
  static MethodReply missingHandler();

  // The messenger-level envelope of this reply, and back. A missing handler has no envelope: the
  // messenger's empty reply stands for it. An envelope of no known form reads as an error.
  std::optional<EncodableValue> toEnvelope() const;
  static MethodReply fromEnvelope(const std::optional<EncodableValue>& envelope);

  // The success value, or the failure as the matching exception.
  EncodableValue valueOrThrow(const QString& channel, const QString& method) const;
};

}  // namespace engine
