#include "varnel/browser/widgets/script_dialog_panel.h"

#include "foundation/url.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/open_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

using webview_windows::ScriptDialogKind;

// A long message scrolls rather than making the panel taller than this.
constexpr int kMaxMessageHeight = 320;
constexpr int kWidth = 420;

}  // namespace

ScriptDialogPanel::ScriptDialogPanel(const webview_windows::ScriptDialog& dialog, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("script-dialog"));
  const QString title = askerOf(dialog.url);
  setWindowTitle(title);
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->addWidget(page_kit::dialogTitle(title, this));

  QLabel* message = page_kit::plainLabel(dialog.message, 14, QFont::Normal, this);
  message->setObjectName(QStringLiteral("script-dialog-message"));
  message->setWordWrap(true);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setWidget(message);
  scroll->viewport()->setAutoFillBackground(false);
  message->setAutoFillBackground(false);
  scroll->setMaximumHeight(std::min(kMaxMessageHeight, message->heightForWidth(kWidth - 40) + 4));
  column->addWidget(scroll);

  if (dialog.kind == ScriptDialogKind::prompt) {
    field_ = new QLineEdit(dialog.defaultText, this);
    field_->setObjectName(QStringLiteral("script-dialog-field"));
    field_->setAccessibleName(dialog.message);
    field_->selectAll();
    column->addWidget(field_);
  }

  auto* buttons = new QDialogButtonBox(this);
  if (dialog.kind != ScriptDialogKind::alert) {
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("script-dialog-cancel"));
  }
  ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok_->setObjectName(QStringLiteral("script-dialog-ok"));
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  page_kit::dressAsPanel(this);
  if (field_) {
    field_->setFocus(Qt::OtherFocusReason);
  } else {
    ok_->setFocus(Qt::OtherFocusReason);
  }
}

QString ScriptDialogPanel::askerOf(const QString& url) {
  const std::optional<QUrl> parsed = foundation::parseUrl(url);
  const QString host = parsed ? foundation::urlHost(*parsed) : QString();
  return host.isEmpty() ? QStringLiteral("This page says") : host + QStringLiteral(" says");
}

QCoro::Task<webview_windows::ScriptDialogAnswer> ScriptDialogPanel::ask(
    QPointer<QWidget> parent, webview_windows::ScriptDialog dialog) {
  if (!parent) co_return webview_windows::ScriptDialogAnswer{};
  QPointer<ScriptDialogPanel> panel = new ScriptDialogPanel(dialog, parent);
  const int result = co_await design::openDialog(panel);
  webview_windows::ScriptDialogAnswer answer;
  answer.accepted = result == QDialog::Accepted;
  if (answer.accepted && panel && panel->field_) answer.text = panel->field_->text();
  if (panel) panel->deleteLater();
  co_return answer;
}

}  // namespace varnel::browser
