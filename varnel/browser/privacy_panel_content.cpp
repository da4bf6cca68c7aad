/*
 * Turns the active tab's privacy state and the ad-block facts into the finished texts and status
 * colour of the privacy panel. PrivacyPanelContent::of first settles whether there is a page and
 * how it is connected, then adds the notes that do not depend on that choice. It keeps nothing
 * between calls, so the content has to be built again when the tab or the blocking facts change.
 */
#include "varnel/browser/privacy_panel_content.h"

#include "foundation/url.h"

#include <QUrl>

namespace varnel::browser {

namespace {

// The filter engine skips a page only when its host, without trailing dots, is one of the allowed hosts
// exactly: "example.com" allowed leaves "www.example.com" filtered.
bool allowedFor(QString host, const QStringList& allowedHosts) {
  while (host.endsWith(QLatin1Char('.'))) host.chop(1);
  // The list is searched case-sensitively and only the page's host is lowered, so an allowed host
  // matches only if it is stored in lower case. "Example.com." is looked up as "example.com".
  return allowedHosts.contains(host.toLower());
}

// The cases go from broadest to narrowest: blocking that is missing or off is reported before the
// allowed list is looked at, because an exception means nothing then. The home page, or an address
// that does not parse, gets the general note.
QString blockingNoteFor(const app::PrivacyState& state, const BlockingFacts& blocking) {
  if (!blocking.available || !blocking.enabled) {
    return QStringLiteral(
        "Request blocking is not enabled in this build. VARNEL reports only what it can verify.");
  }
  const std::optional<QUrl> page = foundation::parseUrl(state.url);
  if (state.hasPage() && page && allowedFor(foundation::urlHost(*page), blocking.allowedHosts)) {
    return QStringLiteral(
        "Request blocking is on, but this site is allowed: its advertising and tracking requests are "
        "not blocked.");
  }
  return QStringLiteral(
      "Request blocking is on: advertising and tracking requests that match the EasyList and "
      "EasyPrivacy rules are blocked.");
}

}  // namespace

PrivacyPanelContent PrivacyPanelContent::of(const app::PrivacyState& state, const BlockingFacts& blocking) {
  PrivacyPanelContent c;
  // Without a page there is no connection to judge, so statusArgb keeps its 0 and the panel uses
  // the muted colour.
  if (!state.hasPage()) {
    c.state = Case::internal;
    c.subtitle = QStringLiteral("VARNEL Home");
    c.connectionText = QStringLiteral("This is a page VARNEL serves itself");
    c.badge = QStringLiteral("VARNEL");
  } else {
    // The scheme in the address alone decides this, not the state of a certificate. The case,
    // colour, text and badge all follow from this one flag, so they cannot disagree.
    const bool https = state.url.startsWith(QStringLiteral("https://"));
    c.state = https ? Case::encrypted : Case::unencrypted;
    c.statusArgb = https ? 0xFF16A34A : 0xFFDC2626;
    c.subtitle = state.currentDomain();
    if (state.isPrivate) c.subtitle += QStringLiteral(" • Private tab");
    c.connectionText = https ? QStringLiteral("Encrypted connection (HTTPS)")
                             : QStringLiteral("Unencrypted connection (HTTP)");
    c.badge = https ? QStringLiteral("Secure") : QStringLiteral("Warning");
  }
  c.securityLabel = state.securityLabel();
  c.blockingNote = blockingNoteFor(state, blocking);
  // Outside the branch above, so a private tab showing the home page gets the note as well,
  // although its subtitle does not mention the private tab.
  if (state.isPrivate) {
    c.privateNote = QStringLiteral(
        "Private tabs are kept out of VARNEL history and saved sessions. Their downloads are listed only "
        "while a private tab is open, and the files stay in the Private folder of your Downloads folder. "
        "Private tabs share one in-memory cookie and cache store among themselves, apart from normal "
        "tabs, so cookies do not link your private and normal browsing; it is cleared when the last "
        "private tab closes. VARNEL does not claim more isolation than the engine provides.");
  }
  c.permissionsText = QStringLiteral(
      "VARNEL asks you itself when a page wants the camera, microphone, your location or notifications, and "
      "lists what you allowed in Privacy Center, where you can revoke it.");
  return c;
}

}  // namespace varnel::browser
