#pragma once

#include "varnel/browser/widgets/page_kit/painted_icon.h"

#include <QStringList>
#include <QWidget>

namespace varnel::design {
class ElidedLabel;
}

namespace varnel::browser {

// A line of small muted facts joined by middle dots, after a small icon. With nothing to say it takes
// no space.
class VarnelMetaRow : public QWidget {
  Q_OBJECT

 public:
  VarnelMetaRow(const QStringList& parts, IconPainter icon, QWidget* parent = nullptr);

  QString text() const;

 private:
  design::ElidedLabel* label_;
};

}  // namespace varnel::browser
