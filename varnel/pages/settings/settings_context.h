#pragma once

#include "foundation/provider_container.h"
#include "varnel/browser/page/browser_handoffs.h"

#include <QString>

class QWidget;

#include <chrono>
#include <functional>

namespace varnel::pages {

// What a settings section may do beyond its own card: read the app's holders, choose another
// category, tell the user how an action went, and open one of the app's full pages.
struct SettingsContext {
  using Notice = std::function<void(const QString& text, std::chrono::milliseconds duration)>;

  foundation::ProviderContainer* container = nullptr;
  std::function<void(const QString& id)> select;
  // Shown only while the settings page is still there.
  Notice notice;
  std::function<void(browser::InternalPage page)> open;
  // Shows the Olvek sign-in dialog; empty where the app cannot sign in (tests).
  std::function<void()> signIn;
  // Shows the Olvek account page (plan, sign-out) over the settings; empty where there is none.
  std::function<void()> openAccount;
  // Shows a page of the settings' own over it.
  std::function<void(QWidget* page)> push;
};

}  // namespace varnel::pages
