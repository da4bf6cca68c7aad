#pragma once

#include "engine/encodable_value.h"

#include <QString>

namespace engine {

// One call on a method channel: the method's name and its single argument value.
struct MethodCall {
  QString method;
  EncodableValue arguments;
};

}  // namespace engine
