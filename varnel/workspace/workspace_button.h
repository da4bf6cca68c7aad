#pragma once

#include "varnel/workspace/workspace_glyphs.h"

#include <QAbstractButton>

#include <optional>

namespace varnel::design {
class ProgressRing;
}

namespace varnel::workspace {

// A labelled button of the workspace with a leading glyph; while busy a small turning ring takes the
// glyph's place.
class WorkspaceButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Look { filled, text };

  WorkspaceButton(Look look, WorkspaceGlyph glyph, const QString& text, QWidget* parent = nullptr);

  void setBusy(bool busy);
  void setLabel(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QRectF glyphBox() const;

  Look look_;
  WorkspaceGlyph glyph_;
  design::ProgressRing* ring_;
  bool hovered_ = false;
};

}  // namespace varnel::workspace
