/*
 * Checks how LocalFormAssistant takes a typed request or an agent run through inspection, review,
 * fill, verification and the offer to save. Two plain tests cover how requests are worded; the
 * others use a fixture that joins a real provider container to a fake host and an in-memory
 * keyring. A run is started without waiting, settled until it stops at the review, then completed
 * by the test and settled again. What happened is read from the host's records, the tab's
 * conversation, the audit log and the stored profiles.
 */
#include "varnel/browser/form_assistant/local_form_assistant.h"
#include "app_container.h"
#include "fake_local_form_host.h"
#include "foundation/json.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/app/agent_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/security/agent_audit_store.h"
#include "varnel/services/browser_automation_store.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace test {
namespace {

using varnel::browser::LocalFormAssistant;
using varnel::services::AutomationFormField;
using varnel::services::ReviewedFormValues;

// The query is part of the page's identity here: one case below moves the tab to step=2 during the
// review and expects the run to fail. The inspections that should be accepted carry this same
// address.
const QString kFormUrl = QStringLiteral("https://forms.test/apply?step=1");

// The inspection of a form with a name, an e-mail, a field the page offered although its label names a
// card, and a password left to the user.
const QString kInspection = QStringLiteral(
    R"({"url":"https://forms.test/apply?step=1","fields":[)"
    R"({"id":"f0","key":"name","label":"Full name","type":"text","formId":"0","actionOrigin":"https://forms.test"},)"
    R"({"id":"f1","key":"email","label":"E-mail","type":"email","formId":"0","actionOrigin":"https://forms.test"},)"
    R"({"id":"f2","key":"extra","label":"Card number","type":"text","formId":"0","actionOrigin":"https://forms.test"}],)"
    R"("manualFields":[{"label":"Password","formId":"0"}]})");

// The fieldCount of 2 agrees with the two values of reviewedNameAndEmail(); a test that reviews
// fewer fields sets its own fill_ answer.
const QString kVerified =
    QStringLiteral(R"({"success":true,"fieldCount":2,"message":"Reviewed field values verified."})");

// Inspection and fill are told apart by a fragment of the script text. If the assistant's scripts
// are reworded, these fragments must follow, or the evaluator answers "null" and the counts of
// inspections and fills are wrong.
bool isInspection(const QString& script) {
  return script.contains(QStringLiteral("varnelKeep('__varnelLocalFormElements', elements)"));
}
bool isFill(const QString& script) { return script.contains(QStringLiteral("varnelWriteValue(target.el")); }

// What the user accepts in the review. The values are keyed by the ids of kInspection (f0, f1),
// which the fill script names, while the fields carry the names and labels that a saved profile
// keeps. Both lists describe the same two fields and have to be changed together.
ReviewedFormValues reviewedNameAndEmail() {
  ReviewedFormValues values;
  values.values = {{QStringLiteral("f0"), QStringLiteral("Ada Lovelace")},
                   {QStringLiteral("f1"), QStringLiteral("ada@example.test")}};
  values.fields = {AutomationFormField{.name = QStringLiteral("name"),
                                       .value = QStringLiteral("Ada Lovelace"),
                                       .label = QStringLiteral("Full name")},
                   AutomationFormField{.name = QStringLiteral("email"),
                                       .value = QStringLiteral("ada@example.test"),
                                       .type = QStringLiteral("email"),
                                       .label = QStringLiteral("E-mail")}};
  return values;
}

// Starts a task without waiting for it; the test reads its outcome once it has finished.
template <typename T>
struct Started {
  // Both slots are shared pointers because the running coroutine holds its own copy of this
  // struct; what it writes there is seen through the copy the test got back.
  std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
  std::shared_ptr<std::optional<QString>> failure = std::make_shared<std::optional<QString>>();
  bool done() const { return value->has_value() || failure->has_value(); }
};

// The task and the result slots are passed as parameters, not captured: the closure is a temporary
// and is gone once the first suspension returns here, whereas parameters live in the coroutine
// frame. A UserError ends up as its message in failure; other exceptions are not turned into an
// outcome, so done() would stay false.
template <typename T>
Started<T> start(QCoro::Task<T> task) {
  Started<T> started;
  [](QCoro::Task<T> inner, Started<T> out) -> QCoro::Task<> {
    try {
      *out.value = co_await std::move(inner);
    } catch (const foundation::UserError& error) {
      *out.failure = error.message();
    }
  }(std::move(task), started);
  return started;
}

class LocalFormAssistantTest : public ::testing::Test {
 protected:
  // The overrides go in before the first read from the container, so the providers read afterwards
  // are built on them. The assistant comes last, once the tab is open and the host can answer
  // scripts.
  void SetUp() override {
    app_.installOn(container_);
    // The provider hands out the fixture's own keyring, so a test can look into its entries or
    // make it unavailable while the assistant uses it.
    container_.overrideWith(varnel::app::secureStorageProvider, [this](foundation::Ref&) {
      return std::static_pointer_cast<foundation::SecureStorage>(keyring_);
    });
    tabs_ = container_.read(varnel::browser::tabManagerProvider);
    formTab_ = open(kFormUrl);
    // inspection_ and fill_ are read each time a script runs, so a test may change them after
    // SetUp. Scripts that are neither, such as the one that clears up after a run, get a JSON
    // null.
    host_.evaluator = [this](const QString& script) -> std::optional<QString> {
      if (isInspection(script)) return inspection_;
      if (isFill(script)) return fill_;
      return QStringLiteral("null");
    };
    assistant_ = std::make_unique<LocalFormAssistant>(host_, container_);
  }

