/*
 * Tests the form assistant, which works in two steps: inspecting lists the fields with ids and
 * leaves a record under a nonce, and filling writes the values the user reviewed. A fill uses the
 * record up whether it succeeds or is refused, and releasing gives it up unfilled. Each test reads
 * the inputs back or checks the refusal text, so a partial write or a reused inspection would be
 * noticed.
 */
#include "page_script_runner.h"

#include "varnel/agent/agent_page.h"

#include <gtest/gtest.h>

namespace {

using foundation::Json;
using test::PageScriptRunner;
using varnel::agent::AgentPage;

// Ties a fill to its inspection; a fill under a nonce without a live inspection gets the kChanged
// answer.
const QString kNonce = QStringLiteral("review-1");
const QString kChanged = QStringLiteral("The form page changed. Inspect it again.");

class LocalFormTest : public testing::Test {
 protected:
  Json inspect(const QString& nonce = kNonce) { return runner_.run(AgentPage::inspectLocalForm(nonce)); }
  Json fill(const QMap<QString, QString>& values, const QString& nonce = kNonce) {
    return runner_.run(AgentPage::fillReviewedForm(nonce, runner_.url(), values));
  }
  // Looks the input up by its name attribute, so the check does not depend on the ids the
  // inspection gave out.
  QString valueOf(const QString& name) {
    return foundation::toQString(runner_.fixture().evaluate(
        QStringLiteral("return document.querySelector('[name=\"%1\"]').value;").arg(name)));
  }
  QString error(const Json& result) { return foundation::toQString(result.value("error", Json(""))); }

