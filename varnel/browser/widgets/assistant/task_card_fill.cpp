#include "varnel/browser/widgets/assistant/task_card_fill.h"

#include "varnel/security/secret_shapes.h"

#include <algorithm>
#include <optional>

namespace varnel::browser {

QString proposedFill(const QString& reply) {
  const QString typed = reply.trimmed();
  const std::optional<QString> code = security::SecretShapes::codeIn(typed);
  if (!code) return typed;
  // One run that holds its code as written is the answer as the user wrote it, to its last sign
  // ("Sommer2024!"); a code written in words, in other digits or in groups is typed in digits.
  const bool oneRun = std::none_of(typed.begin(), typed.end(), [](QChar c) { return c.isSpace(); });
  return oneRun && typed.contains(*code) ? typed : *code;
}

TaskCardFillView fillView(const TaskCardFill& fill) {
  return {fill.refused.value_or(QStringLiteral("Typed into the field you click next on the page:")),
          fill.text};
}

}  // namespace varnel::browser
