#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

namespace foundation {

// Standard base64 (RFC 4648 alphabet, "=" padding to a multiple of four) read straight from UTF-16
// text, so a page's file of many megabytes is never copied into a byte string first. Anything else in
// the text (white space, the URL-safe alphabet, a missing or misplaced "=") gives nothing.
std::optional<QByteArray> decodeBase64Strict(QStringView text);

}  // namespace foundation