  QString open(const QString& url, bool isPrivate = false) {
    varnel::browser::NewTab made;
    made.url = url;
    made.title = QStringLiteral("Apply");
    made.isPrivate = isPrivate;
    return runTask(tabs_->createTab(made));
  }
  // Returns a copy, so a run keeps the address its tab had at the start even if updateTab changes
  // the tab later. The id must belong to an open tab, since its index is used without a check.
  varnel::BrowserTab tab(const QString& id) const {
    return tabs_->state().tabs.at(tabs_->state().indexOf(id));
  }

  // Turns the event loop until the started work waits for the review, or is done.
  template <typename T>
  void settle(const Started<T>& started) {
    // The limit of 50 turns is what ends the loop when a run is waiting for the review, because
    // such a run is never done by itself. Reaching the limit is not an error here, so tests that
    // need the end assert done() themselves.
    for (int turn = 0; turn < 50 && !started.done(); ++turn) QCoreApplication::processEvents();
  }

  // The answers of the tab's conversation, in order.
  QStringList answers(const QString& tabId) {
    QStringList texts;
    for (const varnel::AiTurn& turn : container_.read(varnel::app::tabAiProvider)->stateFor(tabId).turns) {
      if (!turn.isUser()) texts.append(turn.content);
    }
    return texts;
  }

  // "tool/category/success" of every audit record.
  QStringList audit() {
    QStringList records;
    for (const foundation::Json& record :
         runTask(container_.read(varnel::security::agentAuditStoreProvider)->events())) {
      // A record without an outcome holds null and reads as "none": a review gives
      // "fillForm/local_review/none", while a verified fill ends in "/true".
      const foundation::Json success = record.at("success");
      records.append(foundation::toQString(record.at("tool")) + u'/' +
                     foundation::toQString(record.at("category")) + u'/' +
                     (success.is_null() ? QStringLiteral("none") : QString::fromStdString(success.dump())));
    }
    return records;
  }

  int fills() const {
    return static_cast<int>(std::count_if(host_.scripts.begin(), host_.scripts.end(), isFill));
  }

