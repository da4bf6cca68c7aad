#pragma once

#include <QString>

#include <stdexcept>

namespace engine {

// The engine could not start the app: the library or its entry point is missing, or the entry failed.
// The host logs the text and ends with exit code 1; the user sees no message.
class EngineStartError : public std::runtime_error {
 public:
  explicit EngineStartError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
};

}  // namespace engine
