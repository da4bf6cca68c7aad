#include "varnel/browser/widgets/assistant/task_card_view.h"

#include <algorithm>
#include <cmath>

namespace varnel::browser {

QString taskStatusTitle(AiTaskStatus status) {
  switch (status) {
    case AiTaskStatus::planning:
      return QStringLiteral("Planning your task");
    case AiTaskStatus::running:
      return QStringLiteral("Working in your browser");
    case AiTaskStatus::paused:
      return QStringLiteral("Task paused");
    case AiTaskStatus::waitingForUser:
      return QStringLiteral("Waiting for you");
    case AiTaskStatus::completed:
      return QStringLiteral("Task completed");
    case AiTaskStatus::failed:
      return QStringLiteral("Task could not finish");
    case AiTaskStatus::cancelled:
      return QStringLiteral("Task stopped");
  }
  return {};
}

TaskCardView taskCardView(const AiTaskProgress& progress, bool active, std::optional<bool> expanded) {
  TaskCardView view;
  view.title = (progress.researchOnly ? QStringLiteral("Scheduled research · ") : QString()) +
               taskStatusTitle(progress.status);
  view.completedMark = progress.status == AiTaskStatus::completed;
  view.detailsShown = expanded.value_or(progress.status == AiTaskStatus::planning);
  const bool hasPlan = !progress.plan.isEmpty();
  view.detailsButton = hasPlan || progress.updates.size() > 1;
  if (hasPlan && !view.detailsShown) {
    const auto done = std::count_if(progress.plan.begin(), progress.plan.end(), [](const AiTaskPlanStep& s) {
      return s.status == AiTaskStepStatus::completed;
    });
    view.progressLine = QStringLiteral("%1 of %2 steps complete").arg(done).arg(progress.plan.size());
  }
  view.showPlan = hasPlan && view.detailsShown;
  if (!progress.updates.isEmpty()) {
    view.lastUpdate = progress.updates.last();
    view.lastUpdateClipped = !view.detailsShown;
    if (view.detailsShown) view.earlierUpdates = progress.updates.mid(0, progress.updates.size() - 1);
  }
  if (progress.pendingInput) {
    const AiTaskInput& input = *progress.pendingInput;
    view.question = input.question;
    if (active && input.kind == AiTaskInputKind::clarification && input.secretField) {
      view.inputHint = QStringLiteral("Your reply below goes to the cloud AI. This page has a ") +
                       *input.secretField +
                       QStringLiteral(
                           " field of its own: to keep the answer on this device, type it below, then "
                           "choose “Type into the page instead”.");
      view.buttons.append(TaskCardButton::typeIntoPage);
    } else if (active) {
      view.inputHint = input.kind == AiTaskInputKind::clarification
                           ? QStringLiteral("Reply below to continue this task.")
                           : QStringLiteral(
                                 "Sign in on the website, then continue here. Your password and OTP "
                                 "stay on that website.");
      if (input.kind == AiTaskInputKind::login) view.buttons.append(TaskCardButton::continueAfterLogin);
    }
  }
  if (active) {
    if (!progress.pendingInput)
      view.buttons.append(progress.status == AiTaskStatus::paused ? TaskCardButton::resume
                                                                  : TaskCardButton::pause);
    view.buttons.append(TaskCardButton::stop);
  }
  return view;
}

std::optional<QString> phaseLabel(AiPhase phase) {
  switch (phase) {
    case AiPhase::thinking:
      return QStringLiteral("Thinking");
    case AiPhase::readingPage:
      return QStringLiteral("Reading this page");
    case AiPhase::searching:
      return QStringLiteral("Searching the web");
    case AiPhase::readingSources:
      return QStringLiteral("Reading relevant sources");
    case AiPhase::synthesizing:
    case AiPhase::answering:
      return QStringLiteral("Writing answer");
    case AiPhase::idle:
    case AiPhase::done:
    case AiPhase::failed:
      return std::nullopt;
  }
  return std::nullopt;
}

PhaseSymbol phaseSymbol(AiPhase phase) {
  switch (phase) {
    case AiPhase::readingPage:
    case AiPhase::readingSources:
      return PhaseSymbol::book;
    case AiPhase::searching:
      return PhaseSymbol::globe;
    case AiPhase::synthesizing:
    case AiPhase::answering:
      return PhaseSymbol::sparkle;
    default:
      return PhaseSymbol::spinner;
  }
}

std::array<double, 3> pulsingDotOpacities(double value) {
  const double x = 3 * value;
  std::array<double, 3> opacities{};
  const std::array<double, 3> offsets{0.0, 0.33, 0.66};
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const double phase = std::fmod(x + offsets[i], 1.0);
    opacities[i] = std::clamp((1 - 2 * std::abs(phase - 0.5)) * 0.7 + 0.3, 0.2, 1.0);
  }
  return opacities;
}

}  // namespace varnel::browser
