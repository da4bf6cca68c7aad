#include "varnel/browser/widgets/page_question_sheet.h"

#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/surface_guard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace varnel::browser {

struct PageQuestionSheet::Parts {
  QWidget* content;
  QLabel* title;
  QLabel* text;
  QAbstractButton* no;
  QAbstractButton* yes;
};

PageQuestionSheet::Parts PageQuestionSheet::partsOf(const Question& question) {
  auto* content = new QWidget();
  content->setObjectName(question.key + QStringLiteral("-content"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 4, 24, 20);
  column->setSpacing(10);
  QLabel* title = page_kit::plainLabel(question.title, 18, QFont::DemiBold, content);
  title->setObjectName(question.key + QStringLiteral("-title"));
  title->setWordWrap(true);
  column->addWidget(title);
  QLabel* text = page_kit::plainLabel(question.text, 14, QFont::Normal, content);
  text->setObjectName(question.key + QStringLiteral("-text"));
  text->setWordWrap(true);
  column->addWidget(text);
  column->addSpacing(6);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  // The careful answer has the keys as the sheet opens, and is drawn as its default.
  auto* no = new FilledButton(question.no, content);
  no->setObjectName(question.key + QStringLiteral("-no"));
  auto* yes = new OutlinedButton(question.yes, content);
  yes->setObjectName(question.key + QStringLiteral("-yes"));
  buttons->addWidget(no);
  buttons->addWidget(yes);
  column->addLayout(buttons);
  // The sheet gives its focus to the content, and so to that answer.
  content->setFocusProxy(no);
  return {content, title, text, no, yes};
}

PageQuestionSheet::PageQuestionSheet(QWidget* page, const Question& question)
    : PageQuestionSheet(page, partsOf(question)) {
  setObjectName(question.key);
}

PageQuestionSheet::PageQuestionSheet(QWidget* page, const Parts& parts)
    : BottomSheet(page, parts.content), title_(parts.title), text_(parts.text), no_(parts.no) {
  fitContent();
  // The page chose the moment the sheet rises: its answers wait for the user's own.
  auto* guard = new SurfaceGuard(this);
  guard->guard(parts.no, SurfaceGuard::Choice::keeps);
  guard->guard(parts.yes, SurfaceGuard::Choice::acts);
  connect(parts.no, &QAbstractButton::clicked, this, [this] { give(false); });
  connect(parts.yes, &QAbstractButton::clicked, this, [this] { give(true); });
  connect(this, &SheetOverlay::closed, this, [this] {
    answer_.complete(std::nullopt);
    deleteLater();
  });
}

PageQuestionSheet::~PageQuestionSheet() {
  // Answered on a later turn: the asker must not run inside the teardown of the page that held the sheet.
  QTimer::singleShot(0, [answer = answer_] { answer.complete(std::nullopt); });
}

QString PageQuestionSheet::title() const { return title_->text(); }

QString PageQuestionSheet::text() const { return text_->text(); }

void PageQuestionSheet::takeKeys() { no_->setFocus(Qt::OtherFocusReason); }

void PageQuestionSheet::give(bool answer) {
  answer_.complete(answer);
  dismiss();
}

bool PageQuestionSheet::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    event->accept();
    return true;
  }
  return BottomSheet::event(event);
}

}  // namespace varnel::browser
