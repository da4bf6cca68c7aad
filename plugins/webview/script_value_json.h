#pragma once

#include <QString>
#include <QVariant>

namespace plugins::webview {

// The JSON text of a completion value as the engine hands it over: undefined, null, functions and
// numbers JSON cannot write become null, an object's keys come sorted, a typed array becomes its list
// of bytes.
QString scriptValueJson(const QVariant& value);

}  // namespace plugins::webview
