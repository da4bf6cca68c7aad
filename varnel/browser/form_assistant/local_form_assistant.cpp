/*
 * Recognizes a request to fill a form and carries it from inspection through the user's review to
 * a verified fill, then tells the outcome in the tab's conversation. Typed requests enter through
 * handleLocalFormRequest and other callers through reviewAndFillForm; both go through
 * reviewAndFill, which holds the one-run flag and cleans up around run, where the steps happen in
 * order. Nearly every step is a coroutine that can wait long, so after a wait the code checks
 * again that the assistant, the browser page, the tab and the agent's task are still there before
 * it acts on them.
 */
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

#include <QSet>

#include <exception>
#include <memory>

namespace varnel::browser {

namespace {

using namespace Qt::StringLiterals;
using foundation::Json;
using services::AutomationFormField;
using services::AutomationProfile;

// Id and name of the temporary profile that run builds around a preset. It is only handed to the
// review; details the user chooses to keep go into a new profile with an id of its own.
const QString kPresetId = QStringLiteral("review");
const QString kPresetName = QStringLiteral("Selected saved details");
const QString kFillTool = QStringLiteral("fillForm");
const QString kAllow = QStringLiteral("allow");
// The words that ask for a form to be filled, in English, Hinglish and Hindi.
const QString kFillVerb = QStringLiteral("(?:fill|complete|bhar|bhard|भरो|भर दो)");

// Words around a request to fill a form that ask for nothing more: courtesy, the page, and the user's
// own details, which the review offers anyway.
const QSet<QString> kPartOfTheFill{
    // English
    u"please"_s, u"pls"_s, u"plz"_s, u"kindly"_s, u"can"_s, u"could"_s, u"would"_s, u"will"_s, u"you"_s,
    u"u"_s, u"help"_s, u"me"_s, u"for"_s, u"us"_s, u"my"_s, u"our"_s, u"mine"_s, u"with"_s, u"using"_s,
    u"saved"_s, u"details"_s, u"detail"_s, u"info"_s, u"information"_s, u"data"_s, u"profile"_s, u"the"_s,
    u"this"_s, u"that"_s, u"a"_s, u"an"_s, u"on"_s, u"in"_s, u"out"_s, u"up"_s, u"of"_s, u"here"_s, u"now"_s,
    u"page"_s, u"webpage"_s, u"website"_s, u"site"_s, u"tab"_s, u"current"_s, u"it"_s, u"thanks"_s,
    u"thank"_s, u"just"_s, u"form"_s, u"forms"_s, u"fill"_s, u"complete"_s,
    // Hinglish
    u"yeh"_s, u"ye"_s, u"yah"_s, u"is"_s, u"iss"_s, u"ko"_s, u"do"_s, u"de"_s, u"dijiye"_s, u"dijie"_s,
    u"dena"_s, u"na"_s, u"kripya"_s, u"mera"_s, u"meri"_s, u"mere"_s, u"apna"_s, u"apni"_s, u"par"_s, u"pe"_s,
    u"mein"_s, u"bhar"_s, u"bhard"_s, u"bhardo"_s,
    // Hindi
    u"यह"_s, u"ये"_s, u"इस"_s, u"इसे"_s, u"को"_s, u"दो"_s, u"दें"_s, u"दीजिए"_s, u"कृपया"_s, u"मेरा"_s, u"मेरी"_s,
    u"मेरे"_s, u"पर"_s, u"में"_s, u"पेज"_s, u"फॉर्म"_s, u"फ़ॉर्म"_s, u"भरो"_s, u"भर"_s};

// The words that start a form's name between the verb and "form" ("the signup form", "is form").
const QSet<QString> kFormDeterminers{u"the"_s, u"this"_s, u"that"_s, u"these"_s, u"those"_s, u"my"_s,
                                     u"our"_s, u"your"_s, u"a"_s,    u"an"_s,    u"yeh"_s,   u"ye"_s,
                                     u"yah"_s, u"is"_s,   u"iss"_s,  u"यह"_s,    u"ये"_s,     u"इस"_s};

// Empty when the address is not a web address or has no origin, so callers need no separate check.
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
  // A list that is absent or not an array counts as empty, and entries that are not objects are
  // skipped, so a malformed answer leads to the "no fields" message and not to an exception.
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

// Both references are kept for the assistant's whole life, so the host and the container must
// outlive it.
LocalFormAssistant::LocalFormAssistant(LocalFormHost& host, foundation::ProviderContainer& container)
    : host_(host), container_(container) {}

// Takes the verb and "form" in either order with at most 45 characters between them. "fill in the
// signup form" passes with a gap of 15, and "form bhar do" passes through the second half of the
// pattern.
bool LocalFormAssistant::isFormRequest(const QString& text) {
  static const foundation::Regex pattern(QStringLiteral("%1.{0,45}form|form.{0,45}%1").arg(kFillVerb), u"i");
  return pattern.test(text);
}

bool LocalFormAssistant::asksMoreThanTheFill(const QString& text) {
  // The request to fill in its shortest form, with its first and last words whole ("filled", "forms");
  // group 1 holds what stands between the verb and "form" where the verb comes first.
  static const foundation::Regex request(
      QStringLiteral("\\S*%1\\S*(.{0,45}?)form\\S*|\\S*form\\S*.{0,45}?%1\\S*").arg(kFillVerb), u"i");
  // Marks count as part of a word because Hindi vowel signs are marks: without \p{M}, "भरो" would
  // be cut to "भर" and the words would no longer line up with the entries of the sets above.
  static const foundation::Regex word(QStringLiteral("[\\p{L}\\p{M}\\p{N}]+"), u"u");
  const std::optional<foundation::RegexMatch> fill = request.match(text);
  if (!fill) return false;
  QString around = text.left(fill->start()) + u' ' + text.mid(fill->end());
  // Between the verb and "form", the words from the last determiner on name the form ("the signup
  // form"); those before it are values to enter ("fill Pune as the city in this form").
  const std::vector<foundation::RegexMatch> between =
      fill->matched(1) ? word.matchAll(fill->captured(1)) : std::vector<foundation::RegexMatch>{};
  // Searches backwards for the last determiner. The base of the reverse iterator points just past
  // it, so the loop below adds the words up to and including the determiner and leaves out the
  // form's name. "fill the signup form" adds only "the", which is allowed, so the answer is false.
  // "fill Pune as the city in this form" adds everything up to "this", and "Pune" makes it true.
  // Without a determiner the base is the beginning and nothing is added, so "fill signup form"
  // counts as a plain request.
  const auto named = std::find_if(between.rbegin(), between.rend(), [](const foundation::RegexMatch& found) {
    return kFormDeterminers.contains(found.captured().toLower());
  });
  for (auto value = between.begin(); value != named.base(); ++value) around += u' ' + value->captured();
  for (const foundation::RegexMatch& found : word.matchAll(around)) {
    if (!kPartOfTheFill.contains(found.captured().toLower())) return true;
  }
  return false;
}

// The closing sentence has to agree with the save button: run passes the same private flag here
// and, negated, as offerSave to the dialog.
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

// False means the text was not a form request and the caller should go on with it. Every other
// path returns true, even when the assistant is busy or the fill failed, so that the request is
// not handled a second time elsewhere.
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
  QString answer;
  try {
    // An outcome that is neither filled nor dismissed leaves the answer empty: either a short
    // message has already told that there was nothing to fill, or the user has left the tab. The
    // conversation then gets an entry only if the request asked for more than the fill.
    const Outcome outcome = co_await reviewAndFill(tab, std::nullopt, std::nullopt);
    if (outcome.filled) answer = filledText(*outcome.filled);
    // The request stays in the conversation with what became of it.
    if (outcome.dismissed) answer = kNotFilled;
  } catch (const std::exception& error) {
    // The cause goes to the log only. The user gets one fixed sentence, because a failure this
    // late may have left some fields filled.
    qWarning("Local form fill ended: %s", error.what());
    answer = kFailed;
  }
  if (alive && host_.mounted()) showLocalAssistantResult(tab.tabId, text, answer);
  co_return true;
}

// Unlike the typed request, this lets exceptions through to the caller. A dismissed review and a
// form without fillable fields both come back as nothing.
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
  // Ties the scripts of one run together: the same value is given to the inspection, the fill and
  // the release.
  const QString nonce = services::newAutomationId();
  Outcome outcome;
  std::exception_ptr failure;
  try {
    outcome = co_await run(tab, nonce, agentSession, std::move(preset));
  } catch (...) {
    // Held back, not rethrown at once, so that a failed run also clears the flag and releases the
    // inspected form. Otherwise one failure would block later runs with "already open".
    failure = std::current_exception();
  }
  // The flag and the host belong to the assistant, so neither may be touched if it was destroyed
  // while the run was waiting.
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
  // The page may have navigated since the tab was captured. Its own address must equal the one the
  // run began with, or the fields would be those of another page.
  if (!answer.is_object() || scriptFieldText(answer, "url") != url)
    throw foundation::StateError(kPageChanged);
  const Inspection inspection = inspectionOf(answer);
  if (inspection.fields.isEmpty()) {
    host_.showSnack(inspection.manualFields.isEmpty() ? kNoFields : kManualOnly);
    co_return {};
  }

