#pragma once

#include "varnel/pages/settings/settings_context.h"

class QWidget;

namespace varnel::pages {

// The cards of the categories that only lead elsewhere.
QWidget* generalCard(const SettingsContext& context, QWidget* parent);
QWidget* passwordsCard(const SettingsContext& context, QWidget* parent);
QWidget* extensionsCard(const SettingsContext& context, QWidget* parent);
QWidget* systemCard(const SettingsContext& context, QWidget* parent);

}  // namespace varnel::pages
