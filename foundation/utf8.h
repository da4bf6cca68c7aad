#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace foundation {

// The text of bytes that must be UTF-8 as a whole, or nothing when any sequence is malformed; outside
// text is refused rather than shown with replacement characters.
std::optional<QString> decodeUtf8Strict(QByteArrayView bytes);

}  // namespace foundation
