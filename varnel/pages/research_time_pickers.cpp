#include "varnel/pages/research_time_pickers.h"

#include "foundation/readable_time.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel_design/kit/open_dialog.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// A dialog around one picker widget with Cancel and OK.
QDialog* pickerDialog(QWidget* parent, const QString& title, QWidget* picker) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(title);
  auto* column = new QVBoxLayout(dialog);
  column->addWidget(browser::page_kit::dialogTitle(title, dialog));
  picker->setParent(dialog);
  column->addWidget(picker);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  column->addWidget(buttons);
  browser::page_kit::dressAsPanel(dialog);
  picker->setFocus(Qt::OtherFocusReason);
  return dialog;
}

QCoro::Task<std::optional<QDate>> pickDateInDialog(QWidget* parent, scheduled_research::DateRange range) {
  auto* calendar = new QCalendarWidget;
  calendar->setObjectName(QStringLiteral("research-date-picker"));
  calendar->setDateRange(range.first, range.last);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setSelectedDate(range.initial);
  // Weekends read like any other day, in the theme's text colour rather than the stock red.
  QTextCharFormat weekend;
  weekend.setForeground(calendar->palette().color(QPalette::Text));
  calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
  calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
  QPointer<QCalendarWidget> alive(calendar);
  QPointer<QDialog> dialog = pickerDialog(parent, QStringLiteral("Choose a date"), calendar);
  const int result = co_await design::openDialog(dialog);
  std::optional<QDate> picked;
  if (result == QDialog::Accepted && alive) picked = alive->selectedDate();
  if (dialog) dialog->deleteLater();
  co_return picked;
}

QCoro::Task<std::optional<QTime>> pickTimeInDialog(QWidget* parent, QTime initial) {
  auto* field = new QTimeEdit(initial);
  field->setObjectName(QStringLiteral("research-time-picker"));
  field->setDisplayFormat(foundation::timeOfDayFormat());
  QPointer<QTimeEdit> alive(field);
  QPointer<QDialog> dialog = pickerDialog(parent, QStringLiteral("Choose a time"), field);
  const int result = co_await design::openDialog(dialog);
  std::optional<QTime> picked;
  if (result == QDialog::Accepted && alive) picked = alive->time();
  if (dialog) dialog->deleteLater();
  co_return picked;
}

}  // namespace

ResearchTimePickers ResearchTimePickers::dialogs() { return {&pickDateInDialog, &pickTimeInDialog}; }

}  // namespace varnel::pages
