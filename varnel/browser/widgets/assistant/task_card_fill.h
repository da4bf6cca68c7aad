#pragma once

#include "varnel_core/ai_secret_field.h"
#include "varnel_core/ai_task_progress.h"

#include <QList>
#include <QString>

#include <optional>

namespace varnel::browser {

// The answer the user is about to type into a field of the page: the field's place among the question's
// secret fields, and the text as the user last left it.
struct TaskCardFill {
  int field = 0;
  QString text{};
};

// What the card shows of it, for the user to check and edit before anything is typed.
struct TaskCardFillView {
  int field = 0;
  // "Type into “One-time code (one-time code field)”:".
  QString target{};
  QString text{};
  // Why it cannot be typed as it stands: the field is too short for it.
  std::optional<QString> note{};
  bool canType = false;
};

// The name the user picks the field at `index` of `fields` by: "Password (password field)", the kind
// alone where the page gives the field no words. Two fields the page names alike, or with names that look
// alike ("Password" and "Pasѕword" with a Cyrillic "ѕ"), are told apart by where they stand: "Password
// (password field, 2 of 2 on the page)".
QString secretFieldName(const QList<AiSecretField>& fields, int index);

// What of a reply belongs in the field: the code out of a sentence for a field for a code ("482913"
// from "It is 482913 I think"), the number for a card's field unless the reply is only that, the reply as
// typed for a password.
QString proposedFill(const QString& reply, const AiSecretField& field);
// The text as shown before it is typed into the field, with why it cannot be.
TaskCardFillView fillView(const AiTaskInput& question, const TaskCardFill& fill);

}  // namespace varnel::browser
