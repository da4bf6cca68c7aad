/*
 * Asks which kinds of browsing data to clear and hands the answer back through a coroutine. show()
 * creates the dialog, waits for it to finish and turns the boxes into a selection, which it
 * returns only when the dialog was accepted. The constructor puts the boxes made by add() in a
 * scroll area with the buttons below it. Each toggle runs updateClear(), which uses the same
 * selection() as the final answer, so the confirm button and the result cannot disagree about what
 * counts as chosen.
 */
#include "varnel/browser/widgets/clear_browsing_data_dialog.h"

#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/open_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::browser {

QCoro::Task<std::optional<app::BrowsingDataSelection>> ClearBrowsingDataDialog::show(
    QPointer<QWidget> context, bool regularEngineAvailable, bool showWebsiteStorage,
    std::optional<QString> storageScopeText) {
  // Without a living context there is no parent for the dialog, and the caller gets the same
  // answer as for a cancel.
  if (!context) co_return std::nullopt;
  // The dialog is a child of the context and can be deleted with it during the wait below; the
  // QPointer then turns null instead of dangling.
  QPointer<ClearBrowsingDataDialog> dialog =
      new ClearBrowsingDataDialog(regularEngineAvailable, showWebsiteStorage, storageScopeText, context);
  const int result = co_await design::openDialog(dialog);
  // Must come before any use of the dialog, whatever result the wait gave.
  if (!dialog) co_return std::nullopt;
  // Read while the dialog is still there, also after a cancel, so that one deleteLater() serves
  // both outcomes; the result check then drops an unconfirmed choice.
  const app::BrowsingDataSelection chosen = dialog->selection();
  dialog->deleteLater();
  if (result != QDialog::Accepted) co_return std::nullopt;
  co_return chosen;
}

ClearBrowsingDataDialog::ClearBrowsingDataDialog(bool regularEngineAvailable, bool showWebsiteStorage,
                                                 const std::optional<QString>& storageScopeText,
                                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("clear-browsing-data-dialog"));
  setWindowTitle(QStringLiteral("Clear browsing data"));
  setMaximumWidth(420);
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->addWidget(page_kit::dialogTitle(QStringLiteral("Clear browsing data"), body));
  QLabel* intro =
      page_kit::plainLabel(QStringLiteral("Choose what to remove from this device. Time range: all time."),
                           13, QFont::Normal, body);
  intro->setWordWrap(true);
  column->addWidget(intro);
  scroll->setWidget(body);
  // The scroll area must be the first item of the outer layout, with the body already set in it,
  // before the first add(): that is how add() finds the body.
  outer->addWidget(scroll, 1);

  history_ = add(QStringLiteral("browsingHistory"), QStringLiteral("Browsing history"), std::nullopt, true);
  searches_ = add(QStringLiteral("recentSearches"), QStringLiteral("Recent searches"), std::nullopt, true);
  downloads_ = add(QStringLiteral("downloadHistory"), QStringLiteral("Download history"),
                   QStringLiteral("Saved files remain on disk. Active downloads stay visible."), true);
  conversations_ =
      add(QStringLiteral("aiConversations"), QStringLiteral("AI conversations"),
          QStringLiteral(
              "Clears saved regular chats. Private chats and provider retention have separate scopes."),
          true);
  agentRecords_ =
      add(QStringLiteral("agentSafetyRecords"), QStringLiteral("Agent safety records"),
          QStringLiteral("Metadata only. Scheduled tasks and saved form details are retained."), true);
  auto* divider = new QFrame(body);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  // Cookies and cached files need the regular engine. Without it their boxes stay visible but
  // disabled, and the cookies note gives the reason.
  cookies_ = add(QStringLiteral("cookies"), QStringLiteral("Cookies"),
                 regularEngineAvailable ? QStringLiteral("Signs you out of websites in the regular session.")
                                        : QStringLiteral("Unavailable until a regular webpage is open."),
                 regularEngineAvailable);
  cache_ = add(QStringLiteral("cachedFiles"), QStringLiteral("Cached files"), std::nullopt,
               regularEngineAvailable);
  // When storage is not offered, storage_ stays null and selection() reports it as not chosen.
  if (showWebsiteStorage) {
    storage_ =
        add(QStringLiteral("websiteStorage"), QStringLiteral("Website storage"),
            storageScopeText.value_or(QStringLiteral("The displayed regular browser storage scope.")), true);
  }
  // These two start checked. Each call fires toggled and so updateClear(), which returns at once
  // because the confirm button does not exist yet.
  history_->setChecked(true);
  searches_->setChecked(true);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("clear-browsing-data-cancel"));
  clear_ = buttons->addButton(QStringLiteral("Clear selected data"), QDialogButtonBox::AcceptRole);
  clear_->setObjectName(QStringLiteral("clear-browsing-data-confirm"));
  // Both buttons end in the standard dialog results, and show() takes anything but Accepted as no
  // choice.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  outer->addWidget(buttons);
  // Brings the confirm button in line with the boxes checked above, whose signals came before
  // clear_ was set.
  updateClear();
  page_kit::dressAsPanel(this);
  history_->setFocus(Qt::OtherFocusReason);
}

// Appends a box, and its note if there is one, to the end of the scrolled column, so the order of
// calls is the order on screen. The key becomes the object name and the note adds a suffix, as in
// "cookies" and "cookies-subtitle".
QCheckBox* ClearBrowsingDataDialog::add(const QString& key, const QString& title,
                                        const std::optional<QString>& subtitle, bool enabled) {
  // The unchecked casts hold only while the scroll area is item 0 of the outer layout.
  auto* body = static_cast<QScrollArea*>(layout()->itemAt(0)->widget())->widget();
  auto* box = new QCheckBox(title, body);
  box->setObjectName(key);
  box->setEnabled(enabled);
  connect(box, &QCheckBox::toggled, this, [this] { updateClear(); });
  body->layout()->addWidget(box);
  if (subtitle) {
    QLabel* note = page_kit::plainLabel(*subtitle, 12, QFont::Normal, body);
    note->setObjectName(key + QStringLiteral("-subtitle"));
    note->setWordWrap(true);
    note->setContentsMargins(24, 0, 0, 4);
    page_kit::setMuted(note);
    body->layout()->addWidget(note);
  }
  boxes_.append(box);
  return box;
}

void ClearBrowsingDataDialog::updateClear() {
  // The null check also protects selection(), which reads box pointers that are set one by one in
  // the constructor; clear_ is set after all of them.
  if (!clear_) return;
  const app::BrowsingDataSelection s = selection();
  clear_->setEnabled(s.browsingHistory || s.recentSearches || s.downloadHistory || s.aiConversations ||
                     s.cookies || s.cachedFiles || s.agentSafetyRecords || s.websiteStorage);
}

app::BrowsingDataSelection ClearBrowsingDataDialog::selection() const {
  app::BrowsingDataSelection s;
  s.browsingHistory = history_->isChecked();
  s.recentSearches = searches_->isChecked();
  s.downloadHistory = downloads_->isChecked();
  s.aiConversations = conversations_->isChecked();
  // A disabled box does not count even when it is checked, so data that cannot be cleared now is
  // not reported as chosen.
  s.cookies = cookies_->isEnabled() && cookies_->isChecked();
  s.cachedFiles = cache_->isEnabled() && cache_->isChecked();
  s.agentSafetyRecords = agentRecords_->isChecked();
  s.websiteStorage = storage_ && storage_->isChecked();
  return s;
}

QList<QCheckBox*> ClearBrowsingDataDialog::checkBoxes() const { return boxes_; }

}  // namespace varnel::browser
