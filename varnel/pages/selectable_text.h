#pragma once

#include <QList>
#include <QString>
#include <QTextEdit>

class QMimeData;

namespace varnel::pages {

// Read-only text the user can select across paragraphs and copy, as plain text only. It grows to its
// whole height, so the page around it does the scrolling.
class SelectableText : public QTextEdit {
  Q_OBJECT

 public:
  struct Block {
    QString text;
    double pixelSize = 14;
    int weight = 400;
    // Line height as a multiple of the font's.
    double lineHeight = 1.5;
    double spaceAfter = 0;
  };

  explicit SelectableText(const QList<Block>& blocks, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  QMimeData* createMimeDataFromSelection() const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitHeight();
};

}  // namespace varnel::pages
