/*
 * Stands in for the browser around LocalFormAssistant, so a whole form run can be driven without a
 * real page. The assistant calls in through the LocalFormHost overrides, which record what they
 * were given and answer from public fields the test has set. The answers come at once, except that
 * reviewForm suspends until the test completes review.
 */
#pragma once

#include "foundation/async/completion.h"
#include "foundation/errors.h"
#include "varnel/browser/form_assistant/local_form_host.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace test {

// A browser page for the local form assistant: page scripts answered by the test, dialogs answered by
// the test (the review only once it is completed, so a test can act while it is open), and a record of
// every script, message and dialog.
class FakeLocalFormHost : public varnel::browser::LocalFormHost {
 public:
  using Evaluator = std::function<std::optional<QString>(const QString& script)>;

  bool mounted() const override { return shown; }
  void checkAgentSession(quint64 session) override {
    // A run given session 1 passes while agentSession is 1 and stopped is false; setting stopped
    // makes its next check throw.
    if (stopped || session != agentSession) throw foundation::StateError(QStringLiteral("Task stopped."));
  }
  QCoro::Task<std::optional<QString>> evaluateJsOnTab(QString tabId, QString script) override {
    scripts.append(script);
    scriptTabs.append(tabId);
    // Without an evaluator the answer is nullopt, though the script is still recorded.
    co_return evaluator ? evaluator(script) : std::nullopt;
  }
  void showSnack(const QString& text) override { snacks.append(text); }
  void openAi() override { dialogs.append(QStringLiteral("openAi")); }

  QCoro::Task<std::optional<varnel::services::ReviewedFormValues>> reviewForm(
      QString origin, QList<varnel::services::LocalFormField> fields,
      QList<varnel::services::ManualFormField> manualFields,
      QList<varnel::services::AutomationProfile> profiles) override {
    dialogs.append(QStringLiteral("review:") + origin);
    reviewedFields = fields;
    reviewedManual = manualFields;
    offeredProfiles = profiles;
    // The wait runs on a copy that shares its state with review, so review.complete() wakes it. A
    // test can afterwards give review a fresh Completion for the next dialog.
    const foundation::async::Completion<std::optional<varnel::services::ReviewedFormValues>> answer = review;
    co_return co_await answer.wait();
  }
  QCoro::Task<bool> confirmFilledForm(QString text, bool offerSave) override {
    dialogs.append(QStringLiteral("check:") +
                   (offerSave ? QStringLiteral("save") : QStringLiteral("review")));
    filledText = text;
    co_return saveOffered;
  }
  QCoro::Task<bool> confirmSaveDetails() override {
    dialogs.append(QStringLiteral("saveDetails"));
    co_return saveDetails;
  }

  bool shown = true;
  quint64 agentSession = 1;
  bool stopped = false;
  Evaluator evaluator;
  foundation::async::Completion<std::optional<varnel::services::ReviewedFormValues>> review;
  // Returned from confirmFilledForm even when offerSave was false.
  bool saveOffered = true;
  bool saveDetails = true;

  QStringList scripts;
  QStringList scriptTabs;
  QStringList snacks;
  QStringList dialogs;
  QString filledText;
  QList<varnel::services::LocalFormField> reviewedFields;
  QList<varnel::services::ManualFormField> reviewedManual;
  QList<varnel::services::AutomationProfile> offeredProfiles;
};

}  // namespace test
