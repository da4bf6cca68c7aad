#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace varnel::services {

// The file name in a Content-Disposition header value, read as RFC 6266 and RFC 5987 define it:
// a disposition type, then parameters; "filename" is a token or a quoted string with backslash
// escapes, "filename*" is charset'language'percent-encoded text in UTF-8 or ISO-8859-1 and wins when
// it decodes. Raw bytes are UTF-8 when they decode as such, else ISO-8859-1. A value that breaks the
// syntax, or names the file twice, names nothing. The name is the server's choice: make it safe
// before writing under it.
class ContentDisposition {
 public:
  static std::optional<QString> fileName(QByteArrayView value);
};

}  // namespace varnel::services
