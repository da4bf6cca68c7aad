#include "varnel/browser/form_assistant/local_form_assistant.h"

#include "foundation/async/spawn.h"
#include "foundation/errors.h"
#include "foundation/regex.h"
#include "foundation/url.h"
#include "varnel/agent/agent_page.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/form_assistant/local_form_host.h"
#include "varnel/browser/navigation_policy.h"
#include "varnel/browser/script_value_text.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/security/privacy_redactor.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/browser_automation_store.h"

#include <exception>
#include <memory>

namespace varnel::browser {

namespace {

using foundation::Json;
using services::AutomationFormField;
using services::AutomationProfile;

const QString kPresetId = QStringLiteral("review");
const QString kPresetName = QStringLiteral("Selected saved details");
const QString kFillTool = QStringLiteral("fillForm");
const QString kAllow = QStringLiteral("allow");

QString originOf(const QString& url) {
  const std::optional<QUrl> web = NavigationPolicy::webUri(url);
  return web ? foundation::urlOrigin(*web).value_or(QString()) : QString();
}

QString hostOf(const QString& url) {
  const std::optional<QUrl> web = NavigationPolicy::webUri(url);
  return web ? foundation::urlHost(*web) : QString();
}

struct Inspection {
  QList<services::LocalFormField> fields;
  QList<services::ManualFormField> manualFields;
};

// Only the fields that could be kept as details reach the review; the others are left to the page.
Inspection inspectionOf(const Json& answer) {
  Inspection inspection;
  if (const auto fields = answer.find("fields"); fields != answer.end() && fields->is_array()) {
    for (const Json& entry : *fields) {
      if (!entry.is_object()) continue;
      const services::LocalFormField field = services::LocalFormField::fromMap(entry);
      if (field.saved(QString()).isSafe()) inspection.fields.append(field);
    }
  }
  if (const auto manual = answer.find("manualFields"); manual != answer.end() && manual->is_array()) {
    for (const Json& entry : *manual) {
      if (entry.is_object())
        inspection.manualFields.append({scriptFieldText(entry, "label"), scriptFieldText(entry, "formId")});
    }
  }
  return inspection;
}

}  // namespace

LocalFormAssistant::LocalFormAssistant(LocalFormHost& host, foundation::ProviderContainer& container)
    : host_(host), container_(container) {}

bool LocalFormAssistant::isFormRequest(const QString& text) {
  static const foundation::Regex pattern(
      QStringLiteral(
          "(?:fill|complete|bhar|bhard|भरो|भर दो).{0,45}form|form.{0,45}(?:fill|complete|bhar|bhard|"
          "भरो|भर दो)"),
      u"i");
  return pattern.test(text);
}

QString LocalFormAssistant::filledFormText(int count, bool isPrivate) {
  return (count == 1 ? QStringLiteral("1 field value was verified. Review it on the page")
                     : QString::number(count) +
                           QStringLiteral(" field values were verified. Review them on the page")) +
         QStringLiteral(" and enter sensitive fields yourself before submitting. ") +
         (isPrivate ? QStringLiteral("Details are not offered for saving in this private tab.")
                    : QStringLiteral("You can choose to save permitted details securely on this device."));
}

QString LocalFormAssistant::filledText(int count) {
  return (count == 1
              ? QStringLiteral("1 field was filled and its value verified. Check it on the page.")
              : QString::number(count) + QStringLiteral(" fields were filled and their values verified. "
                                                        "Check them on the page.")) +
         QStringLiteral(
             " Password, OTP, CAPTCHA and payment verification fields stay manual. The form was not "
             "submitted.");
}

QCoro::Task<bool> LocalFormAssistant::handleLocalFormRequest(QString text, BrowserTab tab) {
  if (!isFormRequest(text)) co_return false;
  if (formReview_ || container_.read(app::agentProvider)->state().isRunning) {
    host_.showSnack(kBusy);
    co_return true;
  }
  if (!NavigationPolicy::webUri(tab.url)) {
    showLocalAssistantResult(tab.tabId, text, kOpenFormFirst);
    co_return true;
  }
  const foundation::async::LifetimeToken alive = lifetime_.token();
  try {
    const Outcome outcome = co_await reviewAndFill(tab, std::nullopt, std::nullopt);
    if (alive && host_.mounted()) {
      if (outcome.filled) showLocalAssistantResult(tab.tabId, text, filledText(*outcome.filled));
      // The request stays in the conversation with what became of it.
      if (outcome.dismissed) showLocalAssistantResult(tab.tabId, text, kNotFilled);
    }
  } catch (const std::exception& error) {
    qWarning("Local form fill ended: %s", error.what());
    if (alive && host_.mounted()) showLocalAssistantResult(tab.tabId, text, kFailed);
  }
  co_return true;
}

QCoro::Task<std::optional<int>> LocalFormAssistant::reviewAndFillForm(
    BrowserTab tab, std::optional<quint64> agentSession, std::optional<QList<AutomationFormField>> preset) {
  const Outcome outcome = co_await reviewAndFill(std::move(tab), agentSession, std::move(preset));
  co_return outcome.filled;
}

QCoro::Task<LocalFormAssistant::Outcome> LocalFormAssistant::reviewAndFill(
    BrowserTab tab, std::optional<quint64> agentSession, std::optional<QList<AutomationFormField>> preset) {
  // A refused run leaves the flag alone: it belongs to the run under way.
  if (formReview_) throw foundation::StateError(kReviewOpen);
  formReview_ = true;
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const QString nonce = services::newAutomationId();
  Outcome outcome;
  std::exception_ptr failure;
  try {
    outcome = co_await run(tab, nonce, agentSession, std::move(preset));
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive) {
    formReview_ = false;
    foundation::spawn(host_.evaluateJsOnTab(tab.tabId, agent::AgentPage::releaseLocalForm(nonce)),
                      QStringLiteral("Releasing an inspected form"));
  }
  if (failure) std::rethrow_exception(failure);
  co_return outcome;
}

QCoro::Task<LocalFormAssistant::Outcome> LocalFormAssistant::run(
    BrowserTab tab, QString nonce, std::optional<quint64> agentSession,
    std::optional<QList<AutomationFormField>> preset) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const QString url = tab.url;
  const QString inspect = agent::AgentPage::inspectLocalForm(nonce);
  const Json answer = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tab.tabId, inspect));
  if (!alive) co_return {};
  if (!answer.is_object() || scriptFieldText(answer, "url") != url)
    throw foundation::StateError(kPageChanged);
  const Inspection inspection = inspectionOf(answer);
  if (inspection.fields.isEmpty()) {
    host_.showSnack(inspection.manualFields.isEmpty() ? kNoFields : kManualOnly);
    co_return {};
  }

  const std::shared_ptr<services::BrowserAutomationStore> store =
      container_.read(services::browserAutomationStoreProvider);
  if (!tab.isPrivate) {
    co_await store->load();
    if (!alive) co_return {};
  }
  if (!host_.mounted() || !isActive(tab.tabId)) co_return {};
  QList<AutomationProfile> profiles;
  if (preset) {
    profiles.append({kPresetId, kPresetName, *preset});
  } else if (!tab.isPrivate) {
    for (const services::AutomationRef<AutomationProfile>& profile : store->profiles())
      profiles.append(*profile);
  }
  const std::optional<services::ReviewedFormValues> reviewed =
      co_await host_.reviewForm(originOf(url), inspection.fields, inspection.manualFields, profiles);
  if (!alive) co_return {};
  if (!reviewed) co_return {.filled = std::nullopt, .dismissed = true};

  if (agentSession) host_.checkAgentSession(*agentSession);
  requireSamePage(tab, url, kChangedAfterReview);
  const std::shared_ptr<security::AgentAuditStore> audit = container_.read(security::agentAuditStoreProvider);
  co_await audit->record(kFillTool, kAllow, QStringLiteral("local_review"), true, std::nullopt);
  if (!alive) co_return {};
  if (agentSession) host_.checkAgentSession(*agentSession);
  requireSamePage(tab, url, kPageChanged);

  const QString fill = agent::AgentPage::fillReviewedForm(nonce, url, reviewed->values);
  const Json result = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tab.tabId, fill));
  const auto success = result.is_object() ? result.find("success") : result.end();
  const bool verified =
      result.is_object() && success != result.end() && success->is_boolean() && success->get<bool>();
  co_await audit->record(kFillTool, kAllow, QStringLiteral("local_verified"), true, verified);
  if (!verified) throw foundation::StateError(kNotVerified);
  const int count = static_cast<int>(reviewed->values.size());

  if (alive && host_.mounted()) {
    const bool save = co_await host_.confirmFilledForm(filledFormText(count, tab.isPrivate), !tab.isPrivate);
    if (alive && save && !tab.isPrivate && host_.mounted()) {
      co_await offerSaveFormDetails(reviewed->fields, hostOf(url));
    }
  }
  co_return {.filled = count};
}