  // Members are destroyed in reverse order, so the assistant goes first, before the host and
  // container it was built on, and the container goes before app_.
  AppContainer app_;
  foundation::ProviderContainer container_;
  std::shared_ptr<foundation::MemorySecureStorage> keyring_ =
      std::make_shared<foundation::MemorySecureStorage>();
  varnel::browser::TabManagerPtr tabs_;
  QString formTab_;
  QString inspection_ = kInspection;
  QString fill_ = kVerified;
  FakeLocalFormHost host_;
  std::unique_ptr<LocalFormAssistant> assistant_;
};

// A request needs both a verb of filling and the word for a form: "fill in the blanks" lacks the
// form and "form" alone lacks the verb, so both are turned down. Case and the order of the two do
// not matter.
TEST(LocalFormRequestTest, FormRequestsAreRecognisedInEnglishHinglishAndHindi) {
  const struct {
    const char* text;
    bool request;
  } cases[] = {
      {"fill this form", true},
      {"Please COMPLETE the signup form for me", true},
      {"form bhar do", true},
      {"is form ko bhard", true},
      {"यह form भरो", true},
      {"form भर दो", true},
      {"this form needs to be filled", true},
      {"what is this page about", false},
      {"fill in the blanks", false},
      {"form", false},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(LocalFormAssistant::isFormRequest(QString::fromUtf8(entry.text)), entry.request) << entry.text;
  }
}

// What a request asks beyond filling the form: a value to enter or a step before or after it. Courtesy,
// the page and the user's own details are part of the request to fill; between the verb and "form", the
// words from the last determiner on name the form.
TEST(LocalFormRequestTest, WhatARequestAsksBeyondTheFillIsFound) {
  // In "fill my name Asha Rao into the form" the last determiner before "form" is "the", so "my
  // name Asha Rao into" is left over and counts as more. In "fill up my signup form please" the
  // last one is "my", which makes "signup" the form's name and leaves nothing. A sentence that is
  // no form request at all also gives false.
  const struct {
    const char* text;
    bool more;
  } cases[] = {
      {"fill this form", false},
      {"Please COMPLETE the signup form for me", false},
      {"please fill the signup form", false},
      {"fill in this form with my saved details, thanks", false},
      {"can you fill out the form on this page?", false},
      {"this form needs to be filled", false},
      {"form bhar do", false},
      {"is form ko bhard", false},
      {"यह form भरो", false},
      {"इस फ़ॉर्म को भर दो", false},
      {"Fill the city on this booking form with Pune and then open the museum hours", true},
      {"fill this form with Pune", true},
      {"fill the form and then submit it", true},
      {"open the museum hours and fill this form", true},
      {"fill the form and then complete the museum form", true},
      {"form bhar do aur museum hours kholo", true},
      {"fill this form with 42", true},
      // Words before the form's own name, between the verb and "form", are values to enter.
      {"fill Pune as the city in this form", true},
      {"fill my name Asha Rao into the form", true},
      {"fill in my details on this form", false},
      {"fill out the contact form", false},
      {"fill up my signup form please", false},
      {"what is this page about", false},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(LocalFormAssistant::asksMoreThanTheFill(QString::fromUtf8(entry.text)), entry.more)
        << entry.text;
  }
}

// Follows one run from request to saved profile. The first settle stops at the open review, where
// the flag and the offered fields can be checked; completing the review lets the remaining steps
// run through.
TEST_F(LocalFormAssistantTest, ATypedRequestIsReviewedFilledVerifiedAndItsDetailsKeptOnTheDevice) {
  const Started<bool> handled =
      start(assistant_->handleLocalFormRequest(QStringLiteral("fill this form"), tab(formTab_)));
  settle(handled);
  // The review is given only the origin of the page, without the path and query of kFormUrl.
  ASSERT_EQ(host_.dialogs, QStringList{QStringLiteral("review:https://forms.test")});
  ASSERT_EQ(host_.reviewedFields.size(), 2) << "a field naming a card never reaches the review";
  EXPECT_EQ(host_.reviewedManual.size(), 1);
  EXPECT_TRUE(assistant_->reviewOpen());

  // From here the fake host answers yes to each dialog, since saveOffered and saveDetails are true
  // by default.
  host_.review.complete(reviewedNameAndEmail());
  settle(handled);
  ASSERT_TRUE(handled.done());
  EXPECT_EQ(*handled.value, true);
  EXPECT_FALSE(assistant_->reviewOpen());
  EXPECT_EQ(fills(), 1);
  // The order matters: the filled form is shown first, saving is asked for only after that, and
  // the AI panel with the answer opens last.
  EXPECT_EQ(host_.dialogs,
            (QStringList{QStringLiteral("review:https://forms.test"), QStringLiteral("check:save"),
                         QStringLiteral("saveDetails"), QStringLiteral("openAi")}));
  EXPECT_EQ(host_.filledText, LocalFormAssistant::filledFormText(2, false));
  EXPECT_EQ(host_.snacks, QStringList{LocalFormAssistant::kSaved});
  EXPECT_EQ(answers(formTab_), QStringList{LocalFormAssistant::filledText(2)});
  // The review is recorded before the fill has a result, hence "none". Consent to save gets a
  // record of its own.
  EXPECT_EQ(audit(), (QStringList{QStringLiteral("fillForm/local_review/none"),
                                  QStringLiteral("fillForm/local_verified/true"),
                                  QStringLiteral("saveProfile/local_save_consent/true")}));

  // The profile is named after the host of the page and holds both reviewed fields.
  const auto profiles = container_.read(varnel::services::browserAutomationStoreProvider)->profiles();
  ASSERT_EQ(profiles.size(), 1);
  EXPECT_EQ(profiles.first()->name, QStringLiteral("Details for forms.test"));
  EXPECT_EQ(profiles.first()->fields.size(), 2);
  // The values live in the keyring and nowhere the AI or the log could read them.
  EXPECT_TRUE(std::any_of(keyring_->entries().begin(), keyring_->entries().end(), [](const QString& entry) {
    return entry.contains(QStringLiteral("Ada Lovelace"));
  }));
  for (const QString& text : answers(formTab_) + host_.snacks + QStringList{host_.filledText}) {
    EXPECT_FALSE(text.contains(QStringLiteral("Ada")));
  }
  // The audit log is read in its raw stored form, so a value kept in a part of a record that
  // audit() leaves out would be found too.
  const nlohmann::ordered_json* log =
      app_.prefs.raw(QString::fromLatin1(varnel::security::AgentAuditStore::kLogKey));
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(QString::fromStdString(log->dump()).contains(QStringLiteral("Ada")));
  // The fill was given exactly the reviewed values, and the run let go of the inspection afterwards.
  const QString fill = *std::find_if(host_.scripts.begin(), host_.scripts.end(), isFill);
  EXPECT_TRUE(fill.contains(QStringLiteral("Ada Lovelace")));
  // Field ids as whole words: the script also holds a random hex nonce, which may hold "f2" inside it.
  const auto names = [&fill](const char* id) {
    return fill.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(id))));
  };
  // f0 was reviewed and must be named in the script; f2 is the card field that was dropped before
  // the review, so its id must not turn up.
  EXPECT_TRUE(names("f0"));
  EXPECT_FALSE(names("f2"));
  // The last script of a run compares the nonce held by the page with its own, so that it lets go
  // only of an inspection that is still its own.
  EXPECT_TRUE(
      host_.scripts.last().contains(QStringLiteral("varnelOwnOf('__varnelLocalFormNonce') === NONCE")));
}

