/*
 * Turns a settings category id into the widget that shows it. The id is compared with ten exact,
 * case-sensitive names in turn and the first match returns: four construct a section class and six
 * call a function that builds a card or section. The parent is passed on in each case.
 */
#include "varnel/pages/settings/additional_settings_content.h"

#include "varnel/pages/settings/account_section.h"
#include "varnel/pages/settings/appearance_section.h"
#include "varnel/pages/settings/everyday_sections.h"
#include "varnel/pages/settings/reset_section.h"
#include "varnel/pages/settings/settings_link_cards.h"
#include "varnel/pages/settings/text_size_section.h"

#include <QWidget>

namespace varnel::pages {

QWidget* additionalSettingsContent(const QString& id, const SettingsContext& context, QWidget* parent) {
  if (id == QStringLiteral("account")) return new AccountSection(context, parent);
  if (id == QStringLiteral("appearance")) return new AppearanceSection(context, parent);
  if (id == QStringLiteral("accessibility")) return new TextSizeSection(context, parent);
  if (id == QStringLiteral("reset")) return new ResetSection(context, parent);
  if (id == QStringLiteral("general")) return generalCard(context, parent);
  if (id == QStringLiteral("passwords")) return passwordsCard(context, parent);
  if (id == QStringLiteral("tabs")) return tabsSection(context, parent);
  if (id == QStringLiteral("languages")) return languagesSection(context, parent);
  if (id == QStringLiteral("extensions")) return extensionsCard(context, parent);
  if (id == QStringLiteral("system")) return systemCard(context, parent);
  // An unknown id gets a blank widget instead of null, so the caller can place the result without
  // testing it first.
  auto* empty = new QWidget(parent);
  empty->setObjectName(QStringLiteral("settings-empty-section"));
  return empty;
}

}  // namespace varnel::pages
