#pragma once

#include "varnel/pages/scheduled_research_rules.h"

#include <QCoroTask>
#include <QDate>
#include <QTime>

#include <functional>
#include <optional>

class QWidget;

namespace varnel::pages {

// How the research editor asks for a day and then a time of day. Nothing means the user dismissed the
// picker. Tests put answers of their own in place of the dialogs.
struct ResearchTimePickers {
  std::function<QCoro::Task<std::optional<QDate>>(QWidget* parent, scheduled_research::DateRange range)>
      pickDate;
  std::function<QCoro::Task<std::optional<QTime>>(QWidget* parent, QTime initial)> pickTime;

  // A calendar, then a time field, each in a small dialog.
  static ResearchTimePickers dialogs();
};

}  // namespace varnel::pages
