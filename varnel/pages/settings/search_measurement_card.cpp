#include "varnel/pages/settings/search_measurement_card.h"

#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel_design/kit/toggle_switch.h"

namespace varnel::pages {

QWidget* searchMeasurementCard(const SettingsContext& context, QWidget* parent) {
  auto* share = new design::ToggleSwitch;
  share->setObjectName(QStringLiteral("settings-switch-search-measurement"));
  share->setAccessibleName(QStringLiteral("Share search usage counts"));
  share->setChecked(context.container->read(app::privacySettingsProvider)->state().searchMeasurementEnabled);
  share->setEnabled(false);
  auto* card = new browser::BrowserSettingsCard(
      QStringLiteral("Search usage measurement"),
      QStringLiteral("Optional usage counts for VARNEL distribution reports. Off by default."),
      {new browser::SettingsRow(nullptr, QStringLiteral("Share search usage counts"),
                                QStringLiteral("The measurement service is not configured in this build."),
                                share)},
      parent);
  card->setObjectName(QStringLiteral("settings-search-measurement"));
  return card;
}

}  // namespace varnel::pages
