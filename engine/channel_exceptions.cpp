/*
 * Builds the what() texts of the channel exceptions from the code, message, method and channel
 * they are given.
 */
#include "engine/channel_exceptions.h"

namespace engine {

namespace {

std::string describeError(const QString& code, const QString& message) {
  // Passing both texts to one arg() call fills the markers in a single pass, so a "%2" inside the
  // code is not replaced by the message.
  return QStringLiteral("PlatformException(%1, %2)").arg(code, message).toStdString();
}

}  // namespace

// The base class is initialised first, so describeError reads both strings before they are moved
// into the members.
PlatformException::PlatformException(QString code, QString message, EncodableValue details)
    : std::runtime_error(describeError(code, message)),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

MissingPluginException::MissingPluginException(const QString& channel, const QString& method)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, channel)
                             .toStdString()) {}

NotImplementedException::NotImplementedException(const QString& channel, const QString& method)
    : std::runtime_error(
          QStringLiteral("Method %1 is not implemented on channel %2").arg(method, channel).toStdString()) {}

}  // namespace engine
