#pragma once

#include <QString>

#include <optional>

namespace varnel::browser {

enum class OmniboxInputKind { empty, url, search };

// What the typed text is: nothing, an address (url set) or a search (query set).
struct OmniboxInput {
  OmniboxInputKind kind = OmniboxInputKind::empty;
  QString url = QString();
  QString query = QString();
};

// Decides whether omnibox text is an address or a search. Pure and total.
class OmniboxClassifier {
 public:
  static OmniboxInput classify(const QString& text);
  // The address form of the text, or none when the text is not an address. A scheme that no browser
  // or outside application knows ("c++:tutorial", "re:invent") is ordinary text, so it is searched.
  // Text with spaces, as addresses pasted from documents and file managers hold them, is an address
  // only when it starts with "http://", "https://" or "file:/", or with a name and a port or a path; its
  // spaces are then encoded ("/My%20Doc.html").
  static std::optional<QString> tryAsUrl(const QString& text);

  static bool isKnownScheme(const QString& scheme);
};

}  // namespace varnel::browser
