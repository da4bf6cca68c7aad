#include "varnel/browser/widgets/assistant/answer_markdown_view.h"

#include "varnel/browser/widgets/assistant/answer_text_view.h"
#include "varnel/browser/widgets/assistant/markdown_pieces.h"

#include <QTextDocument>
#include <QVBoxLayout>

namespace varnel::browser {

AnswerMarkdownView::AnswerMarkdownView(std::function<void(QString)> openLink, QWidget* parent)
    : QWidget(parent), openLink_(std::move(openLink)), column_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("answer-markdown"));
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
}

void AnswerMarkdownView::setMarkdownText(const QString& markdown) {
  if (markdown == markdown_ && !pieces_.isEmpty()) return;
  markdown_ = markdown;
  const QStringList texts = markdownPieces(markdown, kPieceChars);
  while (pieces_.size() > texts.size()) delete pieces_.takeLast();
  for (qsizetype at = 0; at < texts.size(); ++at) {
    if (at == pieces_.size()) {
      auto* piece = new AnswerTextView(openLink_, this);
      column_->addWidget(piece);
      pieces_.append(piece);
      // Shown at once, so that it is laid out with this change and not on the next turn of the loop.
      if (isVisible()) piece->show();
    }
    // A piece whose text did not change keeps its laid-out document.
    pieces_.at(at)->setMarkdownText(texts.at(at));
  }
}

QString AnswerMarkdownView::plainText() const {
  QStringList texts;
  for (const AnswerTextView* piece : pieces_) texts.append(piece->plainText());
  return texts.join(u'\n');
}

}  // namespace varnel::browser
