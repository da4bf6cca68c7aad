#pragma once

#include "varnel/app/privacy_state.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::browser {

// What request blocking does for the page, as the ad-block service reports it.
struct BlockingFacts {
  bool available = false;
  bool enabled = false;
  QStringList allowedHosts;
};

// Everything the privacy panel says about the active tab; it states only what the browser can check.
struct PrivacyPanelContent {
  enum class Case { encrypted, unencrypted, internal };

  Case state = Case::internal;
  quint32 statusArgb = 0;  // 0: the muted text colour
  QString subtitle;
  QString connectionText;
  QString badge;
  QString securityLabel;
  QString blockingNote;
  std::optional<QString> privateNote;
  QString permissionsText;

  static PrivacyPanelContent of(const app::PrivacyState& state, const BlockingFacts& blocking);
};

}  // namespace varnel::browser
