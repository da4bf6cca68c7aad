#pragma once

#include "varnel/browser/widgets/page_kit/painted_icon.h"

#include <QWidget>

#include <functional>

namespace varnel::pages {

// A settings row that goes somewhere: its icon, title, subtitle and a forward chevron; a click or
// Enter runs `onTap`.
class SettingsLink : public QWidget {
  Q_OBJECT

 public:
  SettingsLink(browser::IconPainter icon, const QString& title, const QString& subtitle,
               std::function<void()> onTap, QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onTap_;
};

// A thin line between two rows of a card.
QWidget* settingsDivider(QWidget* parent = nullptr);

}  // namespace varnel::pages
