#pragma once

#include "varnel/browser/widgets/page_kit/card_surface.h"
#include "varnel/services/automation_research_task.h"

class QAbstractButton;

namespace varnel::pages {

// One research task: title, status and due time, opening to the question, the saved answer, its
// source addresses and the task's actions. The answer shows as the assistant shows answers; everything
// else the task holds shows as plain text.
class ResearchTaskCard : public browser::page_kit::CardSurface {
  Q_OBJECT

 public:
  ResearchTaskCard(const services::AutomationResearchTask& task, bool expanded, QWidget* parent = nullptr);

  bool isExpanded() const;
  void setExpanded(bool expanded);
  // The button with that object name inside the card, or null.
  QAbstractButton* button(const QString& objectName) const;

 signals:
  void expandedChanged(bool expanded);
  void rescheduleRequested();
  void cancelRequested();
  void deleteRequested();
  void sourceRequested(const QString& address);

 private:
  QWidget* details_;
};

}  // namespace varnel::pages
