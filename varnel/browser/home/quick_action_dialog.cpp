/*
 * Shows a modal panel with one text field and two buttons, and hands back what was typed. The
 * start button and Enter in the field both end in submit(), which keeps the answer and accepts the
 * dialog; Cancel rejects it and leaves the answer empty. Each text change also refits the field's
 * height.
 */
#include "varnel/browser/home/quick_action_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtMath>

namespace varnel::browser {

QuickActionDialog::QuickActionDialog(const HomeQuickAction& action, QWidget* parent)
    : QDialog(parent), field_(new QPlainTextEdit(this)) {
  setObjectName(QStringLiteral("home-quick-action-dialog"));
  setWindowTitle(action.title());
  setModal(true);
  auto* column = new QVBoxLayout(this);
  QLabel* title = page_kit::dialogTitle(action.title(), this);
  title->setObjectName(QStringLiteral("home-quick-action-title"));
  column->addWidget(title);
  field_->setObjectName(QStringLiteral("home-quick-action-field"));
  field_->setPlaceholderText(action.hint);
  field_->setFixedWidth(kFieldWidth);
  field_->setTabChangesFocus(true);
  // The filter sees key presses before the text edit does, which would otherwise turn Enter into a
  // line break.
  field_->installEventFilter(this);
  column->addWidget(field_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("home-quick-action-cancel"));
  start_ = buttons->addButton(QStringLiteral("Start task"), QDialogButtonBox::AcceptRole);
  start_->setObjectName(QStringLiteral("home-quick-action-start"));
  start_->setAutoDefault(false);
  // Buttons in a dialog are auto-default from the start, so Cancel would become the one Enter
  // presses whenever it had focus.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(start_, &QPushButton::clicked, this, &QuickActionDialog::submit);
  column->addWidget(buttons);
  connect(field_, &QPlainTextEdit::textChanged, this, &QuickActionDialog::fitField);
  fitField();
  page_kit::dressAsPanel(this);
  field_->setFocus(Qt::OtherFocusReason);
}

bool QuickActionDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Shift+Enter falls through to the field and breaks the line. A plain Enter is swallowed even
    // when submit() finds the text blank, so it never adds an empty line.
    if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
      submit();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void QuickActionDialog::submit() {
  const QString text = field_->toPlainText().trimmed();
  if (text.isEmpty()) return;
  // Stored before accept(), whose signals may lead a listener straight to answer().
  answer_ = text;
  accept();
}

// The field grows with its text from one line to three. The text edit keeps one spare pixel below
// the document margin before it counts a line as shown; without it every height grew a scroll bar.
void QuickActionDialog::fitField() {
  // Wrapped lines count as well as typed breaks. With a line spacing of 16, a margin of 4 and a
  // frame of 1, five lines are held to three and give 48 + 8 + 1 + 2 = 59 px; the rest scrolls.
  const int lines = std::clamp(field_->document()->lineCount(), 1, 3);
  const int lineHeight = field_->fontMetrics().lineSpacing();
  const int margin = qCeil(field_->document()->documentMargin());
  field_->setFixedHeight(lines * lineHeight + 2 * margin + 1 + 2 * field_->frameWidth());
}

}  // namespace varnel::browser
