/*
 * Turns task progress and the state of a held reply into a plain description of the card: texts,
 * flags and an ordered list of buttons. taskCardView() serves a running or finished task,
 * heldMessageView() a message held back outside one, and both share the same hints. In both, an
 * ended attempt to type into the page takes precedence over a fill in progress, which takes
 * precedence over the plain held reply. The remaining functions map a phase to its label and
 * symbol and compute the waiting dots.
 */
#include "varnel/browser/widgets/assistant/task_card_view.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace varnel::browser {

namespace {

// The page's fields the browser can type into, in words: "a password field", "password and one-time code
// fields".
QString fillableFieldsPhrase(const QList<AiSecretField>& fields) {
  // count is the number of fields and kinds the distinct names, so two password fields read
  // "password fields", not "a password field".
  QStringList kinds;
  int count = 0;
  for (const AiSecretField& field : fields) {
    if (!field.fillable()) continue;
    ++count;
    if (!kinds.contains(field.kind)) kinds.append(field.kind);
  }
  if (count == 1) return QStringLiteral("a ") + kinds.first() + QStringLiteral(" field");
  // takeLast() needs a non-empty list, so callers check anyFillable() first. Kinds A, B and C read
  // "A, B and C fields".
  const QString last = kinds.takeLast();
  return (kinds.isEmpty() ? last : kinds.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last) +
         QStringLiteral(" fields");
}

bool anyFillable(const QList<AiSecretField>& fields) {
  return std::any_of(fields.begin(), fields.end(),
                     [](const AiSecretField& field) { return field.fillable(); });
}

bool anyOtherSite(const QList<AiSecretField>& fields) {
  return std::any_of(fields.begin(), fields.end(),
                     [](const AiSecretField& field) { return !field.fillable(); });
}

// Where the answer to a question goes, and where on the page it may belong instead.
QString clarificationHint(const QList<AiSecretField>& fields) {
  if (fields.isEmpty()) return QStringLiteral("Reply below to continue this task.");
  QString hint = QStringLiteral("Your reply below goes to the cloud AI.");
  if (anyFillable(fields)) {
    hint += QStringLiteral(" This page has ") + fillableFieldsPhrase(fields) +
            QStringLiteral(
                " of its own: to keep the answer on this device, type it below, then choose “Type into the "
                "page instead”.");
    if (anyOtherSite(fields))
      hint += QStringLiteral(" It also holds a form from another site, which only you can type into.");
    return hint;
  }
  // Reached when there are fields but none is fillable, so they all count as belonging to another
  // site.
  return hint + QStringLiteral(
                    " This page holds a sign-in or payment form from another site, which the browser cannot "
                    "type into: if the answer belongs there, type it into that form yourself.");
}

// A reply that could be a secret has not left: the user says what becomes of it, typing it into the page
// where that still may be.
QString heldReplyHint(const QString& reply, const QList<AiSecretField>& fields, bool typeIn = true) {
  // The ellipsis counts towards the limit: a reply of 41 characters shows its first 39 and "…",
  // while one of 40 is shown whole.
  constexpr qsizetype kShown = 40;
  const QString shown = reply.size() > kShown ? reply.left(kShown - 1) + QStringLiteral("…") : reply;
  QString hint =
      QStringLiteral("“") + shown +
      (typeIn ? QStringLiteral("” could be a password or a code, so it has not been sent. Send it to "
                               "the cloud AI as typed, type it into the page instead, or edit it.")
              : QStringLiteral("” could be a password or a code, so it has not been sent. Send it to "
                               "the cloud AI as typed, or edit it."));
  if (anyOtherSite(fields))
    hint +=
        QStringLiteral(" If it belongs in the form from another site on this page, type it there yourself.");
  return hint;
}

const QString kFillHint = QStringLiteral(
    "Check it and change it if it needs to, then click the field on the page where it goes: it is typed "
    "there "
    "key by key, on this device, and does not go to the cloud AI.");

}  // namespace

TaskCardView heldMessageView(const QString& message, const std::optional<TaskCardFill>& fill,
                             const std::optional<QString>& typeInEnded) {
  TaskCardView view;
  view.title = QStringLiteral("Not sent yet");
  // No fields are passed, so the sentence about a form from another site never appears here. This
  // is the hint for the plain held message; the first two branches replace it.
  view.inputHint = heldReplyHint(message, {});
  if (typeInEnded) {
    // typeIn is false, so the hint doesn't offer typing into the page, matching the buttons below,
    // which leave that choice out.
    view.inputHint = *typeInEnded + u' ' + heldReplyHint(message, {}, false);
    view.buttons = {TaskCardButton::sendAsTyped, TaskCardButton::editReply};
  } else if (fill) {
    view.fill = fillView(*fill);
    view.inputHint = kFillHint;
  } else {
    view.buttons = {TaskCardButton::typeIntoPage, TaskCardButton::sendAsTyped, TaskCardButton::editReply};
  }
  return view;
}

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
  // Reached only by a value outside the enumeration. The switch has no default, so the compiler
  // can warn when a new status lacks a title.
  return {};
}