  const std::shared_ptr<services::BrowserAutomationStore> store =
      container_.read(services::browserAutomationStoreProvider);
  // In a private tab the saved details are neither loaded nor offered; only a preset can bring
  // values into its review.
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
  // Marked as dismissed so that the conversation can say nothing was changed, which the other
  // empty outcomes do not claim.
  if (!reviewed) co_return {.filled = std::nullopt, .dismissed = true};

  // The review can stay open for long, so the agent's task and the page are checked here, and once
  // more after the audit entry is written, as that is another wait. The second check is the last
  // thing before the fill script is built.
  if (agentSession) host_.checkAgentSession(*agentSession);
  requireSamePage(tab, url, kChangedAfterReview);
  const std::shared_ptr<security::AgentAuditStore> audit = container_.read(security::agentAuditStoreProvider);
  // Recorded before the page is touched: if the entry cannot be written, the exception ends the
  // run with nothing filled.
  co_await audit->record(kFillTool, kAllow, QStringLiteral("local_review"), true, std::nullopt);
  if (!alive) co_return {};
  if (agentSession) host_.checkAgentSession(*agentSession);
  requireSamePage(tab, url, kPageChanged);

  const QString fill = agent::AgentPage::fillReviewedForm(nonce, url, reviewed->values);
  const Json result = agent::AgentPage::decodeResult(co_await host_.evaluateJsOnTab(tab.tabId, fill));
  const auto success = result.is_object() ? result.find("success") : result.end();
  // Only a JSON true counts. A missing key, a number or the text "true" is taken as not verified.
  const bool verified =
      result.is_object() && success != result.end() && success->is_boolean() && success->get<bool>();
  // Written before the throw below, so a fill that could not be verified is on record too.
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
    // Filtered again at this point, so a field that is not safe to keep stays out of the profile
    // even though the user reviewed it.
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

// Without an answer of the run's own (no field could be filled), only what was not done is told, if anything.
void LocalFormAssistant::showLocalAssistantResult(const QString& tabId, const QString& request,
                                                  const QString& text) {
  QString answer = text;
  if (asksMoreThanTheFill(request)) answer += (answer.isEmpty() ? QString() : u" "_s) + kRestNotDone;
  if (answer.isEmpty()) return;
  host_.openAi();
  const std::shared_ptr<app::TabAiNotifier> conversations = container_.read(app::tabAiProvider);
  // A conversation still busy with another request is left alone: the assistant opens, but this
  // answer is not added.
  if (conversations->stateFor(tabId).isBusy()) return;
  // The request is redacted before it enters the conversation. The id returned here links the
  // answer and the finish to this request, so the three calls must keep their order.
  const int requestId = conversations->beginRequest(tabId, security::PrivacyRedactor::text(request));
  conversations->appendAnswer(tabId, answer, requestId);
  app::TabAiFinish finish;
  finish.requestId = requestId;
  conversations->finish(tabId, finish);
}

void LocalFormAssistant::requireSamePage(const BrowserTab& tab, const QString& url,
                                         const QString& sentence) const {
  // Compares with the tab manager's present state, not with the copy of the tab taken when the run
  // began, which cannot show a later navigation or tab switch.
  const std::optional<BrowserTab> active = container_.read(tabManagerProvider)->state().activeTab();
  if (!host_.mounted() || !active || active->tabId != tab.tabId || active->url != url) {
    throw foundation::StateError(sentence);
  }
}

// Looks at the tab only, not its address. That is enough before the review opens, since
// requireSamePage compares the address afterwards.
bool LocalFormAssistant::isActive(const QString& tabId) const {
  return container_.read(tabManagerProvider)->state().activeTabId == tabId;
}

}  // namespace varnel::browser
