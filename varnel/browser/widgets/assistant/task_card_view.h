#pragma once

#include "varnel/browser/widgets/assistant/task_card_fill.h"
#include "varnel_core/ai_phase.h"
#include "varnel_core/ai_task_progress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace varnel::browser {

enum class TaskCardButton { pause, resume, stop, continueAfterLogin, typeIntoPage, sendAsTyped, editReply };

// What the card shows for one task's progress.
struct TaskCardView {
  QString title{};
  bool completedMark = false;
  bool detailsShown = false;
  bool detailsButton = false;
  // "<done> of <total> steps complete" while details are hidden; empty otherwise.
  QString progressLine{};
  bool showPlan = false;
  std::optional<QString> lastUpdate{};
  // Cut after 4 lines while details are hidden.
  bool lastUpdateClipped = false;
  // Oldest first; only while details are shown and there is more than one update.
  QStringList earlierUpdates{};
  std::optional<QString> question{};
  // "Reply below to continue this task." or the sign-in hint, on the active card only; while the page
  // has a field of its own for a secret, that the reply goes to the cloud AI and the field is nearer.
  // A reply that waits for the user's choice: what it is, and that it goes to the cloud AI only if sent as
  // typed. An answer about to be typed into the page: that the user clicks the field for it, and that it
  // stays on the device.
  std::optional<QString> inputHint{};
  QList<TaskCardButton> buttons{};
  // The answer about to be typed into the field the user clicks; while it is shown, the card offers no
  // other choice for the reply.
  std::optional<TaskCardFillView> fill{};
};

// `active`: this card's task is the live task and its own status is unfinished. `expanded`: the user's
// stored choice for this task, if any. `heldReply`: the reply to the active card's question that waits
// for the user's choice. `fill`: the answer the user chose to type into the page, on the active card only.
// `typeInEnded`: why the answer can no longer be typed into the page; the card says so and offers it no
// more.
TaskCardView taskCardView(const AiTaskProgress& progress, bool active, std::optional<bool> expanded,
                          const std::optional<QString>& heldReply = std::nullopt,
                          const std::optional<TaskCardFill>& fill = std::nullopt,
                          const std::optional<QString>& typeInEnded = std::nullopt);

// A message to the assistant that the browser held, as the card a held reply shows on: what it is, and
// the same choices: sent as typed, typed into the page instead (`fill`, until `typeInEnded` says why it no
// longer can be), or edited.
TaskCardView heldMessageView(const QString& message, const std::optional<TaskCardFill>& fill = std::nullopt,
                             const std::optional<QString>& typeInEnded = std::nullopt);

QString taskStatusTitle(AiTaskStatus status);

enum class PhaseSymbol { spinner, book, globe, sparkle };

// The phase's label, or none where the phase has none of its own.
std::optional<QString> phaseLabel(AiPhase phase);
PhaseSymbol phaseSymbol(AiPhase phase);

// The three pulsing dots' opacities at the animation value `value` (0 to 1).
std::array<double, 3> pulsingDotOpacities(double value);

}  // namespace varnel::browser
