/*
 * Builds the four outcomes of a method call and converts them to and from the envelopes that the
 * messenger carries. The answering side uses toEnvelope, the calling side fromEnvelope and, in
 * coroutines, valueOrThrow. The two conversions mirror each other, so a change to the form of one
 * needs the same change in the other.
 */
#include "engine/method_reply.h"

#include "engine/channel_exceptions.h"

namespace engine {

// Envelopes, as the standard method codec lays them out: a success is a list of the value, an error a
// list of code, message and details, and not implemented is a bare null.

MethodReply MethodReply::success(EncodableValue value) {
  MethodReply reply;
  reply.kind = Kind::Success;
  reply.value = std::move(value);
  return reply;
}

MethodReply MethodReply::error(QString code, QString message, EncodableValue details) {
  MethodReply reply;
  reply.kind = Kind::Error;
  reply.code = std::move(code);
  reply.message = std::move(message);
  reply.details = std::move(details);
  return reply;
}

MethodReply MethodReply::notImplemented() {
  MethodReply reply;
  reply.kind = Kind::NotImplemented;
  return reply;
}

// A default-constructed reply already has the kind MissingHandler.
MethodReply MethodReply::missingHandler() { return MethodReply{}; }

std::optional<EncodableValue> MethodReply::toEnvelope() const {
  switch (kind) {
    case Kind::Success:
      // The list keeps a null result apart from not implemented: a success of null travels as a
      // list of one null, not as a bare null.
      return EncodableList{value};
    case Kind::Error:
      return EncodableList{code, message, details};
    case Kind::NotImplemented:
      return EncodableValue{};
    case Kind::MissingHandler:
      return std::nullopt;
  }
  // Reached only if kind holds none of the four enumerators, since the switch covers them all.
  return std::nullopt;
}

MethodReply MethodReply::fromEnvelope(const std::optional<EncodableValue>& envelope) {
  if (!envelope) {
    return missingHandler();
  }
  if (envelope->isNull()) {
    return notImplemented();
  }
  const EncodableList* parts = envelope->asList();
  if (parts != nullptr && parts->size() == 1) {
    return success(parts->front());
  }
  // A null message is allowed and becomes an empty string: a list of "busy", null and 7 reads as
  // code busy, no message and details 7. A list of two, or one whose code is a number, falls
  // through to malformed_reply.
  if (parts != nullptr && parts->size() == 3 && (*parts)[0].isString() &&
      ((*parts)[1].isString() || (*parts)[1].isNull())) {
    const QString* message = (*parts)[1].asString();
    return error(*(*parts)[0].asString(), message != nullptr ? *message : QString(), (*parts)[2]);
  }
  return error(QStringLiteral("malformed_reply"), QStringLiteral("The reply could not be read."), {});
}

EncodableValue MethodReply::valueOrThrow(const QString& channel, const QString& method) const {
  switch (kind) {
    case Kind::Success:
      return value;
    case Kind::Error:
      throw PlatformException(code, message, details);
    case Kind::NotImplemented:
      throw NotImplementedException(channel, method);
    case Kind::MissingHandler:
      throw MissingPluginException(channel, method);
  }
  throw MissingPluginException(channel, method);
}

}  // namespace engine
