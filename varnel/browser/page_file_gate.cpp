/*
 * Remembers for each tab the origin of its last unused input and spends it on one question.
 */
#include "varnel/browser/page_file_gate.h"

#include "foundation/url.h"

#include <optional>

namespace varnel::browser {

void PageFileGate::noteInput(const QString& tabId, const QString& pageUrl) {
  const std::optional<QString> origin = foundation::webOrigin(pageUrl);
  if (origin) {
    inputOrigins_.insert(tabId, *origin);
  } else {
    // An address without a web origin also voids the tab's earlier input.
    inputOrigins_.remove(tabId);
  }
}

bool PageFileGate::admit(const QString& tabId, const QString& pageUrl) {
  const auto found = inputOrigins_.constFind(tabId);
  if (found == inputOrigins_.cend()) return false;
  const bool samePage = foundation::webOrigin(pageUrl) == *found;
  // Erased before answering, so a mismatch spends the input too.
  inputOrigins_.erase(found);
  return samePage;
}

void PageFileGate::forget(const QString& tabId) { inputOrigins_.remove(tabId); }

}  // namespace varnel::browser
