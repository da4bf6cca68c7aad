#pragma once

#include "varnel/browser/home/home_quick_actions.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace varnel::browser {

// One quick action: its icon in its colour over its two-line label.
class QuickActionTile : public QAbstractButton {
  Q_OBJECT

 public:
  QuickActionTile(const HomeQuickAction& action, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {120, tileHeight(this)}; }
  // At least 64 px, and as high as the icon and the two lines of the label need at the user's text size.
  static int tileHeight(const QWidget* widget);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HomeQuickAction action_;
};

// The "Try these" tiles, laid out in rows by the width they get: two columns on a narrow page, three or
// six on a wide one.
class QuickActionGrid : public QWidget {
  Q_OBJECT

 public:
  explicit QuickActionGrid(QWidget* parent = nullptr);

  void setWide(bool wide);
  void setShowAll(bool showAll);
  const QList<QuickActionTile*>& tiles() const { return tiles_; }
  int columns() const { return QuickActionLayout::of(wide_, width()).columns; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {600, heightForWidth(600)}; }

 signals:
  void chosen(const HomeQuickAction& action);

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();

  QList<QuickActionTile*> tiles_;
  bool wide_ = false;
  bool showAll_ = false;
};

}  // namespace varnel::browser
