#pragma once

#include <QWidget>

namespace varnel::design {

// Plain text on at most `maxLines` lines, the last one ending in an ellipsis when the text does not
// fit; then its tooltip tells the whole text, unless its owner gave it a tooltip of its own. The text is
// never taken as markup, so page titles and addresses show as they are.
class ElidedLabel : public QWidget {
  Q_OBJECT

 public:
  explicit ElidedLabel(const QString& text = {}, int maxLines = 1, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setAlignment(Qt::Alignment alignment);
  void setMaxLines(int maxLines);
  // The lines as painted at the current width, the last one elided.
  QStringList shownLines() const;
  // The lines `text` takes in `font` at `width`, at most `maxLines`, the last one elided; line breaks
  // of the text read as spaces.
  static QStringList lines(const QString& text, const QFont& font, int width, int maxLines);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return maxLines_ > 1; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QStringList linesFor(int width) const;
  void updateToolTip();

  QString text_;
  int maxLines_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  // The tooltip this label gave itself, told apart from one its owner set.
  QString ownToolTip_;
};

}  // namespace varnel::design
