/*
 * Asks for a day or a time of day in a small dialog next to a field, and returns the choice
 * through a coroutine, or nothing when the dialog is dismissed. Both pickers follow the same path:
 * build the input widget, have pickerDialog() wrap and place it, wait for the dialog to close,
 * read the value, then schedule the dialog for deletion. pickerPosition() is plain geometry and
 * works without any widget.
 */
#include "varnel/pages/research_time_pickers.h"

#include "foundation/readable_time.h"
#include "varnel/browser/widgets/page_kit/dialog_panel.h"
#include "varnel_design/kit/open_dialog.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::pages {

namespace {

// How far a picker stands from its field.
constexpr int kGap = 6;
// The days a month's page of the calendar shows at most: six weeks.
constexpr int kShownDays = 42;

// A dialog around one picker widget with Cancel and OK, in the window of the field it opens from.
QDialog* pickerDialog(QWidget* field, const QString& title, QWidget* picker) {
  auto* dialog = new QDialog(field->window());
  dialog->setWindowTitle(title);
  auto* column = new QVBoxLayout(dialog);
  column->addWidget(browser::page_kit::dialogTitle(title, dialog));
  // The picker arrives without a parent; from here the dialog owns it and deletes it.
  picker->setParent(dialog);
  column->addWidget(picker);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Ok, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  column->addWidget(buttons);
  browser::page_kit::dressAsPanel(dialog);
  picker->setFocus(Qt::OtherFocusReason);
  // The position depends on the size, so the dialog takes its final size after its last widget is
  // added and before it is moved.
  dialog->adjustSize();
  const QScreen* screen = field->screen();
  dialog->move(pickerPosition(QRect(field->mapToGlobal(QPoint(0, 0)), field->size()), dialog->size(),
                              screen ? screen->availableGeometry() : QRect()));
  return dialog;
}

QCoro::Task<std::optional<QDate>> pickDateInDialog(QWidget* field, scheduled_research::DateRange range) {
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
  // The days before the first one offered read as not offered, whatever their weekday.
  QTextCharFormat past;
  past.setForeground(calendar->palette().color(QPalette::Disabled, QPalette::Text));
  // Every calendar page that can be reached shows at most six weeks, so 42 days back covers the
  // greyed days. With 20 May as the first day offered, this formats 8 April to 19 May.
  for (QDate day = range.first.addDays(-kShownDays); day < range.first; day = day.addDays(1))
    calendar->setDateTextFormat(day, past);
  // The window that owns the dialog can be deleted during the wait below, taking the dialog and
  // the calendar with it. Both pointers then read null instead of dangling.
  QPointer<QCalendarWidget> alive(calendar);
  QPointer<QDialog> dialog = pickerDialog(field, QStringLiteral("Choose a date"), calendar);
  const int result = co_await design::openDialog(dialog);
  std::optional<QDate> picked;
  if (result == QDialog::Accepted && alive) picked = alive->selectedDate();
  // Deletion is left to the event loop, because this coroutine may be resumed from inside the
  // dialog's own closing signal.
  if (dialog) dialog->deleteLater();
  co_return picked;
}

QCoro::Task<std::optional<QTime>> pickTimeInDialog(QWidget* field, QTime initial) {
  // There is no range here, unlike for the date: any time of day can be returned, even one that
  // has already passed on the chosen day.
  auto* timeField = new QTimeEdit(initial);
  timeField->setObjectName(QStringLiteral("research-time-picker"));
  timeField->setDisplayFormat(foundation::timeOfDayFormat());
  QPointer<QTimeEdit> alive(timeField);
  QPointer<QDialog> dialog = pickerDialog(field, QStringLiteral("Choose a time"), timeField);
  const int result = co_await design::openDialog(dialog);
  std::optional<QTime> picked;
  if (result == QDialog::Accepted && alive) picked = alive->time();
  if (dialog) dialog->deleteLater();
  co_return picked;
}

}  // namespace

ResearchTimePickers ResearchTimePickers::dialogs() { return {&pickDateInDialog, &pickTimeInDialog}; }

QPoint pickerPosition(const QRect& field, const QSize& size, const QRect& screen) {
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. A field at top 900 and 40
  // high has bottom 939, so the picker starts at 946.
  int y = field.bottom() + 1 + kGap;
  // On a screen with rows 0 to 1079, a picker 300 high at 946 would end at 1246, so it moves up to
  // 900 - 6 - 300 = 594. One too tall for the room above starts at the screen's top and may cover
  // the field.
  if (y + size.height() > screen.bottom() + 1) y = std::max(screen.top(), field.top() - kGap - size.height());
  // The inner max keeps the upper limit from falling below the lower one, which std::clamp
  // requires; a picker wider than the screen then starts at its left edge.
  const int x =
      std::clamp(field.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
  return {x, y};
}

}  // namespace varnel::pages