TaskCardView taskCardView(const AiTaskProgress& progress, bool active, std::optional<bool> expanded,
                          const std::optional<QString>& heldReply, const std::optional<TaskCardFill>& fill,
                          const std::optional<QString>& typeInEnded) {
  TaskCardView view;
  view.title = (progress.researchOnly ? QStringLiteral("Scheduled research · ") : QString()) +
               taskStatusTitle(progress.status);
  view.completedMark = progress.status == AiTaskStatus::completed;
  // The user's own choice wins; until there is one, details are open only while planning.
  view.detailsShown = expanded.value_or(progress.status == AiTaskStatus::planning);
  const bool hasPlan = !progress.plan.isEmpty();
  view.detailsButton = hasPlan || progress.updates.size() > 1;
  // The count stands in for the hidden plan: with 2 of 5 steps completed it reads "2 of 5 steps
  // complete".
  if (hasPlan && !view.detailsShown) {
    const auto done = std::count_if(progress.plan.begin(), progress.plan.end(), [](const AiTaskPlanStep& s) {
      return s.status == AiTaskStepStatus::completed;
    });
    view.progressLine = QStringLiteral("%1 of %2 steps complete").arg(done).arg(progress.plan.size());
  }
  view.showPlan = hasPlan && view.detailsShown;
  // The question the task waits on shows once, as the question: not again as the latest update.
  QStringList updates = progress.updates;
  if (progress.pendingInput && !updates.isEmpty() && updates.last() == progress.pendingInput->question)
    updates.removeLast();
  if (!updates.isEmpty()) {
    // The latest update is always shown, clipped while details are closed; the ones before it
    // appear only with details open. With updates A, B, C, the last is C and the earlier ones are
    // A, B.
    view.lastUpdate = updates.last();
    view.lastUpdateClipped = !view.detailsShown;
    if (view.detailsShown) view.earlierUpdates = updates.mid(0, updates.size() - 1);
  }
  if (progress.pendingInput) {
    const AiTaskInput& input = *progress.pendingInput;
    view.question = input.question;
    // An inactive card still shows its question, but gets neither a hint nor buttons.
    if (active && input.kind == AiTaskInputKind::clarification) {
      view.inputHint =
          heldReply ? heldReplyHint(*heldReply, input.secretFields) : clarificationHint(input.secretFields);
      if (typeInEnded) {
        // The reason typing ended comes first. Without a held reply there is nothing to send or
        // edit, so no reply buttons are added.
        view.inputHint =
            *typeInEnded +
            (heldReply ? u' ' + heldReplyHint(*heldReply, input.secretFields, false) : QString());
        if (heldReply) view.buttons.append({TaskCardButton::sendAsTyped, TaskCardButton::editReply});
      } else if (fill) {
        view.fill = fillView(*fill);
        view.inputHint = kFillHint;
      } else if (heldReply) {
        view.buttons.append(
            {TaskCardButton::typeIntoPage, TaskCardButton::sendAsTyped, TaskCardButton::editReply});
      } else if (anyFillable(input.secretFields)) {
        // Nothing has been held back yet; the button is offered up front because the page has a
        // field the browser can fill.
        view.buttons.append(TaskCardButton::typeIntoPage);
      }
    } else if (active) {
      // Every kind of input other than a clarification is treated as a sign-in the user does on
      // the website.
      view.inputHint = QStringLiteral(
          "Sign in on the website, then continue here. Your password and OTP stay on that website.");
      view.buttons.append(TaskCardButton::continueAfterLogin);
    }
  }
  if (active) {
    // While input is pending the task is already waiting, so neither pause nor resume is offered.
    // Stop comes last on every active card.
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
      // These phases have no label, which callers must tell apart from an empty text.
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
    // Thinking, idle, done and failed land here, and so would a newly added phase, without a
    // compiler warning.
    default:
      return PhaseSymbol::spinner;
  }
}

// Gives three dots the same triangular pulse, each about a third of a cycle apart. As value goes
// from 0 to 1 each dot pulses three times, and both ends give the same opacities, so a repeating
// animation doesn't jump.
std::array<double, 3> pulsingDotOpacities(double value) {
  const double x = 3 * value;
  std::array<double, 3> opacities{};
  const std::array<double, 3> offsets{0.0, 0.33, 0.66};
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const double phase = std::fmod(x + offsets[i], 1.0);
    // Opacity is 0.3 at phase 0 and peaks at 1.0 at phase 0.5. For value 0 the dots get 0.3, about
    // 0.76 and about 0.78. From zero up the result stays within 0.3 to 1.0; the lower clamp
    // matters only for a negative value, where fmod gives a negative phase.
    opacities[i] = std::clamp((1 - 2 * std::abs(phase - 0.5)) * 0.7 + 0.3, 0.2, 1.0);
  }
  return opacities;
}

}  // namespace varnel::browser
