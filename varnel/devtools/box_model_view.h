#pragma once

#include "foundation/json.h"

#include <QWidget>

namespace varnel::devtools {

// The element's box: margin, border and padding around the content, each labelled with its four
// sides, the content with its width and height.
class BoxModelView : public QWidget {
  Q_OBJECT

 public:
  BoxModelView(const foundation::Json& box, QWidget* parent);

  // "margin · 8px / 0px / 8px / 0px" and so on, outermost first, then the content's "120 × 40.5".
  const QStringList& labels() const { return labels_; }

  QSize sizeHint() const override { return {360, 230}; }
  QSize minimumSizeHint() const override { return {240, 230}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList labels_;
};

}  // namespace varnel::devtools
