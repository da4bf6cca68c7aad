/*
 * Loads small HTML pages into a web fixture and checks what the agent's form, snippet and receipt
 * tools read from them and write to them. The profile and snippet tests observe the page first and
 * then go through run and BrowserAgentTools, with WebToolHost as the host. The others run the
 * productivity observation script themselves and turn its JSON into a page record with pageOf,
 * which the receipt tests pass on to receiptExpenses. Secure storage is an in-memory keyring, so a
 * test can search what was kept.
 */
#include "app_container.h"
#include "run_task.h"
#include "web_tool_host.h"

#include "foundation/errors.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/agent_tools/browser_agent_tools.h"
#include "varnel/browser/agent_tools/productivity_pages.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/services/browser_automation_store.h"
#include "varnel/services/browser_productivity_tools.h"

#include <gtest/gtest.h>

namespace test {
namespace {

using foundation::Json;
using varnel::AgentActionType;

// The address the HTML is loaded under. Relative addresses in the page resolve against it, so
// '/pay' comes out as an absolute address on shop.test.
const QUrl kCheckout(QStringLiteral("https://shop.test/checkout"));

// A checkout page: a delivery form with ordinary details, and a payment form the agent must never keep
// or type into (the agent does not observe the elements of a payment or sign-in form at all).
const QString kCheckoutPage = QStringLiteral(
    "<body><form action='/deliver'>"
    "<label>Full name <input name='fullname' value='Ada Lovelace'></label>"
    "<label>E-mail <input name='email' type='email' value='ada@example.test'></label>"
    "<label>Country <select name='country'><option value='uk' selected>UK</option>"
    "<option value='in'>India</option></select></label>"
    "<label>Delivery note <textarea name='note'></textarea></label>"
    "</form><form action='/verify'>"
    "<label>Card number <input name='cardnumber' value='4111111111111111'></label>"
    "<label>One-time code <input name='otp' value='123456'></label>"
    "</form></body>");

class FormToolsWebTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so tools_ has already been given the container.
  // The overrides still have to come before the first read, which creates the tab.
  FormToolsWebTest() {
    app_.installOn(container_);
    container_.overrideWith(varnel::app::secureStorageProvider, [this](foundation::Ref&) {
      return std::static_pointer_cast<foundation::SecureStorage>(keyring_);
    });
    varnel::browser::NewTab made;
    made.url = kCheckout.toString();
    tabId_ = runTask(container_.read(varnel::browser::tabManagerProvider)->createTab(made));
    // The host is told that the new tab is the task's own and that it has a live view, so the
    // tools and the host speak of the same tab.
    host_.taskTabId = tabId_;
    host_.liveViews = {tabId_};
  }

  // Builds a tab record with just the id and the address the host last observed. The page
  // therefore has to be loaded and observed before a tool is run.
  QString run(AgentActionType type, varnel::AgentArguments arguments = {}) {
    varnel::AgentAction action;
    action.type = type;
    action.arguments = std::move(arguments);
    varnel::BrowserTab tab;
    tab.tabId = tabId_;
    tab.url = host_.observed;
    return runTask(tools_.executeBrowserTool(action, tab));
  }
  // Reads the first element of that name straight from the page, past the tools. The name is
  // placed in the script as it is, so it must not contain a quote.
  QString valueOf(const QString& name) {
    return host_.fixture
        .runInMainWorld(QStringLiteral("document.getElementsByName('") + name + QStringLiteral("')[0].value"))
        .toString();
  }

