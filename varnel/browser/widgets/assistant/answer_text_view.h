#pragma once

#include <QTextBrowser>

#include <functional>

class QMenu;

namespace varnel::browser {

// An answer's Markdown, laid out once per content, read as CommonMark reads it; a block quote has a bar
// beside it and a code block a tinted ground under it. Answers are untrusted (the model repeats page text):
// HTML shows as text, no image or other resource is ever loaded (an image shows its text), and a link
// never opens here; it goes to `openLink`. Text wraps to the view's width, and so do tables, their cells
// wrapping between words; a table whose words alone are wider than the answer scrolls sideways inside the
// view. The view grows to its text's height.
class AnswerTextView : public QTextBrowser {
  Q_OBJECT

 public:
  explicit AnswerTextView(std::function<void(QString url)> openLink, QWidget* parent = nullptr);

  // Lays the text out again only when it changed.
  void setMarkdownText(const QString& markdown);
  const QString& markdownText() const { return markdown_; }
  // What the view shows, or will show once it is shown.
  QString plainText() const;

  // The right-click menu for `position` (in the viewport's coordinates): the text's own entries (copy,
  // select all, copy a link's address) in the kit's look. The caller owns it.
  QMenu* contextMenu(const QPoint& position);

  QVariant loadResource(int type, const QUrl& name) override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QTextDocument* newDocument();
  void takePending();
  void fitHeight();
  // Lays `document` out at `width`, its tables fitted to it first.
  void layOut(QTextDocument& document, qreal width);

  std::function<void(QString)> openLink_;
  QString markdown_;
  // The text set while the view was hidden, not laid out yet; owned by the view.
  QTextDocument* pending_ = nullptr;
  int laidOutHeight_ = 0;
};

}  // namespace varnel::browser
