/*
 * Edits one scheduled research task in a form: empty for a new task, filled in for one being
 * rescheduled. Saving goes in two stages: save checks the draft and the time and builds the task,
 * then submit checks the starting page's host, if there is one, and awaits the write. The form is
 * held while submit runs, and the dialog is accepted only when the write reports no failure. The
 * due time lives in dueAt_ and changes only through the two pickers. The coroutines take a
 * lifetime token and test it after each wait, because the dialog may be gone by then.
 */
#include "varnel/pages/research_editor_dialog.h"

#include "foundation/async/spawn.h"
#include "foundation/clock.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/pages/research_clock_glyph.h"
#include "varnel/services/automation_id.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

namespace rules = scheduled_research;

constexpr int kMaxTitle = 160;
constexpr int kMaxRequest = 2000;
constexpr int kMaxUrl = 2048;

QLabel* errorText(QWidget* parent) {
  auto* label = browser::page_kit::plainLabel(QString(), 12, QFont::Normal, parent);
  browser::page_kit::setTextColor(label, browser::page_kit::error(parent));
  label->setWordWrap(true);
  label->hide();
  return label;
}

// No text hides the label, so the same call both reports an error and clears an earlier one.
void showError(QLabel* label, const std::optional<QString>& text) {
  label->setText(text.value_or(QString()));
  label->setVisible(text.has_value());
}

}  // namespace

