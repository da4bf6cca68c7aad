#pragma once

#include "engine/messenger.h"
#include "webview_windows/webview_controller.h"

#include <QString>

#include <memory>
#include <optional>

namespace varnel::browser {

// Keeps the private browsing session while any private tab is open and ends it, with its cookies,
// cache and storage, when the last one closes. The engine keeps a private profile only as long as a
// view uses it, and a private tab at Home or not yet shown has none, so the session holds a view of
// its own that never loads or shows anything. Each session names its profile afresh: a private tab
// opened right after the last one closed never joins the session that is still being torn down.
class PrivateSession {
 public:
  explicit PrivateSession(engine::Messenger* messenger) : messenger_(messenger) {}
  ~PrivateSession();
  PrivateSession(const PrivateSession&) = delete;
  PrivateSession& operator=(const PrivateSession&) = delete;

  // Called with every change of the tabs: whether any private tab is open now.
  void update(bool privateTabsOpen);
  // The profile name of the session open now, for the private tabs' views; none while none is open.
  const std::optional<QString>& profileName() const { return profileName_; }

 private:
  void end();

  engine::Messenger* messenger_;
  std::optional<QString> profileName_;
  std::shared_ptr<webview_windows::WebviewController> holder_;
};

}  // namespace varnel::browser
