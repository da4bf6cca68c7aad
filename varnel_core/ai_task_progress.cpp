/*
 * Saves an agent task's progress as JSON and restores it as a record of something that has ended.
 * One status table maps names both ways; fromMap then turns a status that isUnfinishedAiTaskStatus
 * accepts into cancelled, so a restored task holds one of the three final ones. Plan steps and the
 * pending question convert through their own toMap and fromMap.
 */
#include "varnel_core/ai_task_progress.h"

#include "varnel_core/json_fields.h"

#include <array>
#include <utility>

namespace varnel {

namespace {

constexpr std::array<std::pair<AiTaskStatus, const char16_t*>, 7> kTaskStatusNames{{
    {AiTaskStatus::planning, u"planning"},
    {AiTaskStatus::running, u"running"},
    {AiTaskStatus::paused, u"paused"},
    {AiTaskStatus::waitingForUser, u"waitingForUser"},
    {AiTaskStatus::completed, u"completed"},
    {AiTaskStatus::failed, u"failed"},
    {AiTaskStatus::cancelled, u"cancelled"},
}};

}  // namespace

QString aiTaskStatusName(AiTaskStatus status) {
  for (const auto& [value, name] : kTaskStatusNames) {
    if (value == status) return QString::fromUtf16(name);
  }
  return QStringLiteral("cancelled");
}

// Returns nothing for an unknown name instead of a default, so the caller chooses what that means;
// fromMap chooses cancelled.
std::optional<AiTaskStatus> aiTaskStatusFromName(QStringView name) {
  for (const auto& [value, text] : kTaskStatusNames) {
    if (name == QStringView(text)) return value;
  }
  return std::nullopt;
}

// fromMap relies on this list: an unfinished status missing here would be restored as if the task
// were still under way.
bool isUnfinishedAiTaskStatus(AiTaskStatus status) {
  return status == AiTaskStatus::planning || status == AiTaskStatus::running ||
         status == AiTaskStatus::paused || status == AiTaskStatus::waitingForUser;
}

AiTaskProgress AiTaskProgress::copyWith(AiTaskStatus newStatus) const {
  AiTaskProgress copy = *this;
  copy.status = newStatus;
  copy.pendingInput.reset();
  return copy;
}

foundation::Json AiTaskProgress::toMap() const {
  namespace jf = json_fields;
  foundation::Json map = foundation::Json::object();
  map["taskId"] = jf::text(taskId);
  foundation::Json steps = foundation::Json::array();
  for (const AiTaskPlanStep& step : plan) steps.push_back(step.toMap());
  map["plan"] = std::move(steps);
  map["updates"] = jf::textList(updates);
  map["status"] = jf::text(aiTaskStatusName(status));
  if (pendingInput) map["pendingInput"] = pendingInput->toMap();
  // The stored key differs from the field's name, and fromMap looks for the same key. Both flags
  // are written only when true, because a missing key reads as false.
  if (researchOnly) map["scheduled"] = true;
  if (savedOnly) map["savedOnly"] = true;
  return map;
}

std::optional<AiTaskProgress> AiTaskProgress::fromMap(const foundation::Json& map) {
  namespace jf = json_fields;
  const QString taskId = jf::anyText(map, "taskId").value_or(QString());
  if (taskId.isEmpty()) return std::nullopt;
  AiTaskProgress progress;
  progress.taskId = taskId;
  if (const auto plan = map.find("plan"); plan != map.end() && plan->is_array()) {
    for (const foundation::Json& item : *plan) {
      if (auto step = AiTaskPlanStep::fromMap(item)) progress.plan.append(std::move(*step));
    }
  }
  if (const auto updates = map.find("updates"); updates != map.end() && updates->is_array()) {
    for (const foundation::Json& item : *updates) {
      if (item.is_string()) progress.updates.append(foundation::toQString(item));
    }
  }
  // A missing or unknown name becomes cancelled here, and the next statement does the same for an
  // unfinished one: "paused" gives cancelled, while "failed" stays failed.
  const AiTaskStatus stored =
      aiTaskStatusFromName(jf::anyText(map, "status").value_or(QString())).value_or(AiTaskStatus::cancelled);
  progress.status = isUnfinishedAiTaskStatus(stored) ? AiTaskStatus::cancelled : stored;
  if (const auto input = map.find("pendingInput"); input != map.end() && input->is_object()) {
    progress.pendingInput = AiTaskInput::fromMap(*input);
  }
  const auto scheduled = map.find("scheduled");
  // The type is checked before the value is taken, so a text "true" reads as false.
  progress.researchOnly = scheduled != map.end() && scheduled->is_boolean() && scheduled->get<bool>();
  const auto savedOnly = map.find("savedOnly");
  progress.savedOnly = savedOnly != map.end() && savedOnly->is_boolean() && savedOnly->get<bool>();
  return progress;
}

}  // namespace varnel
