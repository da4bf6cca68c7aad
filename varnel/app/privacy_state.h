#pragma once

#include "foundation/provider_container.h"
#include "foundation/state_holder.h"
#include "foundation/subscription.h"
#include "varnel/browser/tab_manager.h"

#include <QString>

#include <memory>

namespace varnel::app {

// What the privacy panel shows about the active tab: whether it is a web page, its domain and
// whether the connection is encrypted.
struct PrivacyState {
  QString url;
  bool isPrivate = false;

  bool hasPage() const;
  bool isInternalPage() const { return !hasPage(); }
  bool isSecure() const;
  QString securityLabel() const;
  QString currentDomain() const;

  bool operator==(const PrivacyState&) const = default;
};

// The privacy state of the tab manager's active tab (none: an empty URL, not private).
PrivacyState privacyStateOf(const browser::TabManagerState& tabs);

// Follows the tab manager: publishes a new state whenever the active tab's address or privacy changes.
class PrivacyStateHolder : public foundation::StateHolder<PrivacyState> {
 public:
  explicit PrivacyStateHolder(browser::TabManager& tabs);

 private:
  foundation::Subscription tabsChanged_;
};

extern const foundation::Provider<std::shared_ptr<PrivacyStateHolder>> privacyStateProvider;

}  // namespace varnel::app
