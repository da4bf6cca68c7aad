#pragma once

#include "foundation/json.h"
#include "varnel/app/privacy_data_cleaner.h"
#include "varnel/services/automation_form_draft.h"
#include "varnel/services/automation_profile.h"
#include "varnel_core/privacy_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::pages {

// One switch of the privacy center: its texts, the setting it shows and how it is changed. A sharing
// notice is asked for before the switch turns on.
struct PrivacySwitch {
  enum class Card { ai, browsing, services };
  enum class Handling { plain, cloudAi, rememberChats };

  Card card;
  QString label;
  QString subtitle;
  bool (*value)(const PrivacySettings&);
  PrivacySettingsChanges (*change)(bool on);
  std::optional<QString> sharingNotice;
  Handling handling = Handling::plain;
};

// What the privacy center shows, computed apart from its widgets.
struct PrivacyCenterRules {
  static const QList<PrivacySwitch>& switches();
  static QStringList regions();
  // "Privacy rights for <region>", or the general title for no region.
  static QString rightsTitle(const QString& region);
  static QString rightsText(const QString& region);
  // A safety record's row: "tool • decision • category" over "<at> • <outcome>".
  static QString recordTitle(const foundation::Json& record);
  static QString recordSubtitle(const foundation::Json& record);
  // The newest `limit` records first.
  static QList<foundation::Json> newestRecords(const QList<foundation::Json>& records, int limit = 20);
  static QString clearedMessage(const app::PrivacyClearResult& result);
  // A backend provider's row: its name, else its id, else "Provider"; "Configured" or "Not configured".
  static QString providerTitle(const foundation::Json& provider);
  static QString providerSubtitle(const foundation::Json& provider);
  // A saved form profile's row: "<n> permitted fields".
  static QString profileSubtitle(const services::AutomationProfile& profile);
  // A saved draft's row: "Draft for <host>", with "saved website" for an address without a host.
  static QString draftSubtitle(const services::AutomationFormDraft& draft);
};

}  // namespace varnel::pages
