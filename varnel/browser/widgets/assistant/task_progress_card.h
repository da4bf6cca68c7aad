#pragma once

#include "varnel/browser/widgets/assistant/task_card_view.h"

#include <QWidget>

class QVBoxLayout;

#include <functional>

namespace varnel::browser {

// What the task card's controls call.
struct TaskCardActions {
  std::function<void(QString taskId, bool expanded)> setExpanded{};
  std::function<void()> pause{};
  std::function<void()> resume{};
  std::function<void()> stop{};
  std::function<void()> continueAfterLogin{};
  // Shows the held reply, or else the composer's text, ready to be typed into the field the user clicks
  // on the page.
  std::function<void()> typeIntoPage{};
  // The user changed the text to be typed into the page.
  std::function<void(QString text)> fillEdited{};
  // The text shown is not typed after all.
  std::function<void()> cancelFill{};
  // The held reply goes to the task as typed.
  std::function<void()> sendAsTyped{};
  // The held reply goes back into the composer to be changed.
  std::function<void()> editReply{};
};

// An agent task inside its answer: status, plan, updates, the question it waits on and, on the running
// task's card, its controls. Built anew from the task's progress on every change.
class TaskProgressCard : public QWidget {
  Q_OBJECT

 public:
  TaskProgressCard(const AiTaskProgress& progress, bool active, std::optional<bool> expanded,
                   const std::optional<QString>& heldReply, TaskCardActions actions,
                   const std::optional<TaskCardFill>& fill = std::nullopt, QWidget* parent = nullptr,
                   const std::optional<QString>& typeInEnded = std::nullopt);
  // The card of a view computed elsewhere: a message the browser held shows so (heldMessageView); its
  // element names end in `progress`'s task id.
  TaskProgressCard(const TaskCardView& view, const AiTaskProgress& progress, TaskCardActions actions,
                   QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void addFill(const TaskCardFillView& fill, const TaskCardActions& actions, QVBoxLayout* column);
};

}  // namespace varnel::browser
