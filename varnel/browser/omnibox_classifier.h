#pragma once

#include <QString>

#include <optional>

namespace varnel::browser {

enum class OmniboxInputKind { empty, url, search, path, invalidAddress, addressOrSearch, pathOrSearch };

// What the typed text is: nothing, an address (url set), a search (query set), a path of this machine or
// an address of it or its network that is none (foundation::TypedTextKind::invalidAddress), which are
// neither opened nor searched, or text the user chooses for: an address or a search (url and query set),
// a path followed by words that is searched only when the user asks (query set).
struct OmniboxInput {
  OmniboxInputKind kind = OmniboxInputKind::empty;
  QString url = QString();
  QString query = QString();
};

// Decides what omnibox text is, as a start of the program reads its address too
// (foundation::readTypedText). Pure and total.
class OmniboxClassifier {
 public:
  static OmniboxInput classify(const QString& text);
  // The address form of the text, or none when the text is not an address.
  static std::optional<QString> tryAsUrl(const QString& text);
};

}  // namespace varnel::browser
