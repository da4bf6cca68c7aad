/*
 * Puts the form questions of the agent's tools and the form assistant to the user as dialogs over
 * the browser page. Every method first looks at the guarded page pointer: with the page gone,
 * reviewAndFillForm() fails with an error, while the prompts give the declining answer, false or
 * nullopt. The two plain yes/no questions share ask(), which builds a message box, waits for it to
 * close and reports whether the accepting button was pressed. The other prompts hand their
 * arguments to a dialog class of their own.
 */
#include "foundation/errors.h"
#include "varnel/browser/form_assistant/local_form_assistant.h"
#include "varnel/browser/page/browser_tool_host.h"
#include "varnel/browser/page/varnel_browser.h"
#include "varnel/browser/widgets/form_review_dialog.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/save_form_details_dialog.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel_design/kit/open_dialog.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace varnel::browser {

namespace {

// A question with a declining button and, when given, an accepting one; true only for the latter.
QCoro::Task<bool> ask(QWidget* parent, QString objectName, QString title, QString text, QString decline,
                      std::optional<QString> accept) {
  // Guarded, since the box is a child of the page and can be destroyed with it while the coroutine
  // waits below.
  QPointer<QMessageBox> dialog = new QMessageBox(parent);
  dialog->setObjectName(objectName);
  dialog->setWindowTitle(title);
  dialog->setTextFormat(Qt::PlainText);
  dialog->setText(title);
  dialog->setInformativeText(text);
  QPushButton* no = dialog->addButton(decline, QMessageBox::RejectRole);
  no->setObjectName(objectName + QStringLiteral("-no"));
  // Enter pressed without choosing a button declines.
  dialog->setDefaultButton(no);
  // The agent asks at a moment a page may have brought about: what is saved waits for the user's own act.
  auto* guard = new SurfaceGuard(dialog);
  guard->guard(no, SurfaceGuard::Choice::keeps);
  QPushButton* yes = nullptr;
  if (accept) {
    yes = dialog->addButton(*accept, QMessageBox::AcceptRole);
    yes->setObjectName(objectName + QStringLiteral("-yes"));
    guard->guard(yes, SurfaceGuard::Choice::acts);
  }
  page_kit::dressAsPanel(dialog);
  co_await design::openDialog(dialog);
  // A box destroyed during the wait counts as declined, and nothing of it may be touched from here
  // on.
  if (!dialog) co_return false;
  // The test of yes matters when there is no accepting button: a box closed without a click has a
  // null clickedButton(), which would equal the null yes and read as consent.
  const bool accepted = yes && dialog->clickedButton() == yes;
  // The closed box would otherwise stay a child of the page for as long as the page lives.
  dialog->deleteLater();
  co_return accepted;
}

}  // namespace

QCoro::Task<std::optional<int>> BrowserToolHost::reviewAndFillForm(
    BrowserTab tab, std::optional<quint64> agentSession, QList<services::AutomationFormField> preset) {
  const QPointer<VarnelBrowser> browser = browser_;
  // Thrown inside a coroutine, the error reaches the caller when it awaits the task.
  if (!browser) throw foundation::StateError(LocalFormAssistant::kPageChanged);
  co_return co_await browser->formAssistant().reviewAndFillForm(std::move(tab), agentSession,
                                                                std::move(preset));
}

QCoro::Task<bool> BrowserToolHost::confirmSaveFormDetails(QString name,
                                                          QList<services::AutomationFormField> fields) {
  if (!browser_) co_return false;
  co_return co_await SaveFormDetailsDialog::ask(browser_, std::move(name), std::move(fields));
}

QCoro::Task<std::optional<services::ReviewedFormValues>> BrowserToolHost::reviewForm(
    QString origin, QList<services::LocalFormField> fields, QList<services::ManualFormField> manualFields,
    QList<services::AutomationProfile> profiles) {
  if (!browser_) co_return std::nullopt;
  co_return co_await FormReviewDialog::review(browser_, std::move(origin), std::move(fields),
                                              std::move(manualFields), std::move(profiles));
}

QCoro::Task<bool> BrowserToolHost::confirmFilledForm(QString text, bool offerSave) {
  if (!browser_) co_return false;
  // Without offerSave the box has only its declining button, so the answer is false however it
  // closes.
  const std::optional<QString> save =
      offerSave ? std::optional<QString>(QStringLiteral("Save details\u2026")) : std::nullopt;
  co_return co_await ask(browser_, QStringLiteral("check-filled-form-dialog"),
                         QStringLiteral("Check the filled form"), std::move(text),
                         QStringLiteral("Review on page"), save);
}

// Only asks: true means the user pressed "Save on this device", and the saving itself is left to
// the caller.
QCoro::Task<bool> BrowserToolHost::confirmSaveDetails() {
  if (!browser_) co_return false;
  const QString text = QStringLiteral(
      "Save permitted name, address and contact fields in platform secure storage on this device for a "
      "future "
      "form review. AI receives no field values. Passwords, OTPs, payment codes and identity-verification "
      "fields are excluded.");
  const std::optional<QString> save = QStringLiteral("Save on this device");
  co_return co_await ask(browser_, QStringLiteral("save-details-dialog"),
                         QStringLiteral("Save these details?"), text, QStringLiteral("Not now"), save);
}

}  // namespace varnel::browser
