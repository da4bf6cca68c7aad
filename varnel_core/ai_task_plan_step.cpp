/*
 * Stores a plan step as JSON, with its status as a name, and reads it back. One table serves both
 * directions of the name lookup, so written and read names cannot drift apart.
 */
#include "varnel_core/ai_task_plan_step.h"

#include "varnel_core/json_fields.h"

#include <array>
#include <utility>

namespace varnel {

namespace {

// A status added to the enum needs a row here and a larger array size; without the row it would be
// written as pending.
constexpr std::array<std::pair<AiTaskStepStatus, const char16_t*>, 4> kStepStatusNames{{
    {AiTaskStepStatus::pending, u"pending"},
    {AiTaskStepStatus::active, u"active"},
    {AiTaskStepStatus::completed, u"completed"},
    {AiTaskStepStatus::blocked, u"blocked"},
}};

}  // namespace

QString aiTaskStepStatusName(AiTaskStepStatus status) {
  for (const auto& [value, name] : kStepStatusNames) {
    if (value == status) return QString::fromUtf16(name);
  }
  return QStringLiteral("pending");
}

AiTaskStepStatus aiTaskStepStatusFromName(QStringView name) {
  for (const auto& [value, text] : kStepStatusNames) {
    // The comparison is exact: "Active" matches no row and ends as pending.
    if (name == QStringView(text)) return value;
  }
  return AiTaskStepStatus::pending;
}

foundation::Json AiTaskPlanStep::toMap() const {
  foundation::Json map = foundation::Json::object();
  map["title"] = json_fields::text(title);
  map["status"] = json_fields::text(aiTaskStepStatusName(status));
  return map;
}

std::optional<AiTaskPlanStep> AiTaskPlanStep::fromMap(const foundation::Json& map) {
  const QString title = json_fields::anyText(map, "title").value_or(QString()).trimmed();
  if (title.isEmpty()) return std::nullopt;
  return AiTaskPlanStep{title,
                        aiTaskStepStatusFromName(json_fields::anyText(map, "status").value_or(QString()))};
}

}  // namespace varnel
