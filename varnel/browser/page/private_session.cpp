/*
 * Opens a session on the first report of open private tabs and ends it on a report of none, with
 * repeated reports changing nothing.
 */
#include "varnel/browser/page/private_session.h"

#include "foundation/async/spawn.h"

#include <QUuid>

#include <utility>

namespace varnel::browser {

PrivateSession::~PrivateSession() { end(); }

void PrivateSession::update(bool privateTabsOpen) {
  if (!privateTabsOpen) {
    end();
    return;
  }
  if (profileName_ || !messenger_) return;
  // The host knows a private browsing session from a sign-in attempt by this prefix.
  profileName_ = QStringLiteral("VarnelPrivate_") + QUuid::createUuid().toString(QUuid::Id128);
  holder_ = std::make_shared<webview_windows::WebviewController>(messenger_);
  foundation::spawn(holder_->initialize(true, *profileName_), QStringLiteral("Opening the private session"));
}

void PrivateSession::end() {
  profileName_.reset();
  if (!holder_) return;
  // holder_ is emptied before the disposal starts, so a second end() or a new session cannot touch
  // the old view.
  foundation::spawn(std::exchange(holder_, nullptr)->dispose(), QStringLiteral("Ending the private session"));
}

}  // namespace varnel::browser
