#pragma once

#include "varnel_design/kit/overlay_host.h"

#include <QPointer>

#include <optional>

class QPainter;
class QVariantAnimation;

namespace varnel::design {

// A modal surface over the window: a dimmed scrim that swallows the pointer, a panel that slides in,
// and dismissal by a click on the scrim or Escape. Subclasses say where the panel rests.
class SheetOverlay : public OverlayHost {
  Q_OBJECT

 public:
  SheetOverlay(QWidget* window, QWidget* content);

  QWidget* panel() const { return panel_; }
  QWidget* content() const { return content_; }
  // Shows the overlay and slides the panel in.
  void open();
  // Slides the panel out and removes the overlay; `closed` follows once it is gone.
  void dismiss();
  bool isOpen() const { return open_; }
  // How far the panel is in, 0 (hidden) to 1 (resting).
  double presence() const { return presence_; }
  double scrimOpacity() const { return 0.4 * presence_; }

 signals:
  void closed();

 protected:
  // The panel's resting rectangle inside the overlay, and where it is at `presence`.
  virtual QRect restingRect() const = 0;
  virtual QRect rectAt(double presence) const = 0;
  // Paints a shaped surface under the panel at `rect` of the overlay; nothing here, where the panel
  // fills its own background.
  virtual void paintPanel(QPainter& painter, const QRect& rect) const;
  void setPresence(double presence);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void windowResized() override;

 private:
  void animateTo(double target);
  // Gives the keys back to what had them before the sheet opened, unless it has gone or is hidden.
  void returnFocus();

  QWidget* panel_;
  QPointer<QWidget> content_;
  QVariantAnimation* slide_;
  QPointer<QWidget> focusBefore_;
  double presence_ = 0;
  bool open_ = false;
};

// A sheet that rises from the bottom edge, at most `heightFraction` of the window tall, with a drag
// handle: dragging it down by a third of the sheet dismisses it. Content that draws a handle of its own
// hands it over with `setDragHandle`, so the sheet shows one.
class BottomSheet : public SheetOverlay {
  Q_OBJECT

 public:
  static constexpr int kCornerRadius = 26;

  BottomSheet(QWidget* window, QWidget* content, double heightFraction = 0.9, int maxWidth = 640);

  double heightFraction() const { return heightFraction_; }
  // Hides the sheet's own handle and lets `handle`, a widget of the content, drag the sheet instead.
  void setDragHandle(QWidget* handle);
  // From now on the sheet is only as tall as its content asks at the sheet's width, up to its fraction of the
  // window, and follows the content as it changes; content that asks for more scrolls inside the sheet, so
  // none of it is ever cut at the window's edge.
  void fitContent();

 protected:
  QRect restingRect() const override;
  QRect rectAt(double presence) const override;
  // Rounded top corners and a faint edge, so the sheet stands apart from a dimmed page in dark too.
  void paintPanel(QPainter& painter, const QRect& rect) const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The height the sheet's handle and its content ask for at `width`.
  int wantedHeight(int width) const;

  double heightFraction_;
  int maxWidth_;
  bool fitsContent_ = false;
  QWidget* handle_;
  QPointer<QWidget> dragHandle_;
  std::optional<int> dragStartY_;
};

// A sheet that slides in from the right edge over a dimmed backdrop, at most `width` wide and leaving
// `kSideGap` of the window beside it, kept `kMargin` from every edge.
class SideSheet : public SheetOverlay {
  Q_OBJECT

 public:
  static constexpr int kSideGap = 48;
  static constexpr int kMargin = 8;

  SideSheet(QWidget* window, QWidget* content, int width = 320);

 protected:
  QRect restingRect() const override;
  QRect rectAt(double presence) const override;

 private:
  int width_;
};

}  // namespace varnel::design
