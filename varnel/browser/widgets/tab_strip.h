#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace varnel::browser {

class TabTile;

// One tile's facts, built by the browser page from a tab.
struct TabItem {
  QString id;
  QString title;
  QString url;
  bool loading = false;
  bool isPrivate = false;
};

struct TabStripCallbacks {
  std::function<void(qsizetype index)> select;
  std::function<void(qsizetype index)> close;
  std::function<void()> newTab;
  // Old index and the gap it was dropped in, counted before the tile was taken out.
  std::function<void(qsizetype oldIndex, qsizetype newIndex)> reorder;
  std::function<void()> openSwitcher;
};

// The strip of tabs on wide windows. It owns no tab data: the browser page hands it the tabs on every
// change and it answers through the callbacks.
class VarnelTabBar : public QWidget {
  Q_OBJECT

 public:
  explicit VarnelTabBar(TabStripCallbacks callbacks, bool framed = false, QWidget* parent = nullptr);

  void setItems(const QList<TabItem>& items, qsizetype activeIndex);

  double tabWidth() const { return tabWidth_; }
  TabTile* tile(qsizetype index) const;
  QScrollArea* list() const { return scroll_; }
  int scrollOffset() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TabTile;
  void layoutTiles();
  void revealActive();
  void dragMoved(TabTile* tile, int dx);
  void dragEnded(TabTile* tile, int dx);

  TabStripCallbacks callbacks_;
  bool framed_;
  QList<TabItem> items_;
  qsizetype active_ = -1;
  bool hasItems_ = false;
  double tabWidth_ = 232;
  QScrollArea* scroll_;
  QWidget* track_;
  QList<TabTile*> tiles_;
  QVariantAnimation* reveal_;
};

// One tab in the strip. A left click selects it, a middle press closes it at once, and a press that
// moves drags it to another place.
class TabTile : public QWidget {
  Q_OBJECT

 public:
  TabTile(VarnelTabBar* bar, QWidget* parent);

  void setItem(const TabItem& item, qsizetype index, bool active);
  const TabItem& item() const { return item_; }
  QString label() const { return label_; }
  bool active() const { return active_; }
  bool dragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QColor markColor() const;

  VarnelTabBar* bar_;
  TabItem item_;
  qsizetype index_ = 0;
  bool active_ = false;
  QString label_;
  QWidget* ring_;
  QWidget* close_;
  std::optional<int> pressX_;
  bool dragging_ = false;
};

}  // namespace varnel::browser
