/*
 * Asks a yes-or-no question with a title, a wrapping text and two buttons, the cancelling one
 * first. The buttons are wired straight to QDialog's reject and accept, so the caller reads the
 * answer from the dialog's result and no answer is stored here. The labels and buttons belong to
 * the dialog and are deleted with it.
 */
#include "varnel/pages/settings/settings_confirm_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace varnel::pages {

SettingsConfirmDialog::SettingsConfirmDialog(const QString& title, const QString& text,
                                             const QString& confirmLabel, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("settings-confirm-dialog"));
  setWindowTitle(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);
  column->addWidget(browser::page_kit::plainLabel(title, 18, QFont::Bold, this));
  QLabel* body = browser::page_kit::plainLabel(text, 14, QFont::Normal, this);
  body->setObjectName(QStringLiteral("settings-confirm-text"));
  body->setWordWrap(true);
  // A word-wrapping label can shrink to a narrow column, so this minimum keeps its lines readable;
  // with the side margins it makes the dialog at least 24 + 320 + 24 = 368 px wide.
  body->setMinimumWidth(320);
  column->addWidget(body);
  column->addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new browser::TextButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("settings-confirm-cancel"));
  auto* confirm = new browser::FilledButton(confirmLabel, this);
  confirm->setObjectName(QStringLiteral("settings-confirm-accept"));
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  column->addLayout(buttons);
  cancel_ = cancel;
  confirm_ = confirm;
  connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(confirm_, &QAbstractButton::clicked, this, &QDialog::accept);
  browser::page_kit::dressAsPanel(this);
}

}  // namespace varnel::pages