// The due time is worked out from the member task_, since the parameter has already been moved
// from. Members are initialised in the order of their declaration, so task_ has to be declared
// before dueAt_.
ResearchEditorDialog::ResearchEditorDialog(std::optional<services::AutomationResearchTask> task,
                                           ResearchTimePickers pickers, services::HostResolver resolve,
                                           Write write, QWidget* parent)
    : QDialog(parent),
      task_(std::move(task)),
      pickers_(std::move(pickers)),
      resolve_(std::move(resolve)),
      write_(std::move(write)),
      dueAt_(rules::initialDueAt(task_ ? &*task_ : nullptr, foundation::currentClock().now())) {
  setObjectName(QStringLiteral("research-editor"));
  setWindowTitle(task_ ? QStringLiteral("Reschedule research") : QStringLiteral("Schedule research"));
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(browser::page_kit::dialogTitle(windowTitle(), this));

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  form_ = content;
  content->setMaximumWidth(480);
  auto* form = new QVBoxLayout(content);
  form->setContentsMargins(0, 0, 0, 0);

  const auto addField = [&](const QString& label, QWidget* field, QLabel* error) {
    form->addWidget(browser::page_kit::plainLabel(label, 13, QFont::Medium, content));
    form->addWidget(field);
    form->addWidget(error);
  };
  title_ = new QLineEdit(task_ ? task_->title : QString(), content);
  title_->setObjectName(QStringLiteral("research-title"));
  title_->setMaxLength(kMaxTitle);
  titleError_ = errorText(content);
  auto* counter = browser::page_kit::plainLabel(QString(), 11, QFont::Normal, content);
  browser::page_kit::setMuted(counter);
  // Run once by hand below, because the title was set before the signal was connected and a
  // prefilled one would otherwise show no count.
  const auto count = [this, counter] {
    counter->setText(QStringLiteral("%1/%2").arg(title_->text().size()).arg(kMaxTitle));
  };
  connect(title_, &QLineEdit::textChanged, counter, count);
  count();
  addField(QStringLiteral("Title"), title_, titleError_);
  form->addWidget(counter, 0, Qt::AlignRight);

  request_ = new QPlainTextEdit(task_ ? task_->request : QString(), content);
  request_->setObjectName(QStringLiteral("research-request"));
  const int line = request_->fontMetrics().lineSpacing();
  // Room for three to six lines plus 12 pixels: a line spacing of 17 gives heights from 63 to 114.
  request_->setMinimumHeight(line * 3 + 12);
  request_->setMaximumHeight(line * 6 + 12);
  // Like a line edit's limit: what was typed or pasted past it is dropped where it went in, so the
  // cursor, the rest of the text and the undo history stay as they were.
  connect(request_, &QPlainTextEdit::textChanged, this, [this] {
    // Say 10 characters are pasted at position 500 into a text of 1995. The length is now 2005,
    // the excess 5 and the cursor at 510, so 505 to 510 is removed and the tail of the text
    // survives. The removal fires textChanged again, and that nested call finds no excess and
    // returns.
    const int excess = static_cast<int>(request_->toPlainText().size()) - kMaxRequest;
    if (excess <= 0) return;
    QTextCursor cursor = request_->textCursor();
    // With fewer characters before the cursor than the excess, the cut is made at the end of the
    // text instead; kMaxRequest + excess is exactly its length.
    const int end = cursor.position() >= excess ? cursor.position() : kMaxRequest + excess;
    cursor.setPosition(end - excess);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  });
  requestError_ = errorText(content);
  addField(QStringLiteral("What should VARNEL research?"), request_, requestError_);

  url_ = new QLineEdit(task_ ? task_->url.value_or(QString()) : QString(), content);
  url_->setObjectName(QStringLiteral("research-url"));
  url_->setPlaceholderText(QStringLiteral("https://"));
  url_->setMaxLength(kMaxUrl);
  urlError_ = errorText(content);
  addField(QStringLiteral("Starting page (optional)"), url_, urlError_);

  time_ = new browser::OutlinedButton(QString(), content);
  time_->setObjectName(QStringLiteral("research-time"));
  time_->setGlyph(paintResearchClock);
  connect(time_, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(chooseTime(), QStringLiteral("Choosing a research time")); });
  form->addWidget(time_, 0, Qt::AlignLeft);
  // Fills in the button made above with an empty text.
  showDueAt();
  auto* zoneNote = browser::page_kit::plainLabel(
      QStringLiteral("Your device time zone. Runs once while VARNEL is open and active."), 12, QFont::Normal,
      content);
  zoneNote->setWordWrap(true);
  browser::page_kit::setMuted(zoneNote);
  form->addWidget(zoneNote);
  // Shown only when the task already has an answer that could be lost.
  if (task_ && task_->output) {
    auto* replaces = browser::page_kit::plainLabel(
        QStringLiteral("Rescheduling replaces the previous answer."), 12, QFont::Normal, content);
    replaces->setObjectName(QStringLiteral("research-replaces-answer"));
    browser::page_kit::setMuted(replaces);
    form->addWidget(replaces);
  }
  error_ = errorText(content);
  error_->setObjectName(QStringLiteral("research-editor-error"));
  form->addWidget(error_);
  form->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new browser::TextButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("research-cancel"));
  connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
  actions->addWidget(cancel);
  save_ = new browser::FilledButton(QStringLiteral("Save schedule"), this);
  save_->setObjectName(QStringLiteral("research-save"));
  connect(save_, &QAbstractButton::clicked, this, &ResearchEditorDialog::save);
  actions->addWidget(save_);
  outer->addLayout(actions);
  resize(520, 560);
  browser::page_kit::dressAsPanel(this);
  title_->setFocus(Qt::OtherFocusReason);
}

QAbstractButton* ResearchEditorDialog::timeButton() const { return time_; }
QAbstractButton* ResearchEditorDialog::saveButton() const { return save_; }

// Gives null for a widget that is not one of the three text fields; fieldError relies on that.
QLabel* ResearchEditorDialog::fieldErrorLabel(QWidget* field) const {
  if (field == title_) return titleError_;
  if (field == request_) return requestError_;
  if (field == url_) return urlError_;
  return nullptr;
}

QString ResearchEditorDialog::fieldError(QWidget* field) const {
  const QLabel* label = fieldErrorLabel(field);
  // Visibility is asked relative to the dialog, so an error is reported even while the dialog
  // itself is not on screen.
  return label && label->isVisibleTo(this) ? label->text() : QString();
}

void ResearchEditorDialog::showDueAt() {
  time_->setText(scheduled_research::dateText(dueAt_));
  // The new text may need another width, so the layout is told to ask for the size again.
  time_->updateGeometry();
}

