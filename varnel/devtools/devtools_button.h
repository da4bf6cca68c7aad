#pragma once

#include "varnel/devtools/devtools_glyphs.h"

#include <QAbstractButton>

#include <optional>

namespace varnel::devtools {

// A labelled button of the developer tools, with an optional leading glyph and trailing drop-down
// arrow. Plain text only.
class DevToolsButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Look {
    // On a light tint of the accent colour, in the accent colour.
    tinted,
    // On the accent colour, in the accent's contrast colour.
    filled,
    // A thin outline, in the normal text colour.
    outlined,
    // No background, in the accent colour.
    text,
  };

  DevToolsButton(Look look, std::optional<DevToolsGlyph> glyph, const QString& text,
                 QWidget* parent = nullptr);

  void setDropDown(bool dropDown);
  void setGlyph(std::optional<DevToolsGlyph> glyph);
  void setLook(Look look);
  void setLabel(const QString& text);
  void setMinimumFace(QSize size);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Look look_;
  std::optional<DevToolsGlyph> glyph_;
  bool dropDown_ = false;
  bool hovered_ = false;
  QSize minimumFace_{0, 32};
};

}  // namespace varnel::devtools
