#pragma once

#include "foundation/json.h"
#include "varnel/browser/context_menu_type.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace varnel::browser {

// What the page bridge reported under the pointer. Texts are the page's, unchecked.
struct ContextReport {
  ContextMenuType type = ContextMenuType::page;
  std::optional<QString> title;
  std::optional<QString> url;
  std::optional<QString> imageUrl;
  // Only for the text and page types.
  std::optional<QString> selectedText;
};

// A file the page made itself and asks the browser to save.
struct PageFile {
  QByteArray bytes;
  QString fileName;
  QString mimeType;
};

// One message a page posted over the bridge. Pages can post anything, so everything here is checked and
// anything malformed or oversized is dropped without a word.
class PageMessage {
 public:
  // Limits in UTF-16 code units, and in bytes for the decoded file.
  static constexpr qsizetype kMaxMessageLength = 25'169'920;
  static constexpr qsizetype kMaxDataUrlLength = 25'165'824;
  static constexpr qsizetype kMaxFileBytes = 16'777'216;

  // Nothing for a message to drop; a file's size is left for the caller to judge.
  using Content = std::variant<std::monostate, ContextReport, PageFile>;
  // A message as the web view parsed it, from text it held to kMaxMessageLength and to the JSON limits.
  // The page bridge posts JSON text, which arrives as a string and is read as text; an object a page
  // posted is read as it is, never written back out.
  static Content read(const foundation::Json& message);
  // JSON text, held to the same limits; objects of more keys than foundation::kMessageLimits are dropped.
  static Content read(const QString& text);
  // How much text reading `message` goes through, in UTF-8 bytes: its text, or the strings of its
  // object. A file is a string of many megabytes.
  static qsizetype readingLength(const foundation::Json& message);
};

}  // namespace varnel::browser