  PageScriptRunner runner_;
};

TEST_F(LocalFormTest, ListsFillableFieldsAndLeavesPrivateOnesToTheUser) {
  // Two fields ask for private data, one recognisable by its name and placeholder, the other by
  // its name and label. The submit button and the hidden input should appear in neither list.
  runner_.load(QStringLiteral(
      "<body><form action='https://post.example/send'>"
      "<label for='n'>Full name</label><input id='n' name='name' autocomplete='name' required value='Asha'>"
      "<input name='pin_code' placeholder='PIN'><input name='card_holder' aria-label='Name on card'>"
      "<textarea name='message' aria-label='Message'></textarea>"
      "<select name='country' aria-label='Country'><option value='in'>India</option>"
      "<option value='xx' disabled>Closed</option></select>"
      "<input type='submit'><input type='hidden' name='csrf'></form>"
      "<input name='notes' aria-label='Notes'></body>"));

  const Json result = inspect();

  EXPECT_EQ(result.at("url"), "https://fixture.test/");
  // Ids count only the fields that are listed, so the message field is f1 although two private
  // inputs stand before it. The input outside any form gets a form id of its own and the page's
  // origin as destination. The disabled option is left out of the choices.
  EXPECT_EQ(
      result.at("fields").dump(),
      R"([{"id":"f0","key":"name","label":"Full name","type":"text","required":true,"formId":"0",)"
      R"("actionOrigin":"https://post.example","value":"Asha","options":[]},)"
      R"({"id":"f1","key":"message","label":"Message","type":"textarea","required":false,"formId":"0",)"
      R"("actionOrigin":"https://post.example","value":"","options":[]},)"
      R"({"id":"f2","key":"country","label":"Country","type":"select-one","required":false,"formId":"0",)"
      R"("actionOrigin":"https://post.example","value":"in","options":[{"value":"in","label":"India"}]},)"
      R"({"id":"f3","key":"notes","label":"Notes","type":"text","required":false,"formId":"1",)"
      R"("actionOrigin":"https://fixture.test","value":"","options":[]}])");
  // The user still learns that these fields exist, but they carry no id, so a fill has nothing to
  // address them by.
  EXPECT_EQ(result.at("manualFields").dump(),
            R"([{"label":"PIN","formId":"0"},{"label":"Name on card","formId":"0"}])");
}

TEST_F(LocalFormTest, WritesReviewedValuesOnceAndOnlyIntoUnchangedFields) {
  runner_.load(
      QStringLiteral("<body><form action='/save'><input name='city' aria-label='City'>"
                     "<input name='zip' aria-label='Zip'></form></body>"));
  inspect();

  EXPECT_EQ(fill({{"f0", "Pune"}, {"f1", "411001"}}).dump(),
            R"({"success":true,"fieldCount":2,"message":"Reviewed field values verified."})");
  EXPECT_EQ(valueOf("zip"), "411001");
  // The inspection is used up.
  EXPECT_EQ(error(fill({{"f0", "Mumbai"}})), kChanged);
  // The refused second fill left the first value in place.
  EXPECT_EQ(valueOf("city"), "Pune");
}

TEST_F(LocalFormTest, AFormWhoseDestinationMovedIsNotFilledAtAll) {
  runner_.load(
      QStringLiteral("<body><form action='/save'><input name='city' aria-label='City'>"
                     "<input name='zip' aria-label='Zip'></form></body>"));
  inspect();
  // Only the destination changes and the fields stay as they were, so comparing the fields alone
  // would miss that the data now goes to another site.
  runner_.fixture().runInMainWorld(
      QStringLiteral("document.forms[0].action = 'https://elsewhere.example/collect'"));

  EXPECT_EQ(error(fill({{"f0", "Pune"}, {"f1", "411001"}})),
            "A field or its destination changed. Review the form again.");
  // Both fields are still empty, so the destination was checked before the first write.
  EXPECT_EQ(valueOf("city"), "");
  EXPECT_EQ(valueOf("zip"), "");
}

TEST_F(LocalFormTest, ARefusedFillUsesTheInspectionUpToo) {
  runner_.load(QStringLiteral("<body><input name='city' aria-label='City'></body>"));
  inspect();

  // A value of 2,001 characters is more than a fill accepts, and it is refused whole instead of
  // being cut.
  EXPECT_EQ(error(fill({{"f0", QString(2001, u'x')}})),
            "A field or its destination changed. Review the form again.");
  // This value would be fine by itself; it fails because the refused attempt has already used up
  // the inspection.
  EXPECT_EQ(error(fill({{"f0", "Pune"}})), kChanged);
  EXPECT_EQ(valueOf("city"), "");
}

TEST_F(LocalFormTest, ListsAtMostFiftyFieldsAndNeedsAtLeastOneReviewedValue) {
  QString html = QStringLiteral("<body>");
  for (int i = 0; i < 70; ++i) {
    html += QStringLiteral("<input name='field%1' aria-label='Field %1'>").arg(i);
  }
  runner_.load(html + QStringLiteral("</body>"));

  const Json result = inspect();

  ASSERT_EQ(result.at("fields").size(), 50u);
  // Fields are taken in page order, so field0 to field49 are listed and the last 20 are dropped.
  EXPECT_EQ(result.at("fields").back().at("key"), "field49");
  // The inspection is still live here, so an empty selection gets its own message and not the one
  // for a changed page.
  EXPECT_EQ(error(fill({})), "No reviewed fields were selected.");
}

TEST_F(LocalFormTest, ReleasingAnOlderInspectionKeepsTheNewerOne) {
  runner_.load(QStringLiteral("<body><input name='city' aria-label='City'></body>"));
  inspect(QStringLiteral("older"));
  inspect(QStringLiteral("newer"));

  // Releasing names the inspection it means, so a late release from an older review cannot take
  // away the current one.
  EXPECT_EQ(runner_.run(AgentPage::releaseLocalForm(QStringLiteral("older"))), nullptr);
  EXPECT_EQ(fill({{"f0", "Pune"}}, QStringLiteral("newer")).at("success"), true);

  // The fill above used up "newer", so a fresh inspection is needed to show that releasing the
  // current one does end it.
  inspect(QStringLiteral("again"));
  runner_.run(AgentPage::releaseLocalForm(QStringLiteral("again")));
  EXPECT_EQ(error(fill({{"f0", "Mumbai"}}, QStringLiteral("again"))), kChanged);
}

}  // namespace
