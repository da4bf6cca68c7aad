/*
 * Builds the question shown before a saved login is deleted. The dialog deletes nothing itself:
 * its two buttons only end it as accepted or rejected, and acting on that result is left to
 * whoever opened it.
 */
#include "varnel/pages/delete_login_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/vault_page_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace varnel::pages {

DeleteLoginDialog::DeleteLoginDialog(const services::VaultEntry& entry, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("vault-delete-dialog"));
  const QString title = QStringLiteral("Delete this login?");
  setWindowTitle(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);
  column->addWidget(browser::page_kit::plainLabel(title, 18, QFont::Bold, this));
  QLabel* text =
      browser::page_kit::plainLabel(VaultPageRules::deleteQuestion(entry), 14, QFont::Normal, this);
  text->setObjectName(QStringLiteral("vault-delete-text"));
  text->setWordWrap(true);
  // A wrapping label can shrink to a narrow, tall column; this floor keeps the question's lines
  // readable.
  text->setMinimumWidth(320);
  column->addWidget(text);
  column->addSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new browser::TextButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("vault-delete-cancel"));
  auto* confirm = new browser::FilledButton(QStringLiteral("Delete"), this);
  confirm->setObjectName(QStringLiteral("vault-delete-confirm"));
  // Works on a copy of the button's palette and sets it on this button alone, so Cancel and the
  // rest of the dialog keep their colours.
  QPalette danger = confirm->palette();
  danger.setColor(QPalette::Highlight, browser::page_kit::error(parent));
  danger.setColor(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
  confirm->setPalette(danger);
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  column->addLayout(buttons);
  cancel_ = cancel;
  delete_ = confirm;
  // Closing the dialog with Escape also ends in reject, so only the Delete button leads to
  // acceptance by mouse.
  connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
  connect(delete_, &QAbstractButton::clicked, this, &QDialog::accept);
  browser::page_kit::dressAsPanel(this);
}

}  // namespace varnel::pages
