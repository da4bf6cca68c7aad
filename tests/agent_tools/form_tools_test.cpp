/*
 * Follows form details and snippets from the page to the store and back. On saving, the read
 * script's JSON is reduced to the permitted fields, the host asks the user, and only then is a
 * profile or draft stored. On filling, the stored fields are handed to the host's review, while a
 * snippet is written to one element by a script. The tab manager and the store come from the
 * container, and the page and the user are played by the fake host. Each refusal is checked
 * together with what must not have happened by then.
 */
#include "agent_tools_fixture.h"
#include "varnel/agent/page_script_parts.h"
#include "varnel/browser/agent_tools/current_form_fields.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/browser_automation_store.h"

namespace test {
namespace {

using varnel::AgentActionType;
using varnel::services::AutomationFormField;

// The read script's answer for a contact form with a password and a card number beside it.
const QString kContactForm = QStringLiteral(
    R"({"success":true,"url":"https://shop.test/phone","fields":[)"
    R"({"elementId":"p1","key":"name","label":"Full name","value":"Ada Lovelace","type":"text"},)"
    R"({"elementId":"p2","key":"email","label":"E-mail","value":"ada@example.test","type":"email"},)"
    R"({"elementId":"p3","key":"country","label":"Country","value":"uk","type":"select-one"},)"
    R"({"elementId":"p4","key":"cardNumber","label":"Card","value":"4111 1111 1111 1111","type":"text"}]})");

// Joins the fake host to a tab that exists in the tab manager, because the save tools also react
// to a change of the current tab.
class FormToolsTest : public AgentToolsTest {
 protected:
  void SetUp() override {
    AgentToolsTest::SetUp();
    tabs_ = container_.read(varnel::browser::tabManagerProvider);
    // The tab's address equals the host's default observed URL, so the tab and the observation
    // agree from the start. Its ID then replaces the host's default "t1", both as the task's tab
    // and as the one with a live view.
    taskTab_ =
        runTask(tabs_->createTab({QStringLiteral("https://shop.test/phone"), QStringLiteral("Phone")}));
    host_.taskTabId = taskTab_;
    host_.liveViews = {taskTab_};
    store_ = container_.read(varnel::services::browserAutomationStoreProvider);
  }

  // Looked up anew at each call, so a tool gets the tab as it is now and not as it was in SetUp.
  // The task's tab must still be open.
  BrowserTab task() const { return tabs_->state().tabs.at(tabs_->state().indexOf(taskTab_)); }

  QString runOnTask(AgentActionType type, varnel::AgentArguments arguments = {}) {
    return run(type, std::move(arguments), task());
  }
  QString failOnTask(AgentActionType type, varnel::AgentArguments arguments = {}) {
    return failure(type, std::move(arguments), task());
  }

  // Every page script answers `answer`.
  void pageAnswers(const QString& answer) {
    // The answer is captured by value because the evaluator outlives this call.
    host_.evaluator = [answer](const QString&, const QString&) { return std::optional<QString>(answer); };
  }

  static varnel::AgentArguments named(const QString& name) { return {{QStringLiteral("name"), name}}; }

