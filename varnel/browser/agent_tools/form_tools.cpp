/*
 * Saves and refills the user's form details and snippets through the automation store, looking
 * records up by exact name. Saving reads the observed form, asks the user about those very fields,
 * checks that the page is still the same, and then writes a profile or a draft. Filling picks the
 * stored fields and leaves the typing to the host's review. Each call first makes sure the task is
 * a regular one and waits for the store to be loaded; an absent or refused item ends in an
 * exception with a fixed sentence.
 */
#include "varnel/browser/agent_tools/form_tools.h"

#include "foundation/errors.h"
#include "foundation/url.h"
#include "varnel/agent/agent_page.h"
#include "varnel/browser/agent_tools/agent_tool_context.h"
#include "varnel/browser/agent_tools/agent_tool_errors.h"
#include "varnel/browser/agent_tools/agent_tool_host.h"
#include "varnel/browser/agent_tools/current_form_fields.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/automation_id.h"
#include "varnel/services/browser_automation_store.h"

#include <memory>

namespace varnel::browser {

namespace {

using services::AutomationFormField;
using services::BrowserAutomationStore;

// The id of the first record named exactly `name` (letter case and blanks count), or a new one.
template <typename Record>
QString idFor(const services::AutomationRecords<Record>& records, const QString& name) {
  for (const services::AutomationRef<Record>& record : records) {
    if (record->name == name) return record->id;
  }
  // No record has this name yet. Otherwise the saved record carries the existing id, so a name
  // keeps its id from one save to the next.
  return services::newAutomationId();
}

// Gives a reference to the first record with exactly this name, or null; the callers turn null
// into their own sentence.
template <typename Record>
services::AutomationRef<Record> named(const services::AutomationRecords<Record>& records,
                                      const QString& name) {
  for (const services::AutomationRef<Record>& record : records) {
    if (record->name == name) return record;
  }
  return nullptr;
}

}  // namespace

QCoro::Task<QString> FormTools::saveFormDetails(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  // One method serves two actions; this flag only picks the kind of record written at the end, and
  // all checks before it are shared.
  const bool profile = call.action.type == AgentActionType::saveProfile;
  call.requireRegular();
  const std::shared_ptr<BrowserAutomationStore> store = co_await context_.loadedAutomationStore();
  // Read before the question, which names what the details are saved as.
  const QString name = call.need(QStringLiteral("name"));
  const QList<AutomationFormField> fields = co_await CurrentFormFields::read(context_.host, context_.runner);
  AgentToolErrors::ensureAlive(alive);
  if (fields.isEmpty()) throw foundation::StateError(QStringLiteral("No permitted form fields were found."));
  // The list shown here is the one stored below. The form is not read again after the answer, so
  // edits made in the page while the question is open are not saved.
  const bool confirmed = co_await context_.host.confirmSaveFormDetails(name, fields);
  AgentToolErrors::ensureAlive(alive);
  if (!confirmed) throw foundation::StateError(QStringLiteral("Saving form details was cancelled."));
  context_.host.checkAgentSession(call.session);
  const TabManagerState tabs = context_.container.read(tabManagerProvider)->state();
  const std::optional<BrowserTab> active = tabs.activeTab();
  // The user may have switched tabs or navigated while deciding. Both the tab id and the full
  // address must match the call, so even another path on the same site stops the save.
  if (!active || active->tabId != call.tab.tabId || active->url != call.tab.url) {
    throw foundation::StateError(QStringLiteral("The form page changed."));
  }
  if (profile) {
    services::AutomationProfile saved;
    saved.id = idFor(store->profiles(), name);
    saved.name = name;
    saved.fields = fields;
    co_await store->saveProfile(std::move(saved));
  } else {
    services::AutomationFormDraft saved;
    saved.id = idFor(store->drafts(), name);
    saved.name = name;
    // The address is what fillSavedDetails later compares by origin, so a draft needs it, while a
    // profile is not tied to a site.
    saved.url = context_.host.observedUrl();
    saved.fields = fields;
    saved.updatedAt = context_.clock.now();
    co_await store->saveDraft(std::move(saved));
  }
  co_return QStringLiteral("Saved %1 permitted fields securely on this device.").arg(fields.size());
}

QCoro::Task<QString> FormTools::fillSavedDetails(AgentToolCall call) {
  const foundation::async::LifetimeToken alive = context_.lifetime.token();
  call.requireRegular();
  const std::shared_ptr<BrowserAutomationStore> store = co_await context_.loadedAutomationStore();
  const QString name = call.need(QStringLiteral("name"));
  QList<AutomationFormField> preset;
  if (call.action.type == AgentActionType::fillProfile) {
    const auto profile = named(store->profiles(), name);
    if (!profile) throw foundation::StateError(QStringLiteral("This profile is unavailable."));
    preset = profile->fields;
  } else {
    const auto draft = named(store->drafts(), name);
    // Both sides must be web addresses: a page without a web origin is never the draft's site.
    const std::optional<QString> origin = draft ? foundation::webOrigin(draft->url) : std::nullopt;
    // A missing draft has no origin and gets the same sentence as a foreign site. Only the origin
    // counts: a draft saved on one path may be restored on another path with the same scheme, host
    // and port.
    if (!origin || origin != foundation::webOrigin(context_.host.observedUrl())) {
      throw foundation::StateError(
          QStringLiteral("A form draft can only be restored on its original website."));
    }
    preset = draft->fields;
  }
  const std::optional<int> filled =
      co_await context_.host.reviewAndFillForm(call.tab, call.session, std::move(preset));
  AgentToolErrors::ensureAlive(alive);
  // Only a missing count means cancelled; a review that filled 0 fields still counts as done and
  // is reported as such.
  if (!filled) throw foundation::StateError(QStringLiteral("The form review was cancelled."));
  co_return QStringLiteral("Filled %1 reviewed fields. The form was not submitted.").arg(*filled);
}

QCoro::Task<QString> FormTools::insertSnippet(AgentToolCall call) {
  call.requireRegular();
  const std::shared_ptr<BrowserAutomationStore> store = co_await context_.loadedAutomationStore();
  const auto snippet = named(store->snippets(), call.need(QStringLiteral("name")));
  if (!snippet) throw foundation::StateError(QStringLiteral("This snippet is unavailable."));
  const QString elementId = call.need(QStringLiteral("elementId"));
  // The script is built for the current observation's nonce and address and names a single
  // element, so the snippet text goes to that one field.
  const QString script = agent::AgentPage::fillFields(
      context_.host.observationNonce(), context_.host.observedUrl(), {{elementId, snippet->text}});
  // The answer is not needed: the runner raises unless the page reported success, so the next line
  // is reached only after a successful insertion.
  co_await context_.runner.run(script);
  co_return QStringLiteral("Inserted the saved snippet. The form was not submitted.");
}

QCoro::Task<QString> FormTools::saveSnippet(AgentToolCall call) {
  call.requireRegular();
  const std::shared_ptr<BrowserAutomationStore> store = co_await context_.loadedAutomationStore();
  const QString name = call.need(QStringLiteral("name"));
  services::AutomationSnippet snippet;
  // Saving under a known name reuses that record's id. No question is asked here, unlike for form
  // details.
  snippet.id = idFor(store->snippets(), name);
  snippet.name = name;
  snippet.text = call.need(QStringLiteral("text"));
  co_await store->saveSnippet(std::move(snippet));
  co_return QStringLiteral("Saved snippet ") + name + QLatin1Char('.');
}

}  // namespace varnel::browser
