#include "varnel/browser/widgets/assistant/task_card_fill.h"

#include "foundation/delimiter_lookalikes.h"
#include "varnel/security/secret_shapes.h"

#include <algorithm>

namespace varnel::browser {

namespace {

QString capitalized(const QString& text) { return text.left(1).toUpper() + text.mid(1); }

QString plainName(const AiSecretField& field) {
  const QString kind = field.kind + QStringLiteral(" field");
  return field.label.isEmpty() ? capitalized(kind) : field.label + QStringLiteral(" (") + kind + u')';
}

// Characters as the field counts them; a row of boxes for a code takes no spaces or dashes.
qsizetype fillLength(const QString& text, const AiSecretField& field) {
  const QList<uint> characters = text.toUcs4();
  if (field.kind != AiSecretField::kCode) return characters.size();
  return std::count_if(characters.begin(), characters.end(),
                       [](uint c) { return !QChar::isSpace(c) && c != u'-'; });
}

bool onlyDigitsAndSigns(const QString& text) {
  return std::all_of(text.begin(), text.end(),
                     [](QChar c) { return c.isDigit() || c.isSpace() || c.isPunct(); });
}

}  // namespace

QString secretFieldName(const QList<AiSecretField>& fields, int index) {
  const QString name = plainName(fields.at(index));
  const QString looks = foundation::confusableSkeleton(name);
  int place = 0;
  int alike = 0;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (!fields.at(i).fillable() || foundation::confusableSkeleton(plainName(fields.at(i))) != looks)
      continue;
    ++alike;
    if (i <= index) ++place;
  }
  if (alike < 2) return name;
  const QString position = QStringLiteral("%1 of %2 on the page").arg(place).arg(alike);
  return name.endsWith(u')') ? name.chopped(1) + QStringLiteral(", ") + position + u')'
                             : name + QStringLiteral(" (") + position + u')';
}

QString proposedFill(const QString& reply, const AiSecretField& field) {
  const QString typed = reply.trimmed();
  const bool whole = field.kind == AiSecretField::kPassword ||
                     (field.kind == AiSecretField::kCard && onlyDigitsAndSigns(typed));
  return whole ? typed : security::SecretShapes::codeIn(typed).value_or(typed);
}

TaskCardFillView fillView(const AiTaskInput& question, const TaskCardFill& fill) {
  const AiSecretField& field = question.secretFields.at(fill.field);
  TaskCardFillView view;
  view.field = fill.field;
  view.target = QStringLiteral("Type into \u201C") + secretFieldName(question.secretFields, fill.field) +
                QStringLiteral("\u201D:");
  view.text = fill.text;
  const qsizetype length = fillLength(fill.text, field);
  if (field.maxLength > 0 && length > field.maxLength) {
    view.note = QStringLiteral("The page\u2019s field takes at most %1 characters; this has %2.")
                    .arg(field.maxLength)
                    .arg(length);
  }
  view.canType = !fill.text.trimmed().isEmpty() && !view.note;
  return view;
}

}  // namespace varnel::browser
