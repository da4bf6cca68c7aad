/*
 * Builds the stock reminder form, checks the input, saves it through a callback the caller
 * supplies and hands the returned text to whoever awaits show(). A click on the confirm button
 * runs confirm(), which validates, locks the form with setSaving() and awaits the callback.
 * Success emits finished(), which show() turns into dismissing the overlay, and the closed overlay
 * completes the awaited result. A failed save unlocks the form for another try. saving_ ties the
 * parts together: it stops a second confirm and tells SavingGuard to swallow presses and Escape.
 */
#include "varnel/browser/widgets/assistant/restock_reminder_sheet.h"

#include "foundation/async/completion.h"
#include "foundation/async/spawn.h"
#include "varnel/browser/url_cleaner.h"
#include "varnel/browser/widgets/assistant/restock_rules.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/eliding_combo_box.h"
#include "varnel_design/kit/sheet_overlay.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::browser {

namespace {

// The label starts hidden, so the layout gives it no room until showError() has a text for it.
QLabel* errorLabel(QWidget* parent) {
  QLabel* label = page_kit::plainLabel(QString(), 12, QFont::Normal, parent);
  label->setWordWrap(true);
  QPalette colors = label->palette();
  colors.setColor(QPalette::WindowText, QColor(0xB3, 0x26, 0x1E));
  label->setPalette(colors);
  label->hide();
  return label;
}

// No text hides the label again, so one call both reports a new error and clears an old one.
void showError(QLabel* label, const std::optional<QString>& text) {
  label->setText(text.value_or(QString()));
  label->setVisible(text.has_value());
}

// While a save runs, the sheet stays: its scrim and Escape are ignored.
class SavingGuard : public QObject {
 public:
  SavingGuard(RestockReminderSheet* sheet, QObject* parent) : QObject(parent), sheet_(sheet) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Outside a save, or once the form is gone, events pass on and the overlay handles them as
    // usual. Returning true below swallows an event.
    if (!sheet_ || !sheet_->isSaving()) return false;
    if (event->type() == QEvent::MouseButtonPress) return true;
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
  }

 private:
  QPointer<RestockReminderSheet> sheet_;
};

}  // namespace

