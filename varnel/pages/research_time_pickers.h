#pragma once

#include "varnel/pages/scheduled_research_rules.h"

#include <QCoroTask>
#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTime>

#include <functional>
#include <optional>

class QWidget;

namespace varnel::pages {

// How the research editor asks for a day and then a time of day, each from the field that shows them.
// Nothing means the user dismissed the picker. Tests put answers of their own in place of the dialogs.
struct ResearchTimePickers {
  std::function<QCoro::Task<std::optional<QDate>>(QWidget* field, scheduled_research::DateRange range)>
      pickDate;
  std::function<QCoro::Task<std::optional<QTime>>(QWidget* field, QTime initial)> pickTime;

  // A calendar, then a time field, each in a small dialog that opens beside the field.
  static ResearchTimePickers dialogs();
};

// Where a picker of `size` opens for a field at `field` (both on the screen): under the field, its left
// edges aligned, or above it where the screen has no room below; always on the screen.
QPoint pickerPosition(const QRect& field, const QSize& size, const QRect& screen);

}  // namespace varnel::pages
