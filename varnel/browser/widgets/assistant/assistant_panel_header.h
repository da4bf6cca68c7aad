#pragma once

#include "varnel/browser/widgets/assistant/panel_header_rules.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace varnel::browser {

// The panel's top row: the title with the options menu, the guest allowance, "New conversation" and
// "Close assistant".
class AssistantPanelHeader : public QWidget {
  Q_OBJECT

 public:
  // `menuItems` is asked each time the menu opens.
  AssistantPanelHeader(bool isSheet, std::function<QList<PanelMenuItem>()> menuItems,
                       QWidget* parent = nullptr);

  void setAllowance(const std::optional<QString>& text);
  QString allowance() const;
  // The bar a sheet is dragged by; none in the side column.
  QWidget* dragHandle() const { return dragHandle_; }
  // The options menu while it is open.
  QMenu* menu() const { return menu_; }
  void openMenu();

 signals:
  void newConversation();
  void closePressed();
  void menuChosen(const QString& value);

 private:
  std::function<QList<PanelMenuItem>()> menuItems_;
  QLabel* allowance_;
  QWidget* menuButton_;
  QWidget* dragHandle_ = nullptr;
  QMenu* menu_ = nullptr;
};

}  // namespace varnel::browser
