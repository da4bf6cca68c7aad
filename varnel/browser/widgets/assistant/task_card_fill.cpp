#include "varnel/browser/widgets/assistant/task_card_fill.h"

#include "varnel/security/secret_shapes.h"

namespace varnel::browser {

QString proposedFill(const QString& reply) {
  const QString typed = reply.trimmed();
  return security::SecretShapes::codeIn(typed).value_or(typed);
}

TaskCardFillView fillView(const TaskCardFill& fill) {
  return {QStringLiteral("Typed into the field you click next on the page:"), fill.text};
}

}  // namespace varnel::browser
