#pragma once

#include "foundation/subscription.h"
#include "varnel/app/window_frame_controller.h"
#include "varnel_design/kit/icon_button.h"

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
class WindowCaptionButtons;
class WindowDragRegion;

// One tile's facts, built by the browser page from a tab.
struct TabItem {
  QString id;
  QString title;
  QString url;
  bool loading = false;
  bool isPrivate = false;
  // Its page waits for the user to answer a question.
  bool asking = false;

  bool operator==(const TabItem&) const = default;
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
// change and it answers through the callbacks. While the custom window frame is on it is also the
// window's caption: the logo and the empty part after the tabs drag the window, and it carries the
// caption buttons.
class VarnelTabBar : public QWidget {
  Q_OBJECT

 public:
  // `frame` is the window frame's controller, or null where the window has the system's title bar.
  explicit VarnelTabBar(TabStripCallbacks callbacks, app::WindowFrameController* frame = nullptr,
                        QWidget* parent = nullptr);

  void setItems(const QList<TabItem>& items, qsizetype activeIndex);

  // A controller was passed and its frame is on.
  bool framed() const { return framed_; }
  double tabWidth() const { return tabWidth_; }
  TabTile* tile(qsizetype index) const;
  QScrollArea* list() const { return scroll_; }
  int scrollOffset() const;
  design::IconButton* newTabButton() const { return newTab_; }
  // The caption parts; null while the strip is not framed.
  WindowDragRegion* logoDragRegion() const { return logoDrag_; }
  WindowDragRegion* emptyDragRegion() const { return emptyDrag_; }
  WindowCaptionButtons* captionButtons() const { return captionButtons_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kFramedHeight = 40;
  static constexpr int kLogoSize = 18;
  static constexpr int kButtonSize = 32;
  static constexpr int kNewTabSlot = 40;
  // The wheel's angle for one notch.
  static constexpr int kWheelNotch = 120;

  friend class TabTile;
  int logoMargin() const { return framed_ ? 12 : 10; }
  void updateFramed();
  void layoutChildren();
  void layoutTiles();
  void revealActive();
  void dragMoved(TabTile* tile, int dx);
  void dragEnded(TabTile* tile, int dx);

  TabStripCallbacks callbacks_;
  app::WindowFrameController* frame_;
  bool framed_ = false;
  QList<TabItem> items_;
  qsizetype active_ = -1;
  bool hasItems_ = false;
  double tabWidth_ = 232;
  // The wheel's turn not yet worth a whole notch.
  int wheelRest_ = 0;
  QScrollArea* scroll_;
  QWidget* track_;
  QList<TabTile*> tiles_;
  design::IconButton* newTab_;
  design::IconButton* search_;
  WindowDragRegion* logoDrag_ = nullptr;
  WindowDragRegion* emptyDrag_ = nullptr;
  WindowCaptionButtons* captionButtons_ = nullptr;
  QVariantAnimation* reveal_;
  foundation::Subscription frameSubscription_;
};

// One tab in the strip. A left click selects it, a middle press closes it at once, and a press that
// moves drags it to another place. A tab whose page asks a question wears a badge in place of its
// site's mark, and says so to assistive tools and in its tooltip.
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
  // Whether it was given an item yet, and the colour its marks were drawn in.
  bool given_ = false;
  QColor mark_;
  QString label_;
  QWidget* ring_;
  QWidget* close_;
  std::optional<int> pressX_;
  bool dragging_ = false;
};

}  // namespace varnel::browser