// All three labels are set on each attempt, so a field that has been corrected loses its old error
// even when another still fails.
void ResearchEditorDialog::save() {
  const scheduled_research::ResearchDraft draft{title_->text(), request_->toPlainText(), url_->text()};
  const scheduled_research::DraftErrors errors = scheduled_research::validate(draft);
  showError(titleError_, errors.title);
  showError(requestError_, errors.request);
  showError(urlError_, errors.url);
  if (errors.any()) return;
  // Checked at the moment of saving: a time chosen in the future may have passed since.
  if (!(dueAt_ > foundation::currentClock().now())) {
    // A time exactly equal to the present is refused too.
    showError(error_, QStringLiteral("Choose a future time."));
    return;
  }
  // Rescheduling keeps the task's id, while a new task gets a fresh one.
  services::AutomationResearchTask task =
      scheduled_research::taskFrom(draft, task_ ? task_->id : services::newAutomationId(), dueAt_);
  foundation::spawn(submit(std::move(task)), QStringLiteral("Saving a research task"));
}

// Takes the task by value, so the coroutine owns it across the waits. Holding the form also
// disables the save button, which prevents a second submission while this one runs.
QCoro::Task<> ResearchEditorDialog::submit(services::AutomationResearchTask task) {
  const foundation::async::LifetimeToken alive = life_.token();
  holdForm(true);
  showError(error_, std::nullopt);
  if (task.url) {
    const std::optional<QString> refusal = co_await services::startPageRefusal(*task.url, resolve_);
    // The token is tested first, because isVisible may only be called on a living dialog. Cancel
    // stays usable during the check, and a dialog closed in that time writes nothing.
    if (!alive || !isVisible()) co_return;
    showError(urlError_, refusal);
    if (refusal) {
      // The form is released before the focus moves, since a disabled field cannot take it. This
      // order also lets the address field win over the focus that holdForm puts back.
      holdForm(false);
      url_->setFocus(Qt::OtherFocusReason);
      co_return;
    }
  }
  // The local copy keeps the callable alive for the whole wait, even if the dialog and its write_
  // are destroyed meanwhile.
  const Write write = write_;
  const std::optional<QString> failure = co_await write(std::move(task));
  // Closing the dialog at this stage does not undo the write; its outcome is just no longer shown
  // here.
  if (!alive || !isVisible()) co_return;
  holdForm(false);
  showError(error_, failure);
  if (!failure) accept();
}

void ResearchEditorDialog::holdForm(bool held) {
  // Disabling takes the keys off the field or button that had them; they go back there when the form is
  // released, so the user can type on or press the button again.
  if (held) heldFocus_ = focusWidget();
  // The focus has to be noted before this line, as disabling takes it away. Cancel lies outside
  // the form and is left enabled.
  form_->setEnabled(!held);
  save_->setEnabled(!held);
  if (!held && heldFocus_) heldFocus_->setFocus(Qt::OtherFocusReason);
}

// Asks for the day, then the time. Cancelling either one leaves dueAt_ as it was, because it is
// assigned only after both answers. The zone is read once, so the range, the suggested time and
// the result all use the same one.
QCoro::Task<> ResearchEditorDialog::chooseTime() {
  const foundation::async::LifetimeToken alive = life_.token();
  const foundation::Clock& clock = foundation::currentClock();
  const QTimeZone zone = clock.timeZone();
  const scheduled_research::DateRange range = scheduled_research::pickerRange(dueAt_, clock.now(), zone);
  const std::optional<QDate> day = co_await pickers_.pickDate(time_, range);
  if (!day || !alive) co_return;
  const foundation::CivilTime current = dueAt_.civil(zone);
  const std::optional<QTime> time = co_await pickers_.pickTime(time_, QTime(current.hour, current.minute));
  if (!time || !alive) co_return;
  // Seconds and below are set to zero, so picking 14:30 means 14:30:00 in the zone read above.
  dueAt_ = foundation::Time::fromLocal(
      {day->year(), day->month(), day->day(), time->hour(), time->minute(), 0, 0}, zone);
  // Removes an earlier complaint about the time; save checks the new one.
  showError(error_, std::nullopt);
  showDueAt();
}

}  // namespace varnel::pages
