/*
 * Derives what the privacy panel says about the active tab from its address, and keeps that state
 * current. Each report from the tab manager is reduced by privacyStateOf to an address and a
 * private flag, and the holder publishes the result only when it differs from the one it already
 * has.
 */
#include "varnel/app/privacy_state.h"

#include "foundation/url.h"

namespace varnel::app {

bool PrivacyState::hasPage() const { return !url.isEmpty() && !url.startsWith(QStringLiteral("varnel://")); }

bool PrivacyState::isSecure() const { return url.startsWith(QStringLiteral("https://")); }

QString PrivacyState::securityLabel() const {
  if (!hasPage()) return QStringLiteral("VARNEL page");
  return isSecure() ? QStringLiteral("Connection is secure (HTTPS)")
                    : QStringLiteral("Connection is not secure (HTTP)");
}

// An empty or internal address gives "VARNEL"; one that cannot be parsed, or has no host, gives
// "web". The result is therefore never empty.
QString PrivacyState::currentDomain() const {
  if (!hasPage()) return QStringLiteral("VARNEL");
  const auto parsed = foundation::parseUrl(url);
  if (!parsed) return QStringLiteral("web");
  const QString host = foundation::urlHost(*parsed);
  return host.isEmpty() ? QStringLiteral("web") : host;
}

PrivacyState privacyStateOf(const browser::TabManagerState& tabs) {
  const auto tab = tabs.activeTab();
  if (!tab) return {};
  return {tab->url, tab->isPrivate};
}

PrivacyStateHolder::PrivacyStateHolder(browser::TabManager& tabs)
    : foundation::StateHolder<PrivacyState>(privacyStateOf(tabs.state())) {
  // The subscription ends with this holder, so the listener never outlives it.
  tabsChanged_ = tabs.listen([this](const browser::TabManagerState& state) {
    PrivacyState next = privacyStateOf(state);
    // Needs this-> because the lambda's parameter hides the holder's state() method.
    if (next != this->state()) set(std::move(next));
  });
}

const foundation::Provider<std::shared_ptr<PrivacyStateHolder>> privacyStateProvider(
    QStringLiteral("privacyStateProvider"), [](foundation::Ref& ref) {
      // Watched, not just read: the holder listens to one particular manager, so it must be
      // rebuilt if the provider supplies another.
      return std::make_shared<PrivacyStateHolder>(*ref.watch(browser::tabManagerProvider));
    });

}  // namespace varnel::app
