#pragma once

#include "varnel/browser/widgets/assistant/ai_message.h"
#include "varnel/services/favicon_source.h"

#include <QAbstractButton>

namespace varnel::browser {

// The "Links" or "Sources" chip under an answer: the first three sources' icons overlapping (or the
// link symbol), the label and the number of entries.
class ResourceChip : public QAbstractButton {
  Q_OBJECT

 public:
  ResourceChip(const QString& label, const QList<AISource>& items, bool sources, bool isPrivate,
               services::FaviconSource* favicons, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel::browser