// The form is filled by now: a refused save is told as such and leaves the run's outcome alone.
QCoro::Task<void> LocalFormAssistant::offerSaveFormDetails(QList<AutomationFormField> fields, QString host) {
  const foundation::async::LifetimeToken alive = lifetime_.token();
  const bool save = co_await host_.confirmSaveDetails();
  if (!alive || !save || !host_.mounted()) co_return;
  AutomationProfile profile;
  profile.id = services::newAutomationId();
  profile.name = QStringLiteral("Details for ") + host;
  for (const AutomationFormField& field : fields) {
    if (field.isSafe()) profile.fields.append(field);
  }
  try {
    const std::shared_ptr<services::BrowserAutomationStore> store =
        container_.read(services::browserAutomationStoreProvider);
    co_await store->saveProfile(std::move(profile));
    const std::shared_ptr<security::AgentAuditStore> audit =
        container_.read(security::agentAuditStoreProvider);
    co_await audit->record(QStringLiteral("saveProfile"), kAllow, QStringLiteral("local_save_consent"), true,
                           true);
  } catch (const foundation::UserError& error) {
    if (alive) host_.showSnack(error.message());
    co_return;
  }
  if (alive) host_.showSnack(kSaved);
}

void LocalFormAssistant::showLocalAssistantResult(const QString& tabId, const QString& request,
                                                  const QString& text) {
  host_.openAi();
  const std::shared_ptr<app::TabAiNotifier> conversations = container_.read(app::tabAiProvider);
  if (conversations->stateFor(tabId).isBusy()) return;
  const int requestId = conversations->beginRequest(tabId, security::PrivacyRedactor::text(request));
  conversations->appendAnswer(tabId, text, requestId);
  app::TabAiFinish finish;
  finish.requestId = requestId;
  conversations->finish(tabId, finish);
}

void LocalFormAssistant::requireSamePage(const BrowserTab& tab, const QString& url,
                                         const QString& sentence) const {
  const std::optional<BrowserTab> active = container_.read(tabManagerProvider)->state().activeTab();
  if (!host_.mounted() || !active || active->tabId != tab.tabId || active->url != url) {
    throw foundation::StateError(sentence);
  }
}

bool LocalFormAssistant::isActive(const QString& tabId) const {
  return container_.read(tabManagerProvider)->state().activeTabId == tabId;
}

}  // namespace varnel::browser
