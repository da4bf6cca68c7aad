#pragma once

#include "varnel/browser/widgets/page_kit/painted_icon.h"

#include <QWidget>

namespace varnel::browser {

// What a page shows with nothing to list: an icon in a circle, a bold title and a muted message.
class VarnelEmptyState : public QWidget {
  Q_OBJECT

 public:
  VarnelEmptyState(IconPainter icon, const QString& title, const QString& message, QWidget* parent = nullptr);
};

}  // namespace varnel::browser