  varnel::browser::TabManagerPtr tabs_;
  QString taskTab_;
  std::shared_ptr<varnel::services::BrowserAutomationStore> store_;
};

// Of the eight entries three survive, in page order: name, country and note. Password, card and
// one-time code fields are dropped although two of them call themselves plain text, so the type
// alone is not relied on. A bare string and an entry without a key are skipped rather than treated
// as errors.
TEST(CurrentFormFieldsTest, OnlySafeFieldsBecomeDetailsAndSelectsAreSavedAsSelect) {
  const QList<AutomationFormField> fields =
      varnel::browser::CurrentFormFields::fieldsOf(foundation::parseJson(
          QStringLiteral(R"({"fields":[)"
                         R"({"key":"name","label":"Name","value":"Ada","type":"text"},)"
                         R"({"key":"pass","label":"Password","value":"x","type":"text"},)"
                         R"({"key":"cc","label":"Card number","value":"4111","type":"tel"},)"
                         R"({"key":"otp","label":"Code","value":"1234","type":"text"},)"
                         R"({"key":"country","label":"Country","value":"uk","type":"select-one"},)"
                         R"({"key":"note","value":12},)"
                         R"("junk",{"label":"No key","value":"v"}]})")));
  ASSERT_EQ(fields.size(), 3);
  EXPECT_EQ(fields[0].name, QStringLiteral("name"));
  EXPECT_EQ(fields[0].value, QStringLiteral("Ada"));
  // "select-one", the browser's own name for the control, is stored as "select".
  EXPECT_EQ(fields[1].type, QStringLiteral("select"));
  EXPECT_EQ(fields[2].type, QStringLiteral("text")) << "a field without a type is text";
  // A JSON number is turned into text rather than dropped.
  EXPECT_EQ(fields[2].value, QStringLiteral("12"));
  // A reply without a "fields" list gives no details and raises no error.
  EXPECT_TRUE(
      varnel::browser::CurrentFormFields::fieldsOf(foundation::parseJson(QStringLiteral("{}"))).isEmpty());
}

TEST_F(FormToolsTest, EveryFormToolRefusesAPrivateTabBeforeAnythingRuns) {
  // This tab is only described and never opened in the tab manager. The calls below carry no
  // arguments either, so the privacy refusal must come before both are looked at.
  const BrowserTab incognito = tab(QStringLiteral("t9"), QStringLiteral("https://shop.test/phone"), true);
  for (const AgentActionType type :
       {AgentActionType::saveFormDraft, AgentActionType::saveProfile, AgentActionType::restoreFormDraft,
        AgentActionType::fillProfile, AgentActionType::insertSnippet, AgentActionType::saveSnippet}) {
    EXPECT_EQ(failure(type, {}, incognito), QStringLiteral("Saved work is unavailable in private browsing."));
  }
  EXPECT_TRUE(host_.scripts.isEmpty());
  EXPECT_TRUE(host_.events.isEmpty());
}

TEST_F(FormToolsTest, SavingAProfileKeepsOnlyPermittedFieldsAndReplacesOnlyAnExactName) {
  // The form has four fields. The card number is recognised although its type is "text", which
  // leaves the three counted below.
  pageAnswers(kContactForm);
  EXPECT_EQ(runOnTask(AgentActionType::saveProfile, named(QStringLiteral("Home"))),
            QStringLiteral("Saved 3 permitted fields securely on this device."));
  ASSERT_EQ(host_.confirmedFields.size(), 3) << "the question shows exactly what is kept";
  EXPECT_EQ(host_.events.last(), QStringLiteral("confirmSave:Home"));
  ASSERT_EQ(store_->profiles().size(), 1);
  const QString id = store_->profiles().first()->id;
  EXPECT_EQ(store_->profiles().first()->fields.size(), 3);
  // Without an entry here the loop below would have nothing to look at and would pass without
  // checking anything.
  EXPECT_FALSE(secure_->entries().isEmpty());
  // The whole number, spaces and all: a record's random id could hold a few of its digits.
  for (const QString& entry : secure_->entries()) {
    EXPECT_FALSE(entry.contains(QStringLiteral("4111 1111 1111 1111")));
  }

  // Saving under the same name updates the record in place: there is still one profile, and it
  // keeps its ID.
  runOnTask(AgentActionType::saveProfile, named(QStringLiteral("Home")));
  ASSERT_EQ(store_->profiles().size(), 1);
  EXPECT_EQ(store_->profiles().first()->id, id);
  runOnTask(AgentActionType::saveProfile, named(QStringLiteral("home")));
  EXPECT_EQ(store_->profiles().size(), 2) << "another letter case is another profile";
}

TEST_F(FormToolsTest, ADraftKeepsTheObservedPageAndTheTime) {
  pageAnswers(kContactForm);
  runOnTask(AgentActionType::saveFormDraft, named(QStringLiteral("Order")));
  ASSERT_EQ(store_->drafts().size(), 1);
  // The address comes from what the host says the agent observed, and the time from the fixture's
  // clock, so both can be compared exactly.
  EXPECT_EQ(store_->drafts().first()->url, host_.observed);
  EXPECT_EQ(store_->drafts().first()->updatedAt, clock_.now());
}

TEST_F(FormToolsTest, NothingIsSavedWithoutPermittedFieldsConsentOrTheSamePage) {
  // Both fields are of a kind that is never kept, so the list is empty after filtering and the
  // tool stops before the question.
  pageAnswers(QStringLiteral(
      R"({"success":true,"fields":[{"key":"password","label":"Password","value":"x","type":"text"},)"
      R"({"key":"card","label":"Card number","value":"4111","type":"tel"}]})"));
  EXPECT_EQ(failOnTask(AgentActionType::saveProfile, named(QStringLiteral("A"))),
            QStringLiteral("No permitted form fields were found."));
  EXPECT_TRUE(host_.events.isEmpty()) << "no question without fields";

  pageAnswers(kContactForm);
  host_.saveDetails = false;
  EXPECT_EQ(failOnTask(AgentActionType::saveProfile, named(QStringLiteral("A"))),
            QStringLiteral("Saving form details was cancelled."));

  host_.saveDetails = true;
  const QString other = runTask(
      tabs_->createTab({QStringLiteral("https://other.test/"), QStringLiteral("Other"), false, false}));
  // The user agrees, but another tab becomes current while the question is open. The tool must
  // therefore look at the page again after the answer, not only before asking.
  host_.onConfirmSave = [&] { tabs_->switchTab(other); };
  EXPECT_EQ(failOnTask(AgentActionType::saveFormDraft, named(QStringLiteral("A"))),
            QStringLiteral("The form page changed."));

  // Here the task is stopped while the question is open. The answer is still yes, so only a
  // session check after the question can prevent the save.
  host_.onConfirmSave = [&] { host_.stopped = true; };
  // The step before left the other tab current. Without switching back, the changed page could be
  // reported instead of the stopped task.
  tabs_->switchTab(taskTab_);
  EXPECT_EQ(failOnTask(AgentActionType::saveProfile, named(QStringLiteral("A"))),
            QStringLiteral("Task stopped."));
  // Checked once at the end, so it covers all four refusals above.
  EXPECT_TRUE(store_->profiles().isEmpty());
  EXPECT_TRUE(store_->drafts().isEmpty());
}

TEST_F(FormToolsTest, SavedDetailsAreFilledOnlyThroughTheReview) {
  pageAnswers(kContactForm);
  runOnTask(AgentActionType::saveProfile, named(QStringLiteral("Home")));
  runOnTask(AgentActionType::saveFormDraft, named(QStringLiteral("Order")));
  // Drops the two save questions, so the comparison below sees only what filling causes.
  host_.events.clear();

  // An unknown name fails before a review opens, which is why the event list below holds a single
  // entry although two calls were made.
  EXPECT_EQ(failOnTask(AgentActionType::fillProfile, named(QStringLiteral("Work"))),
            QStringLiteral("This profile is unavailable."));
  // reviewFilled still has no value, which the tool reads as a cancelled review.
  EXPECT_EQ(failOnTask(AgentActionType::fillProfile, named(QStringLiteral("Home"))),
            QStringLiteral("The form review was cancelled."));
  // The trailing 1 is the host's session number, so the review is tied to the running task. The
  // three saved fields were handed over as its preset.
  EXPECT_EQ(host_.events, QStringList{QStringLiteral("review:") + taskTab_ + QStringLiteral(":1")});
  EXPECT_EQ(host_.reviewPreset.size(), 3);

  // The number in the sentence comes from the review, not from the profile: three fields were
  // offered and two were filled.
  host_.reviewFilled = 2;
  EXPECT_EQ(runOnTask(AgentActionType::fillProfile, named(QStringLiteral("Home"))),
            QStringLiteral("Filled 2 reviewed fields. The form was not submitted."));

  // Another path of the same site is the same website.
  host_.observed = QStringLiteral("https://shop.test/checkout?step=2");
  EXPECT_EQ(runOnTask(AgentActionType::restoreFormDraft, named(QStringLiteral("Order"))),
            QStringLiteral("Filled 2 reviewed fields. The form was not submitted."));
  host_.events.clear();
  for (const QString& page :
       {QStringLiteral("https://shop.test:8443/phone"), QStringLiteral("http://shop.test/phone"),
        QStringLiteral("https://other.test/phone"), QStringLiteral("varnel://home"), QString()}) {
    host_.observed = page;
    EXPECT_EQ(failOnTask(AgentActionType::restoreFormDraft, named(QStringLiteral("Order"))),
              QStringLiteral("A form draft can only be restored on its original website."))
        << page.toStdString();
  }
  EXPECT_EQ(failOnTask(AgentActionType::restoreFormDraft, named(QStringLiteral("Cart"))),
            QStringLiteral("A form draft can only be restored on its original website."));
  EXPECT_TRUE(host_.events.isEmpty()) << "no review opens for another site";
}

TEST_F(FormToolsTest, SnippetsAreSavedByNameAndTypedIntoOneObservedField) {
  EXPECT_EQ(failOnTask(AgentActionType::saveSnippet, named(QStringLiteral("Sign-off"))),
            QStringLiteral("Missing tool argument: text."));
  // Quotes, a line break and a closing script tag are characters that would break a script if the
  // text were pasted into it as it stands.
  const QString text = QStringLiteral("Kind regards, \"Ada\"\n</script>");
  EXPECT_EQ(runOnTask(AgentActionType::saveSnippet, {{QStringLiteral("name"), QStringLiteral("Sign-off")},
                                                     {QStringLiteral("text"), QStringLiteral("old")}}),
            QStringLiteral("Saved snippet Sign-off."));
  // Saving the same name again replaces the text "old", so one snippet remains and it holds the
  // new text unchanged.
  runOnTask(AgentActionType::saveSnippet,
            {{QStringLiteral("name"), QStringLiteral("Sign-off")}, {QStringLiteral("text"), text}});
  ASSERT_EQ(store_->snippets().size(), 1);
  EXPECT_EQ(store_->snippets().first()->text, text);
  EXPECT_EQ(store_->snippets().first()->sourceUrl, std::nullopt);

  // An unknown name and a missing element both fail before a script is sent, as the empty list
  // below shows.
  EXPECT_EQ(failOnTask(AgentActionType::insertSnippet, {{QStringLiteral("name"), QStringLiteral("Other")},
                                                        {QStringLiteral("elementId"), QStringLiteral("p1")}}),
            QStringLiteral("This snippet is unavailable."));
  EXPECT_EQ(failOnTask(AgentActionType::insertSnippet, named(QStringLiteral("Sign-off"))),
            QStringLiteral("Missing tool argument: elementId."));
  EXPECT_TRUE(host_.scripts.isEmpty());

  const varnel::AgentArguments insert{{QStringLiteral("name"), QStringLiteral("Sign-off")},
                                      {QStringLiteral("elementId"), QStringLiteral("p1")}};
  // When the page reports a failure, its own error text becomes the tool's failure.
  pageAnswers(QStringLiteral(R"({"success":false,"error":"This field cannot be filled by the agent."})"));
  EXPECT_EQ(failOnTask(AgentActionType::insertSnippet, insert),
            QStringLiteral("This field cannot be filled by the agent."));
  pageAnswers(QStringLiteral(R"({"success":true,"message":"Field value verified."})"));
  // On success the tool answers with its own sentence, which adds that nothing was submitted, and
  // not with the page's message.
  EXPECT_EQ(runOnTask(AgentActionType::insertSnippet, insert),
            QStringLiteral("Inserted the saved snippet. The form was not submitted."));
  // The text goes in as a JSON literal, never as script text.
  EXPECT_FALSE(host_.scripts.last().contains(text));
  // The literal maps the element's ID to the text. Quotes and the line break are escaped in it,
  // which is why the raw text cannot be found in the script.
  EXPECT_TRUE(host_.scripts.last().contains(
      varnel::agent::page_script::objectLiteral({{QStringLiteral("p1"), text}})));
}

}  // namespace
}  // namespace test
