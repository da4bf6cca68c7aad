#pragma once

#include <QWidget>

#include <functional>

namespace varnel::browser {

// A rounded chip above the composer: a document icon and a file name with a remove mark, or, while a
// document is read, a progress ring and "Processing file...".
class AttachmentChip : public QWidget {
  Q_OBJECT

 public:
  // An attached document; `onRemove` takes it off the draft.
  AttachmentChip(const QString& name, std::function<void()> onRemove, QWidget* parent = nullptr);
  // The chip of a document being read.
  explicit AttachmentChip(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnel::browser