// The first run stays suspended in its review while others are tried. It is completed at the end
// to show that the refusals did it no harm.
TEST_F(LocalFormAssistantTest, RequestsWhileAReviewIsOpenAreRefusedAndLeaveItsFlagAlone) {
  const Started<bool> first =
      start(assistant_->handleLocalFormRequest(QStringLiteral("fill this form"), tab(formTab_)));
  settle(first);
  ASSERT_TRUE(assistant_->reviewOpen());
  // Two refusals in a row are needed: if the first one cleared the flag on its way out, the second
  // request would open another review.
  for (int request = 0; request < 2; ++request) {
    EXPECT_TRUE(
        runTask(assistant_->handleLocalFormRequest(QStringLiteral("please fill the form"), tab(formTab_))));
  }
  // An agent run is turned away by an exception carrying kReviewOpen, where a typed request gets a
  // snack and counts as handled. Its session is 1, matching the host, so the open review is the
  // reason for the failure.
  const Started<std::optional<int>> agentRun =
      start(assistant_->reviewAndFillForm(tab(formTab_), 1, QList<AutomationFormField>{}));
  settle(agentRun);
  EXPECT_EQ(*agentRun.failure, LocalFormAssistant::kReviewOpen);
  EXPECT_EQ(host_.snacks, (QStringList{LocalFormAssistant::kBusy, LocalFormAssistant::kBusy}));
  EXPECT_TRUE(assistant_->reviewOpen()) << "only the run that set the flag clears it";
  const Started<bool> fourth =
      start(assistant_->handleLocalFormRequest(QStringLiteral("complete this form"), tab(formTab_)));
  settle(fourth);
  ASSERT_TRUE(fourth.done()) << "a refused request answers at once instead of opening a second review";
  EXPECT_EQ(host_.snacks.size(), 3);

  // Without the offer to save, the run ends after the check, and no further snack or profile comes
  // of it.
  host_.saveOffered = false;
  host_.review.complete(reviewedNameAndEmail());
  settle(first);
  EXPECT_EQ(*first.value, true);
  // One inspection in all shows that the refused requests never reached the page.
  EXPECT_EQ(std::count_if(host_.scripts.begin(), host_.scripts.end(), isInspection), 1);
  EXPECT_EQ(fills(), 1);
  EXPECT_FALSE(assistant_->reviewOpen());
}

