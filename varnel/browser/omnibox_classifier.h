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
  // The address form of the text, or none when the text is not an address (foundation::typedAddress,
  // which the program's start reads its address with as well).
  static std::optional<QString> tryAsUrl(const QString& text);
};

}  // namespace varnel::browser
