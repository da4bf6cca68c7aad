#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace varnel::browser {

class AnswerTextView;

// An answer's Markdown as a column of pieces, each with a laid-out document of its own: while an answer
// streams only its last piece is laid out again, however long the answer grew.
class AnswerMarkdownView : public QWidget {
  Q_OBJECT

 public:
  static constexpr qsizetype kPieceChars = 1000;

  explicit AnswerMarkdownView(std::function<void(QString url)> openLink, QWidget* parent = nullptr);

  void setMarkdownText(const QString& markdown);
  const QString& markdownText() const { return markdown_; }
  // What the pieces show, one after the other.
  QString plainText() const;
  const QList<AnswerTextView*>& pieces() const { return pieces_; }

 private:
  std::function<void(QString)> openLink_;
  QVBoxLayout* column_;
  QList<AnswerTextView*> pieces_;
  QString markdown_;
};

}  // namespace varnel::browser