// pages_ holds the filtered list rather than the raw choices, and the combo box is filled from it
// in the same order, so positions in the two stay in step.
RestockReminderSheet::RestockReminderSheet(const QList<agent::RestockPageChoice>& choices, RestockSave save,
                                           QWidget* parent)
    : QWidget(parent), pages_(restockSheetPages(choices)), save_(std::move(save)) {
  setObjectName(QStringLiteral("restock-sheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(24, 8, 24, 24);
  column->setSpacing(0);
  QLabel* title = page_kit::plainLabel(QStringLiteral("Notify me when it returns"), 22, QFont::Normal, body);
  column->addWidget(title);
  column->addSpacing(8);
  QLabel* intro = page_kit::plainLabel(
      QStringLiteral("Use a product link that opens the exact colour, size or storage you want."), 14,
      QFont::Normal, body);
  intro->setWordWrap(true);
  page_kit::setMuted(intro);
  column->addWidget(intro);
  column->addSpacing(20);

  if (!pages_.isEmpty()) {
    column->addWidget(
        page_kit::plainLabel(QStringLiteral("Page from this answer (optional)"), 12, QFont::Normal, body));
    page_ = new design::ElidingComboBox(body);
    page_->setObjectName(QStringLiteral("restock-page"));
    // The blank first entry means "no page picked" and shifts the rest by one: combo index 1 is
    // pages_[0].
    page_->addItem(QString());
    for (const auto& page : pages_) {
      // An untitled page is listed by its host only. Picking it still puts the empty title into
      // the product field, so the user has to name the product.
      const QString shown = page.title.isEmpty() ? UrlCleaner::host(page.url) : page.title;
      page_->addItem(shown);
    }
    // activated fires on a user's choice, not on changes made in code, so the handler can use
    // product_ and url_ although both are created further down. Index 0 leaves the fields as they
    // are.
    connect(page_, &QComboBox::activated, this, [this](int index) {
      if (index < 1 || index > pages_.size()) return;
      const auto& page = pages_.at(index - 1);
      url_->setText(page.url);
      product_->setText(page.title);
    });
    column->addWidget(page_);
    column->addSpacing(16);
  }

  column->addWidget(
      page_kit::plainLabel(QStringLiteral("Product and exact variant"), 12, QFont::Normal, body));
  product_ = new QLineEdit(body);
  product_->setObjectName(QStringLiteral("restock-product"));
  // The limit also holds for setText(), so a long page title is cut when it is copied in from the
  // page list.
  product_->setMaxLength(agent::RestockReminderRequest::kMaxTitleLength);
  column->addWidget(product_);
  productError_ = errorLabel(body);
  column->addWidget(productError_);
  column->addSpacing(8);
  column->addWidget(page_kit::plainLabel(QStringLiteral("Exact product page URL"), 12, QFont::Normal, body));
  url_ = new QLineEdit(body);
  url_->setObjectName(QStringLiteral("restock-url"));
  url_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
  column->addWidget(url_);
  urlError_ = errorLabel(body);
  column->addWidget(urlError_);
  column->addSpacing(16);
  column->addWidget(page_kit::plainLabel(QStringLiteral("Check frequency"), 12, QFont::Normal, body));
  interval_ = new design::ElidingComboBox(body);
  interval_->setObjectName(QStringLiteral("restock-interval"));
  // Each item carries its interval in minutes (6 hours is 360), which confirm() reads back through
  // currentData(). The first item added becomes the current one, so hourly is the default.
  interval_->addItem(QStringLiteral("Every hour"), 60);
  interval_->addItem(QStringLiteral("Every 6 hours"), 360);
  interval_->addItem(QStringLiteral("Once a day"), 1440);
  column->addWidget(interval_);
  column->addSpacing(16);
  QLabel* note = page_kit::plainLabel(
      QStringLiteral(
          "Checks run while Varnel is open and active. If the page does not expose stock, the reminder "
          "will show that it needs attention. Manage or remove it in Scheduled research."),
      12, QFont::Normal, body);
  note->setWordWrap(true);
  page_kit::setMuted(note);
  column->addWidget(note);
  error_ = errorLabel(body);
  error_->setObjectName(QStringLiteral("restock-error"));
  column->addSpacing(12);
  column->addWidget(error_);
  column->addSpacing(20);
  confirm_ = new FilledButton(QStringLiteral("Confirm stock reminder"), body);
  confirm_->setObjectName(QStringLiteral("restock-confirm"));
  connect(confirm_, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(confirm(this), QStringLiteral("Saving a restock reminder")); });
  column->addWidget(confirm_);
  cancel_ = new TextButton(QStringLiteral("Cancel"), body);
  cancel_->setObjectName(QStringLiteral("restock-cancel"));
  // Cancel finishes with no text, which show() returns just as it does when the overlay is closed
  // without saving.
  connect(cancel_, &QAbstractButton::clicked, this, [this] { emit finished(std::nullopt); });
  column->addWidget(cancel_, 0, Qt::AlignHCenter);
  scroll->setWidget(body);
  outer->addWidget(scroll);
}

// Locks or unlocks the whole form, so the fields keep showing what was sent while the save runs.
// The flag is what confirm() and SavingGuard test.
void RestockReminderSheet::setSaving(bool saving) {
  saving_ = saving;
  confirm_->setBusy(saving);
  confirm_->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Confirm stock reminder"));
  for (QWidget* field : std::initializer_list<QWidget*>{product_, url_, interval_, confirm_, cancel_})
    field->setEnabled(!saving);
  // page_ stays null when no usable page was offered, so it can't join the list above.
  if (page_) page_->setEnabled(!saving);
}

// Static and holding a QPointer because the form can be destroyed while the save is awaited; self
// has to be tested again after the co_await before it is used.
QCoro::Task<void> RestockReminderSheet::confirm(QPointer<RestockReminderSheet> self) {
  if (!self || self->saving_) co_return;
  // Both fields are checked before returning, so the user sees both errors at once and a corrected
  // field loses its old one.
  const auto productError = restockProductError(self->product_->text());
  const auto urlError = restockUrlError(self->url_->text());
  showError(self->productError_, productError);
  showError(self->urlError_, urlError);
  if (productError || urlError) co_return;
  // Trimmed in the same way as in the two checks, so the text that was approved is the text that
  // is saved.
  const agent::RestockReminderRequest request{self->product_->text().trimmed(), self->url_->text().trimmed(),
                                              self->interval_->currentData().toInt()};
  if (!request.isValid()) co_return;
  self->setSaving(true);
  // Removes the message of an earlier failed try before the next one starts.
  self->error_->clear();
  self->error_->hide();
  try {
    const QString text = co_await self->save_(request);
    // saving_ stays true after a success, so the form remains locked while the overlay goes away.
    if (self) emit self->finished(text);
  } catch (const std::exception&) {
    if (!self) co_return;
    // Unlocks the form with its contents intact, so the user can confirm again without retyping.
    self->setSaving(false);
    showError(self->error_, QStringLiteral("Could not save the reminder. Please try again."));
  }
}

QCoro::Task<std::optional<QString>> RestockReminderSheet::show(QWidget* window,
                                                               QList<agent::RestockPageChoice> choices,
                                                               RestockSave save) {
  auto* content = new RestockReminderSheet(choices, std::move(save));
  QPointer<design::BottomSheet> sheet = new design::BottomSheet(window, content, 0.85, 560);
  // The guard is a child of the overlay it filters, so it is deleted together with it.
  sheet->installEventFilter(new SavingGuard(content, sheet));
  // Shared by the two handlers below: finished stores the text, closed reads it. It stays empty if
  // the overlay closes without finished having been emitted.
  const auto outcome = std::make_shared<std::optional<QString>>();
  foundation::async::Completion<std::optional<QString>> result;
  connect(content, &RestockReminderSheet::finished, sheet, [outcome, sheet](std::optional<QString> text) {
    *outcome = std::move(text);
    // Only starts the closing; the waiting caller is resumed from the closed handler.
    if (sheet) sheet->dismiss();
  });
  connect(sheet, &design::SheetOverlay::closed, sheet, [result, outcome, sheet] {
    result.complete(*outcome);
    // Deletion is deferred because this runs inside a signal of the overlay itself.
    if (sheet) sheet->deleteLater();
  });
  // Covers an overlay destroyed without closing, for instance along with its parent, which would
  // otherwise leave the caller waiting. After an ordinary close the result has already been
  // completed with the outcome.
  connect(sheet, &QObject::destroyed, [result] { result.complete(std::nullopt); });
  sheet->open();
  co_return co_await result.wait();
}

}  // namespace varnel::browser