  AppContainer app_;
  foundation::ProviderContainer container_;
  std::shared_ptr<foundation::MemorySecureStorage> keyring_ =
      std::make_shared<foundation::MemorySecureStorage>();
  QString tabId_;
  WebToolHost host_;
  // Declared last because it is built from host_ and container_; it is also destroyed before them.
  varnel::browser::BrowserAgentTools tools_{host_, container_};
};

TEST_F(FormToolsWebTest, ASavedProfileHoldsTheOrdinaryFieldsOfTheRealFormOnly) {
  host_.loadAndObserve(kCheckoutPage, kCheckout);
  // Four fields are the whole delivery form: name, e-mail, country and note. The two inputs of the
  // other form are not counted.
  EXPECT_EQ(run(AgentActionType::saveProfile, {{QStringLiteral("name"), QStringLiteral("Home")}}),
            QStringLiteral("Saved 4 permitted fields securely on this device."));
  QStringList shown;
  // Writes each field the host was asked to confirm as name=value:type, so one comparison covers
  // content, kind and order.
  for (const varnel::services::AutomationFormField& field : host_.confirmedFields) {
    shown.append(field.name + u'=' + field.value + u':' + field.type);
  }
  // The select gives its option's value, uk, not the text UK, and the empty note is kept with an
  // empty value.
  EXPECT_EQ(shown, (QStringList{QStringLiteral("fullname=Ada Lovelace:text"),
                                QStringLiteral("email=ada@example.test:email"),
                                QStringLiteral("country=uk:select"), QStringLiteral("note=:textarea")}));
  // Searches everything stored, not just the profile, for the two values of the second form.
  for (const QString& entry : keyring_->entries()) {
    for (const char* secret : {"4111111111111111", "123456"}) {
      EXPECT_FALSE(entry.contains(QString::fromLatin1(secret))) << secret;
    }
  }
}

TEST_F(FormToolsWebTest, ASnippetGoesOnlyIntoAnObservedOrdinaryField) {
  const Json observation = host_.loadAndObserve(kCheckoutPage, kCheckout);
  run(AgentActionType::saveSnippet, {{QStringLiteral("name"), QStringLiteral("Note")},
                                     {QStringLiteral("text"), QStringLiteral("Leave at the door")}});
  // Looks up the element id by its label. The delivery note has one, while the card number's
  // lookup comes back empty.
  const QString message = WebToolHost::idOf(observation, QStringLiteral("Delivery note"));
  ASSERT_FALSE(message.isEmpty()) << observation.dump();
  EXPECT_TRUE(WebToolHost::idOf(observation, QStringLiteral("Card number")).isEmpty());
  // An element the observation did not hand out is refused by the page.
  EXPECT_THROW(run(AgentActionType::insertSnippet, {{QStringLiteral("name"), QStringLiteral("Note")},
                                                    {QStringLiteral("elementId"), QStringLiteral("p99")}}),
               foundation::UserError);
  // The refused insert must have left the card field as it was.
  EXPECT_EQ(valueOf(QStringLiteral("cardnumber")), QStringLiteral("4111111111111111"));
  EXPECT_EQ(run(AgentActionType::insertSnippet,
                {{QStringLiteral("name"), QStringLiteral("Note")}, {QStringLiteral("elementId"), message}}),
            QStringLiteral("Inserted the saved snippet. The form was not submitted."));
  EXPECT_EQ(valueOf(QStringLiteral("note")), QStringLiteral("Leave at the door"));
  // The address is still the checkout's, so the delivery form was not sent to /deliver.
  EXPECT_EQ(host_.fixture.runInMainWorld(QStringLiteral("location.href")).toString(), kCheckout.toString());
}

// Builds a page with more forms and scripts than the observation keeps, with the forms that matter
// for the flags placed first so that they fall inside the limit.
TEST_F(FormToolsWebTest, TheProductivityObservationKeepsItsBoundsAndTheFormFlags) {
  QString html = QStringLiteral(
      "<head><title>Shop</title><meta property='OG:Title' content='Phone'>"
      "<meta name='keywords' content='ignored'><meta name='Price' content='999'></head><body>"
      "<form action='/login'><input name='user'><input type='password' name='pw'></form>"
      "<form action='/pay'><input name='cardNumber'></form>");
  // With the two forms above this makes 30, of which 20 are expected back.
  for (int i = 0; i < 28; ++i) html += QStringLiteral("<form action='/f%1'><input name='q'></form>").arg(i);
  // Sixty scripts against an expected 50. The text/plain type keeps the browser from running them,
  // while their src can still be read.
  for (int i = 0; i < 60; ++i)
    html += QStringLiteral("<script type='text/plain' src='/s%1.js'></script>").arg(i);
  html += QStringLiteral("<p>Plain words</p></body>");
  host_.fixture.loadHtml(html, kCheckout);

  // The observation script is an expression, so it is made into a return statement before it is
  // evaluated.
  const Json observed = varnel::agent::AgentPage::decodeResult(host_.fixture.evaluateJsonText(
      QStringLiteral("return ") + varnel::browser::ProductivityPages::observationScript() +
      QLatin1Char(';')));
  const varnel::services::ObservedProductivityPage page =
      varnel::browser::ProductivityPages::pageOf(observed);
  EXPECT_EQ(page.title, QStringLiteral("Shop"));
  EXPECT_TRUE(page.text.contains(QStringLiteral("Plain words")));
  // Fatal, because the checks below index into the list.
  ASSERT_EQ(page.forms.size(), 20);
  EXPECT_TRUE(page.forms[0].hasPasswordField);
  EXPECT_FALSE(page.forms[0].hasPaymentField);
  // The field's name, cardNumber, is the only sign of payment in this form.
  EXPECT_TRUE(page.forms[1].hasPaymentField);
  EXPECT_EQ(page.forms[1].actionUrl, QStringLiteral("https://shop.test/pay"));
  EXPECT_EQ(page.scriptUrls.size(), 50);
  // The first script of the page is the first in the list, so the ones left out come from the end.
  EXPECT_EQ(page.scriptUrls.first(), QStringLiteral("https://shop.test/s0.js"));
  QStringList keys;
  for (const auto& entry : page.metadata) keys.append(entry.first);
  // The keywords entry is dropped. The other two are matched regardless of case, one by property
  // and one by name, and keep the spelling of the page.
  EXPECT_EQ(keys, (QStringList{QStringLiteral("OG:Title"), QStringLiteral("Price")}));
  EXPECT_EQ(page.url, kCheckout.toString()) << "the page names itself, for the reader to compare";
}

// The receipt tool reads the page's text with its blocks kept apart, one line per block, and a label
// counts where it starts a line: the address under the merchant's name, a date label that ends another
// label and the total of some of the items are not read as the receipt's, and each label alone in its box
// takes the box after it as its value.
TEST_F(FormToolsWebTest, AReceiptIsReadWithTheBlocksOfItsPageKeptApart) {
  // The page mixes the ways a label can sit beside its value: in one line, split by a line break,
  // in table cells, in a definition list and in a flex row.
  host_.fixture.loadHtml(
      QStringLiteral("<head><title>Your order</title></head><body><h1>Receipt</h1>"
                     "<p>Merchant: <b>Corner Cafe</b><br>12 High Street, Springfield</p>"
                     "<div>Pickup date: 2026-12-20</div><div>Date: <span>2026-12-10</span></div>"
                     "<table><tr><td>Items total:</td><td>$5.00</td></tr></table>"
                     "<dl><dt>Order number</dt><dd>A-17</dd></dl>"
                     "<div style='display:flex'><span>Total:</span><span>$5.75</span></div></body>"),
      kCheckout);
  const Json observed = varnel::agent::AgentPage::decodeResult(host_.fixture.evaluateJsonText(
      QStringLiteral("return ") + varnel::browser::ProductivityPages::observationScript() +
      QLatin1Char(';')));
  const varnel::services::ObservedProductivityPage page =
      varnel::browser::ProductivityPages::pageOf(observed);
  // Inline parts stay on their line, so "Date:" and its span are joined. The children of a flex
  // container are laid out as blocks, so "Total:" and "$5.75" are two lines although both are
  // spans.
  EXPECT_EQ(page.text, QStringLiteral("Receipt\nMerchant: Corner Cafe\n12 High Street, Springfield\nPickup "
                                      "date: 2026-12-20\nDate: 2026-12-10\nItems total:\n$5.00\nOrder "
                                      "number\nA-17\nTotal:\n$5.75"));

  // value(0) gives a default row when none was read, so the checks below fail instead of reading
  // past the end.
  const varnel::services::ExpenseRow row =
      varnel::services::BrowserProductivityTools::receiptExpenses({page}).rows.value(0);
  EXPECT_EQ(row.merchant, QStringLiteral("Corner Cafe"));
  EXPECT_EQ(row.date, QStringLiteral("2026-12-10"));
  // Comes from the line after "Total:", not from the $5.00 after "Items total:". 5.75 has an exact
  // binary form, so plain equality holds.
  EXPECT_EQ(row.amount, 5.75);
  EXPECT_EQ(row.reference, QStringLiteral("A-17"));
  // The evidence puts the label and the value from the next box back on one line.
  EXPECT_EQ(row.evidence, QStringLiteral("Total: $5.75"));
  // The shared end of both notes. A label that was passed over is reported to the user along with
  // the line it stood in.
  const QString unclear = QStringLiteral(" is not clearly a receipt label and was not read; verify it.");
  EXPECT_TRUE(row.notes.contains(QStringLiteral("\"date\" in \"Pickup date: 2026-12-20\"") + unclear))
      << row.notes.join(u'|').toStdString();
  EXPECT_TRUE(row.notes.contains(QStringLiteral("\"total\" in \"Items total:\"") + unclear))
      << row.notes.join(u'|').toStdString();
}

// Text that keeps its own line breaks, in <pre> or under white-space: pre-line or pre-wrap, keeps them in
// the receipt tool's page text, so a receipt written that way is read line by line.
TEST_F(FormToolsWebTest, AReceiptInTextThatKeepsItsLineBreaksIsReadLineByLine) {
  // One page body and the text expected from it; the receipt's values are the same in all the
  // cases, so they are checked in the loop.
  struct Case {
    QString body;
    QString text;
  };
  // The second body has a line break right after the tag, a blank line and runs of spaces, all of
  // which are tidied away. The third has indented text and a \r\n, which counts as a single break.
  // In the first and last, the paragraph that follows starts on a line of its own.
  const QList<Case> cases{
      {QStringLiteral("<pre>Merchant: Corner Cafe\nDate: 2026-12-10\nTotal: $5.75</pre><p>Thanks</p>"),
       QStringLiteral("Merchant: Corner Cafe\nDate: 2026-12-10\nTotal: $5.75\nThanks")},
      {QStringLiteral(
           "<pre>\nMerchant: <b>Corner Cafe</b>\n<b>Date:</b> 2026-12-10\n\n   Total:   $5.75\n</pre>"),
       QStringLiteral("Merchant: Corner Cafe\nDate: 2026-12-10\nTotal: $5.75")},
      {QStringLiteral(
           "<div style='white-space: pre-line'>Merchant: Corner Cafe\n  Date: 2026-12-10\r\nTotal: "
           "$5.75</div>"),
       QStringLiteral("Merchant: Corner Cafe\nDate: 2026-12-10\nTotal: $5.75")},
      {QStringLiteral("<p style='white-space: pre-wrap'>Merchant: Corner Cafe\nDate: 2026-12-10\nTotal: "
                      "$5.75</p><p>Thanks</p>"),
       QStringLiteral("Merchant: Corner Cafe\nDate: 2026-12-10\nTotal: $5.75\nThanks")},
  };
  for (const Case& c : cases) {
    // Loads a fresh page for each case, so nothing of the one before is left in the text.
    host_.fixture.loadHtml(
        QStringLiteral("<head><title>Your order</title></head><body>") + c.body + QStringLiteral("</body>"),
        kCheckout);
    const Json observed = varnel::agent::AgentPage::decodeResult(host_.fixture.evaluateJsonText(
        QStringLiteral("return ") + varnel::browser::ProductivityPages::observationScript() +
        QLatin1Char(';')));
    const varnel::services::ObservedProductivityPage page =
        varnel::browser::ProductivityPages::pageOf(observed);
    // The body is printed on failure to show which case it was.
    EXPECT_EQ(page.text, c.text) << c.body.toStdString();
    const varnel::services::ExpenseRow row =
        varnel::services::BrowserProductivityTools::receiptExpenses({page}).rows.value(0);
    EXPECT_EQ(row.merchant, QStringLiteral("Corner Cafe")) << c.body.toStdString();
    EXPECT_EQ(row.date, QStringLiteral("2026-12-10")) << c.body.toStdString();
    EXPECT_EQ(row.amount, 5.75) << c.body.toStdString();
  }
}

}  // namespace
}  // namespace test
