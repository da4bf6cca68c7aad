/*
 * Turns a request's wording into a short placeholder plan. initialAgentPlan lowers the text and
 * tries an ordered list of word patterns; the first match supplies the titles, and a general plan
 * stands in when none matches. withFirstActive then turns those titles into steps. The title
 * tables are built on first use and shared by later calls.
 */
#include "varnel_core/agent_plan_step.h"

#include "foundation/regex.h"

#include <QStringList>

#include <vector>

namespace varnel {

namespace {

struct PlanTemplate {
  foundation::Regex pattern;
  QStringList titles;
};

// The order decides when a request fits several entries: "add the best laptop to my cart" has
// words of both the second and the third pattern and gets the four cart steps because that entry
// is tried first. The patterns end at word boundaries, so "phones" does not match "phone".
const std::vector<PlanTemplate>& planTemplates() {
  static const std::vector<PlanTemplate> templates{
      {foundation::Regex(QStringLiteral("\\b(schedule|scheduled|remind|reminder)\\b")),
       {QStringLiteral("Check the research request and requested time"),
        QStringLiteral("Save the schedule and verify its details"),
        QStringLiteral("Explain when and how the task will run")}},
      {foundation::Regex(QStringLiteral("\\b(cart|basket)\\b")),
       {QStringLiteral("Find the exact requested product and variant"),
        QStringLiteral("Check the seller, price, availability and sign-in requirements"),
        QStringLiteral("Add the requested item and verify the cart"),
        QStringLiteral("Report the result and any remaining steps")}},
      {foundation::Regex(QStringLiteral("\\b(phone|iphone|compare|comparison|price|best|buy|laptop)\\b")),
       {QStringLiteral("Identify the requested products and comparison criteria"),
        QStringLiteral("Read current sources and verify exact variants and prices"),
        QStringLiteral("Compare the evidence and explain the best options")}},
      {foundation::Regex(QStringLiteral("\\b(summarize|summarise|summary|page)\\b")),
       {QStringLiteral("Open and read the requested page"),
        QStringLiteral("Extract the important points and relevant details"),
        QStringLiteral("Write the summary here with its source")}},
  };
  return templates;
}

const QStringList& generalPlan() {
  static const QStringList titles{QStringLiteral("Check the request and the available page context"),
                                  QStringLiteral("Carry out the task and verify the outcome"),
                                  QStringLiteral("Write the result here with relevant details")};
  return titles;
}

AgentPlan withFirstActive(const QStringList& titles) {
  AgentPlan plan;
  for (const QString& title : titles) {
    // The plan is still empty only while the first title is appended, so exactly one step of a
    // non-empty plan is active.
    plan.append({title, plan.isEmpty() ? AgentPlanStepStatus::active : AgentPlanStepStatus::pending});
  }
  return plan;
}

}  // namespace

QString agentPlanStepStatusName(AgentPlanStepStatus status) {
  switch (status) {
    case AgentPlanStepStatus::pending:
      return QStringLiteral("pending");
    case AgentPlanStepStatus::active:
      return QStringLiteral("active");
    case AgentPlanStepStatus::completed:
      return QStringLiteral("completed");
    case AgentPlanStepStatus::blocked:
      return QStringLiteral("blocked");
  }
  return QStringLiteral("pending");
}

AgentPlan initialAgentPlan(const QString& taskText) {
  // The patterns hold lower-case words, so "Remind me" has to become "remind me" before it is
  // tested.
  const QString lowered = taskText.toLower();
  for (const auto& plan : planTemplates()) {
    if (plan.pattern.test(lowered)) return withFirstActive(plan.titles);
  }
  return withFirstActive(generalPlan());
}

}  // namespace varnel