// With no field to offer, the message depends on whether the page has fields the user must fill by
// hand: two manual fields give kManualOnly, none give kNoFields. Both requests count as handled,
// and for a plain request the snack is the whole answer.
TEST_F(LocalFormAssistantTest, PagesWithoutUsableFieldsOpenNoReview) {
  const struct {
    QString inspection;
    QString snack;
  } cases[] = {
      {QStringLiteral(
           R"({"url":"https://forms.test/apply?step=1","fields":[],"manualFields":[{"label":"Password","formId":"0"},{"label":"Card number","formId":"0"}]})"),
       LocalFormAssistant::kManualOnly},
      {QStringLiteral(R"({"url":"https://forms.test/apply?step=1","fields":[],"manualFields":[]})"),
       LocalFormAssistant::kNoFields},
  };
  for (const auto& entry : cases) {
    // Each case compares the complete list, so the snack of the case before has to go.
    host_.snacks.clear();
    inspection_ = entry.inspection;
    EXPECT_TRUE(runTask(assistant_->handleLocalFormRequest(QStringLiteral("fill this form"), tab(formTab_))));
    EXPECT_EQ(host_.snacks, QStringList{entry.snack});
  }
  EXPECT_TRUE(host_.dialogs.isEmpty());
  EXPECT_TRUE(answers(formTab_).isEmpty());
  EXPECT_FALSE(assistant_->reviewOpen());
}

TEST_F(LocalFormAssistantTest, OtherPagesAndBusyBrowsersGetTheirAnswerWithoutAnInspection) {
  // False means the text was no form request and was not handled; the refusals further down return
  // true because they did answer it.
  EXPECT_FALSE(
      runTask(assistant_->handleLocalFormRequest(QStringLiteral("summarise this page"), tab(formTab_))));
  const QString home = open(QStringLiteral("varnel://home"));
  EXPECT_TRUE(runTask(assistant_->handleLocalFormRequest(QStringLiteral("fill this form"), tab(home))));
  // A page that cannot hold a web form is answered in its tab's conversation, whereas a busy
  // browser is answered by a snack.
  EXPECT_EQ(answers(home), QStringList{LocalFormAssistant::kOpenFormFirst});

  const auto agent = container_.read(varnel::app::agentProvider);
  // Only the state is changed to say that an agent is running; no agent is started. That alone is
  // enough for a typed request to be refused.
  varnel::AgentState running = agent->state();
  running.isRunning = true;
  agent->set(running);
  EXPECT_TRUE(runTask(assistant_->handleLocalFormRequest(QStringLiteral("fill this form"), tab(formTab_))));
  EXPECT_EQ(host_.snacks, QStringList{LocalFormAssistant::kBusy});
  // Neither refusal ran a script, so both were decided before the page was touched.
  EXPECT_TRUE(host_.scripts.isEmpty());
}

// The request stays in the conversation, answered with what became of it.
TEST_F(LocalFormAssistantTest, ADismissedReviewFillsNothingAndSaysTheFormWasNotFilled) {
  const Started<bool> handled =
      start(assistant_->handleLocalFormRequest(QStringLiteral("fill this form"), tab(formTab_)));
  settle(handled);
  // An empty optional is how the host reports a review closed without being accepted.
  host_.review.complete(std::nullopt);
  settle(handled);
  EXPECT_EQ(*handled.value, true);
  EXPECT_EQ(fills(), 0);
  QStringList conversation;
  for (const varnel::AiTurn& turn : container_.read(varnel::app::tabAiProvider)->stateFor(formTab_).turns)
    conversation.append(turn.content);
  EXPECT_EQ(conversation,
            (QStringList{QStringLiteral("fill this form"),
                         QStringLiteral("The form was not filled. The review was closed, so nothing on the "
                                        "page was changed.")}));
  // The local_review record belongs to an accepted review, so a dismissed one leaves the audit log
  // empty.
  EXPECT_TRUE(audit().isEmpty());
}

// The first three cases change the browser while the review is open, so the run must stop before
// the fill and fills is 0. In the last two the page is unchanged and the fill script runs once,
// but its answer is either a failure or a plain JSON string instead of a result object.
TEST_F(LocalFormAssistantTest, AChangedPageOrAnUnverifiedFillFailsWithItsSentence) {
  // Each case: what happens while the review is open, what the page answers the fill, and the failure.
  const QString other = open(QStringLiteral("https://other.test/"));
  const struct {
    std::function<void()> duringReview;
    QString fill;
    QString failure;
    int fills;
  } cases[] = {
      {[&] { tabs_->switchTab(other); }, kVerified, LocalFormAssistant::kChangedAfterReview, 0},
      {[&] { tabs_->updateTab(formTab_, {.url = QStringLiteral("https://forms.test/apply?step=2")}); },
       kVerified, LocalFormAssistant::kChangedAfterReview, 0},
      {[&] { host_.shown = false; }, kVerified, LocalFormAssistant::kChangedAfterReview, 0},
      {[] {},
       QStringLiteral(
           R"({"success":false,"error":"A field or its destination changed. Review the form again."})"),
       LocalFormAssistant::kNotVerified, 1},
      {[] {}, QStringLiteral("\"Error: Script failed\""), LocalFormAssistant::kNotVerified, 1},
  };
  for (const auto& entry : cases) {
    // The host is reset by assignment, so it stays the same object the assistant was built with.
    // This empties its records and gives it a Completion nobody has answered, but it also drops
    // the evaluator, which has to be set again.
    host_ = FakeLocalFormHost();
    host_.evaluator = [this](const QString& script) -> std::optional<QString> {
      if (isInspection(script)) return inspection_;
      if (isFill(script)) return fill_;
      return QStringLiteral("null");
    };
    // Undoes what the case before may have done: the first leaves another tab in front and the
    // second leaves the address at step=2. Without this, later runs would start from the wrong
    // page.
    tabs_->switchTab(formTab_);
    tabs_->updateTab(formTab_, {.url = kFormUrl});
    fill_ = entry.fill;
    const Started<std::optional<int>> run = start(assistant_->reviewAndFillForm(tab(formTab_)));
    settle(run);
    // The change comes after the inspection and before the answer, so only a check made once the
    // review returns can notice it.
    entry.duringReview();
    host_.review.complete(reviewedNameAndEmail());
    settle(run);
    ASSERT_TRUE(run.failure->has_value()) << entry.failure.toStdString();
    EXPECT_EQ(**run.failure, entry.failure);
    EXPECT_EQ(fills(), entry.fills);
    EXPECT_FALSE(assistant_->reviewOpen());
    // The clearing script runs last on failure as well, whether or not the fill was reached.
    EXPECT_TRUE(
        host_.scripts.last().contains(QStringLiteral("varnelOwnOf('__varnelLocalFormNonce') === NONCE")));
  }
  // The runs stopped before the fill have no outcome to record, so the last record comes from the
  // final case, whose fill ran and was not verified.
  EXPECT_TRUE(audit().endsWith(QStringLiteral("fillForm/local_verified/false")));

  // An inspection answered for another address is another page.
  host_ = FakeLocalFormHost();
  host_.evaluator = [](const QString&) -> std::optional<QString> {
    return QStringLiteral(R"({"url":"https://forms.test/elsewhere","fields":[],"manualFields":[]})");
  };
  // Called directly, reviewAndFillForm throws; a typed request turns such a failure into an
  // answer, as the next test shows.
  EXPECT_THROW(runTask(assistant_->reviewAndFillForm(tab(formTab_))), foundation::StateError);
}

// The page refuses the fill, yet the request still returns true, because it was handled and
// answered with kFailed. A single fill script shows that a failed fill is not tried again.
TEST_F(LocalFormAssistantTest, ATypedRequestThatFailsSaysSoWithoutRepeatingTheFill) {
  fill_ = QStringLiteral(R"({"success":false,"error":"The form page changed. Inspect it again."})");
  const Started<bool> handled =
      start(assistant_->handleLocalFormRequest(QStringLiteral("fill this form"), tab(formTab_)));
  settle(handled);
  host_.review.complete(reviewedNameAndEmail());
  settle(handled);
  EXPECT_EQ(*handled.value, true);
  EXPECT_EQ(answers(formTab_), QStringList{LocalFormAssistant::kFailed});
  EXPECT_EQ(fills(), 1);
}

// The conversation shows what the user asked, and the counts read as words that agree with them.
TEST_F(LocalFormAssistantTest, AFillOfOneFieldAnswersTheUsersOwnRequestInTheSingular) {
  fill_ = QStringLiteral(R"({"success":true,"fieldCount":1,"message":"Reviewed field values verified."})");
  const Started<bool> handled =
      start(assistant_->handleLocalFormRequest(QStringLiteral("please fill the signup form"), tab(formTab_)));
  settle(handled);
  ReviewedFormValues one = reviewedNameAndEmail();
  // The second field is taken out of both lists, so that the values to fill and the fields to save
  // still agree with the fieldCount of 1 set above.
  one.values.remove(QStringLiteral("f1"));
  one.fields.removeLast();
  host_.review.complete(one);
  settle(handled);
  ASSERT_TRUE(handled.done());
  // The sentence is written out instead of being taken from filledFormText(1, false), so the
  // singular wording itself is tested.
  EXPECT_EQ(
      host_.filledText,
      QStringLiteral("1 field value was verified. Review it on the page and enter sensitive fields yourself "
                     "before submitting. You can choose to save permitted details securely on this device."));
  QStringList conversation;
  for (const varnel::AiTurn& turn : container_.read(varnel::app::tabAiProvider)->stateFor(formTab_).turns)
    conversation.append(turn.content);
  EXPECT_EQ(conversation,
            (QStringList{
                QStringLiteral("please fill the signup form"),
                QStringLiteral("1 field was filled and its value verified. Check it on the page. Password, "
                               "OTP, CAPTCHA and payment verification fields stay manual. The form was not "
                               "submitted.")}));
}

// The review takes no value from the request and the fill takes no other step, with no AI asked: what the
// request asked beyond the fill is told, whatever became of the fill, also where nothing could be filled.
TEST_F(LocalFormAssistantTest, WhatARequestAskedBeyondTheFillIsToldAsNotDone) {
  const QString request =
      QStringLiteral("Fill the city on this booking form with Pune and then open the museum hours");
  const Started<bool> filled = start(assistant_->handleLocalFormRequest(request, tab(formTab_)));
  settle(filled);
  // Declining to save keeps this run short; the answer in the conversation is the same as when
  // details are saved.
  host_.saveOffered = false;
  host_.review.complete(reviewedNameAndEmail());
  settle(filled);
  ASSERT_TRUE(filled.done());
  EXPECT_EQ(answers(formTab_),
            QStringList{LocalFormAssistant::filledText(2) + u' ' + LocalFormAssistant::kRestNotDone});

  // Each outcome gets a tab of its own, since answers() returns the whole conversation of a tab
  // and each check expects exactly one answer.
  const QString dismissedTab = open(kFormUrl);
  tabs_->switchTab(dismissedTab);
  // A Completion keeps its first value for good. With the old one in place, the second review
  // would be answered at once with the values accepted above, and the dismissal would be ignored.
  host_.review = {};
  const Started<bool> dismissed = start(assistant_->handleLocalFormRequest(request, tab(dismissedTab)));
  settle(dismissed);
  host_.review.complete(std::nullopt);
  settle(dismissed);
  EXPECT_EQ(answers(dismissedTab),
            QStringList{LocalFormAssistant::kNotFilled + u' ' + LocalFormAssistant::kRestNotDone});

  const QString emptyTab = open(kFormUrl);
  tabs_->switchTab(emptyTab);
  inspection_ = QStringLiteral(R"({"url":"https://forms.test/apply?step=1","fields":[],"manualFields":[]})");
  EXPECT_TRUE(runTask(assistant_->handleLocalFormRequest(request, tab(emptyTab))));
  EXPECT_EQ(host_.snacks.last(), LocalFormAssistant::kNoFields);
  // For a plain request the snack would be the only answer; the part left undone adds one to the
  // conversation as well.
  EXPECT_EQ(answers(emptyTab), QStringList{LocalFormAssistant::kRestNotDone});

  const QString home = open(QStringLiteral("varnel://home"));
  EXPECT_TRUE(runTask(assistant_->handleLocalFormRequest(request, tab(home))));
  EXPECT_EQ(answers(home),
            QStringList{LocalFormAssistant::kOpenFormFirst + u' ' + LocalFormAssistant::kRestNotDone});
}

TEST_F(LocalFormAssistantTest, AFailedSaveAfterAVerifiedFillIsToldAndTheFillStillCounts) {
  const auto store = container_.read(varnel::services::browserAutomationStoreProvider);
  // The store is loaded while the keyring still answers, so that the failure falls on the save and
  // not on reading the profiles.
  runTask(store->load());
  keyring_->setUnavailable(true);
  const Started<bool> handled =
      start(assistant_->handleLocalFormRequest(QStringLiteral("fill this form"), tab(formTab_)));
  settle(handled);
  host_.review.complete(reviewedNameAndEmail());
  settle(handled);
  EXPECT_EQ(*handled.value, true);
  ASSERT_EQ(host_.snacks.size(), 1);
  // The wording of the failure is left open: the snack has to say something, and it must not claim
  // that the details were saved.
  EXPECT_NE(host_.snacks.first(), LocalFormAssistant::kSaved);
  EXPECT_FALSE(host_.snacks.first().isEmpty());
  // The answer is the same as after a successful save, because the fill had been verified before
  // saving was tried.
  EXPECT_EQ(answers(formTab_), QStringList{LocalFormAssistant::filledText(2)});
  EXPECT_TRUE(store->profiles().isEmpty());
}

TEST_F(LocalFormAssistantTest, APrivateTabIsOfferedNoSavedDetailsAndNoSaving) {
  keyring_->setUnavailable(true);  // a private run never reads the keyring
  const QString incognito = open(kFormUrl, true);
  const Started<std::optional<int>> run = start(assistant_->reviewAndFillForm(tab(incognito)));
  settle(run);
  EXPECT_TRUE(host_.offeredProfiles.isEmpty());
  host_.review.complete(reviewedNameAndEmail());
  settle(run);
  // The outer optional tells that the run ended without a failure; the inner one is the number of
  // verified fields, here the fieldCount of kVerified.
  EXPECT_EQ(**run.value, 2);
  EXPECT_EQ(host_.dialogs.last(), QStringLiteral("check:review"));
  EXPECT_EQ(host_.filledText, LocalFormAssistant::filledFormText(2, true));
  // saveOffered is true in the fake, so the host answers yes even though no saving was offered.
  // The missing snack shows that a private run takes no notice of that answer.
  EXPECT_TRUE(host_.snacks.isEmpty());
}

TEST_F(LocalFormAssistantTest, AnAgentRunOffersOnlyItsPresetAndStopsWithItsTask) {
  const QList<AutomationFormField> preset{
      AutomationFormField{.name = QStringLiteral("name"), .value = QStringLiteral("Grace")}};
  // Session 1 matches the host's agentSession, so the run gets as far as the review.
  Started<std::optional<int>> run = start(assistant_->reviewAndFillForm(tab(formTab_), 1, preset));
  settle(run);
  // The preset reaches the review as a single made-up profile with the id "review", and no stored
  // profile is offered beside it.
  ASSERT_EQ(host_.offeredProfiles.size(), 1);
  EXPECT_EQ(host_.offeredProfiles.first().id, QStringLiteral("review"));
  EXPECT_EQ(host_.offeredProfiles.first().name, QStringLiteral("Selected saved details"));
  EXPECT_EQ(host_.offeredProfiles.first().fields.first().value, QStringLiteral("Grace"));
  // The task is stopped while the review is open. The values are then accepted all the same, so
  // only a session check after the review can keep them off the page.
  host_.stopped = true;
  host_.review.complete(reviewedNameAndEmail());
  settle(run);
  EXPECT_EQ(**run.failure, QStringLiteral("Task stopped."));
  EXPECT_EQ(fills(), 0);
  EXPECT_TRUE(audit().isEmpty());
}

}  // namespace
}  // namespace test
