/*
 * Holds the four cards and the state that ties their buttons to the stored values and to the
 * current layout.
 */
#pragma once

#include "foundation/subscription.h"
#include "varnel/pages/settings/settings_context.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QGridLayout;

namespace varnel::pages {

// Theme, accent colour, new-tab background and a link to the text size.
class AppearanceSection : public QWidget {
  Q_OBJECT

 public:
  AppearanceSection(SettingsContext context, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* themeCard();
  QWidget* accentCard();
  QWidget* backgroundCard();
  QWidget* textCard();
  void placeThemeOptions();

  SettingsContext context_;
  // In the order light, dark, system, which is also their order in the grid.
  QList<QWidget*> themeOptions_;
  QGridLayout* themeGrid_ = nullptr;
  // Empty until the options are first placed.
  std::optional<bool> compact_;
  std::vector<std::pair<quint32, QAbstractButton*>> swatches_;
  std::vector<foundation::Subscription> watching_;
};

}  // namespace varnel::pages
