/*
 * Runs a whole form fill in a live browser page against a local fake server. A sign-up form is
 * filled from typed details, which are then saved, and a differently laid out form is filled from
 * the saved ones. Both runs go through fillThisForm, which sends the request, lets a callback play
 * the user in the review and the question after it, and waits until the conversation has grown by
 * two turns. Both runs share one tab, one server and one in-memory keyring, so the second depends
 * on what the first saved.
 */
#include "event_wait.h"
#include "fake_http_server.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "live_browser_page.h"
#include "person_pointer.h"
#include "run_task.h"
#include "varnel/agent/agent_page.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/app/tab_ai_notifier.h"
#include "varnel/browser/assistant/page_assistant.h"
#include "varnel/browser/form_assistant/local_form_assistant.h"
#include "varnel/browser/page/browser_assistant.h"
#include "varnel/browser/tab_manager.h"
#include "varnel/browser/widgets/form_review_dialog.h"
#include "varnel/browser/widgets/surface_guard.h"
#include "varnel/services/browser_automation_store.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace test {
namespace {

using varnel::browser::FormReviewDialog;
using varnel::browser::LocalFormAssistant;

// A sign-up form: name and e-mail beside a password and a card number the browser must leave alone.
const char kSignUp[] = R"(<html><head><title>Sign up</title></head><body>
<form action="/done" method="post">
<label>Full name <input id="name" name="fullname" autocomplete="name"></label>
<label>E-mail <input id="email" name="mail" type="email" autocomplete="email"></label>
<label>Password <input id="password" name="password" type="password"></label>
<label>Card number <input id="card" name="cardnumber"></label>
<button type="submit">Create account</button>
</form></body></html>)";

// Another site's form, laid out differently, asking for the same details.
const char kNewsletter[] = R"(<html><head><title>Newsletter</title></head><body>
<form action="/subscribe"><p>Stay in touch</p>
<input id="mail" type="email" autocomplete="email" placeholder="Your e-mail">
<input id="who" autocomplete="name" placeholder="Your name">
</form></body></html>)";

class FormFillScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    // Both routes are in place before the browser opens, because open goes to /signup straight
    // away.
    server_.route("GET", "/signup", FakeReply::text(kSignUp, 200, "text/html; charset=utf-8"));
    server_.route("GET", "/newsletter", FakeReply::text(kNewsletter, 200, "text/html; charset=utf-8"));
    live_.open(server_.url(QStringLiteral("/signup")).toString(), {1100, 760},
               [this](foundation::ProviderContainer& c) {
                 // The container gets the same keyring object the test holds, so what the browser
                 // stores can be read back through keyring_.
                 c.overrideWith(varnel::app::secureStorageProvider, [this](foundation::Ref&) {
                   return std::static_pointer_cast<foundation::SecureStorage>(keyring_);
                 });
               });
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the page
    // being shown.
    ASSERT_TRUE(live_.activeShows(QStringLiteral("Sign up")));
  }
  void TearDown() override { live_.close(); }

  // Types the request to the assistant, or to the agent, as the user would; `answer` plays the user in
  // the dialogs. Done once the conversation shows the outcome.
  void fillThisForm(bool throughAgent, const std::function<void()>& answer) {
    const QString tabId = live_.active().tabId;
    // Counted before the request goes out, so the wait at the end is relative: a conversation that
    // already holds 2 turns is done at 4.
    const int turnsBefore = turns(tabId);
    if (throughAgent) {
      live_.page().startAgentTask(QStringLiteral("please fill the form"), tabId);
    } else {
      // The page is a parameter and not a capture: captures live in the lambda object, which is
      // gone after this statement, while the coroutine may still be suspended. The task is not
      // awaited, so control comes back here at its first suspension and the answers below can be
      // given while it is pending.
      [](varnel::browser::VarnelBrowser& page) -> QCoro::Task<> {
        // Named before the co_await: g++ 12 mishandles temporaries built inside one.
        const varnel::browser::AskOptions options;
        co_await page.assistant().pageAssistant().askAi(QStringLiteral("fill this form"), options);
      }(live_.page());
    }
    // Runs in place, and the waits inside it turn the event loop so the request can go on. A fatal
    // failure in the callback leaves only the callback; the wait below still runs.
    answer();
    EXPECT_TRUE(QTest::qWaitFor([&] { return turns(tabId) == turnsBefore + 2; }, test::kEventWaitMs));
  }
  int turns(const QString& tabId) {
    return static_cast<int>(live_.container().read(varnel::app::tabAiProvider)->stateFor(tabId).turns.size());
  }

  // Looks for a descendant of the page by type and object name while events are processed. The
  // function returns a value, so it cannot use ASSERT: after a timeout it records a failure and
  // returns null, which callers have to check.
  template <typename Widget>
  Widget* waitForChild(const QString& name) {
    Widget* found = nullptr;
    // The condition stores what it finds, so the last lookup is also the result.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (found = live_.page().findChild<Widget*>(name)) != nullptr; },
                                test::kEventWaitMs))
        << name.toStdString();
    return found;
  }
  // Each question is a panel of the browser's own, without the window manager's frame.
  FormReviewDialog* review() {
    auto* dialog = waitForChild<FormReviewDialog>(QStringLiteral("form-review-dialog"));
    EXPECT_TRUE(dialog && dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    return dialog;
  }
  // The review takes keys and clicks once it could be read, as it does again when it shows what is to be
  // filled.
  void waitUntilRead(FormReviewDialog* dialog) {
    ASSERT_NE(dialog, nullptr);
    // The guard is found by type alone and polled until it lets keys through. Callers wrap this in
    // ASSERT_NO_FATAL_FAILURE, since a fatal failure here ends only this helper.
    auto* guard = dialog->findChild<varnel::browser::SurfaceGuard*>();
    ASSERT_NE(guard, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard->keysOpen(); }, test::kEventWaitMs));
  }
  // The user's click on a button of the review, once it could be read.
  void clickOnce(FormReviewDialog* dialog, const QString& button) {
    // Waits anew for each click, because the review closes itself to input again between its two
    // steps.
    ASSERT_NO_FATAL_FAILURE(waitUntilRead(dialog));
    auto* found = dialog->findChild<QPushButton*>(button);
    ASSERT_NE(found, nullptr) << button.toStdString();
    test::clickAsAPerson(found);
  }
  // Uses QPushButton::click, which triggers the button without mouse events, unlike the pointer
  // click in clickOnce.
  void press(QWidget* dialog, const QString& button) {
    ASSERT_NE(dialog, nullptr);
    auto* found = dialog->findChild<QPushButton*>(button);
    ASSERT_NE(found, nullptr) << button.toStdString();
    found->click();
  }
  // A question's texts start where its buttons do, as other panels' content does, and its declining
  // button comes before the accepting one.
  void expectLinedUp(QMessageBox* question) {
    ASSERT_NE(question, nullptr);
    // Positions are compared only once the question is visible, when its layout has been applied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return question->isVisible(); }, test::kEventWaitMs));
    // mapTo gives positions in the question's own coordinates, so widgets nested at different
    // depths can be compared.
    const int left = question->findChild<QDialogButtonBox*>()->mapTo(question, QPoint()).x();
    for (QLabel* text : question->findChildren<QLabel*>()) {
      // Hidden labels and labels without text, such as one that holds only an icon, have no text
      // edge to compare.
      if (!text->isVisible() || text->text().isEmpty()) continue;
      EXPECT_EQ(text->mapTo(question, QPoint()).x(), left) << text->text().toStdString();
    }
    // Button names derive from the question's own name: "save-details-dialog" has
    // "save-details-dialog-no" and "save-details-dialog-yes".
    auto* no = question->findChild<QPushButton*>(question->objectName() + QStringLiteral("-no"));
    auto* yes = question->findChild<QPushButton*>(question->objectName() + QStringLiteral("-yes"));
    ASSERT_TRUE(no && yes);
    EXPECT_LT(no->mapTo(question, QPoint()).x(), yes->mapTo(question, QPoint()).x());
  }
  // Answers the question shown after the fill and, for "Save details…", the one that follows.
  void answerAfterFill(bool save) {
    auto* check = waitForChild<QMessageBox>(QStringLiteral("check-filled-form-dialog"));
    EXPECT_TRUE(check && check->windowFlags().testFlag(Qt::FramelessWindowHint));
    expectLinedUp(check);
    press(check, save ? QStringLiteral("check-filled-form-dialog-yes")
                      : QStringLiteral("check-filled-form-dialog-no"));
    // The second question is awaited only after a yes; with save false the exchange ends at the
    // first.
    if (save) {
      auto* saveDetails = waitForChild<QMessageBox>(QStringLiteral("save-details-dialog"));
      expectLinedUp(saveDetails);
      press(saveDetails, QStringLiteral("save-details-dialog-yes"));
    }
  }

  QString valueOf(const QString& id) {
    // Dumping the id as JSON quotes and escapes it, so it becomes a valid script string: name
    // gives document.getElementById("name").value.
    const QString script = QStringLiteral("document.getElementById(") +
                           QString::fromStdString(foundation::Json(id.toStdString()).dump()) +
                           QStringLiteral(").value");
    const foundation::Json value = varnel::agent::AgentPage::decodeResult(
        runTask(live_.page().evaluateJsOnTab(live_.active().tabId, script)));
    // A result that is not a string is returned as an empty QString.
    return value.is_string() ? foundation::toQString(value) : QString();
  }
  QString lastAnswer() {
    const auto turns =
        live_.container().read(varnel::app::tabAiProvider)->stateFor(live_.active().tabId).turns;
    return turns.isEmpty() ? QString() : turns.last().content;
  }

  QTemporaryDir home_;
  FakeHttpServer server_;
  // Built from home_ and server_, so it has to be declared after both; it is also destroyed before
  // them.
  LiveBrowserPage live_{home_.path(), server_.url(QStringLiteral("/feed"))};
  std::shared_ptr<foundation::MemorySecureStorage> keyring_ =
      std::make_shared<foundation::MemorySecureStorage>();
};

TEST_F(FormFillScenarioTest, ReviewedDetailsFillOneFormAndAreKeptForTheNext) {
  fillThisForm(false, [&] {
    FormReviewDialog* dialog = review();
    ASSERT_NE(dialog, nullptr);
    // Of the four inputs on the page only the name and the e-mail may be offered. The check is
    // fatal because the two fields are looked up next.
    ASSERT_EQ(dialog->state().fields().size(), 2) << "the password and the card stay with the user";
    // Fields are numbered from zero in form order, so f0 is the name and f1 the e-mail.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("form-review-field-f0"));
    auto* email = dialog->findChild<QLineEdit*>(QStringLiteral("form-review-field-f1"));
    ASSERT_TRUE(name && email);
    ASSERT_NO_FATAL_FAILURE(waitUntilRead(dialog));
    QTest::keyClicks(name, QStringLiteral("Ada Lovelace"));
    QTest::keyClicks(email, QStringLiteral("ada@example.test"));
    // The first button leads to the view of what is to be filled, the second allows the fill.
    ASSERT_NO_FATAL_FAILURE(clickOnce(dialog, QStringLiteral("form-review-next")));
    ASSERT_NO_FATAL_FAILURE(clickOnce(dialog, QStringLiteral("form-review-allow")));
    answerAfterFill(true);
  });
  EXPECT_EQ(valueOf(QStringLiteral("name")), QStringLiteral("Ada Lovelace"));
  EXPECT_EQ(valueOf(QStringLiteral("email")), QStringLiteral("ada@example.test"));
  EXPECT_EQ(valueOf(QStringLiteral("password")), QString());
  EXPECT_EQ(valueOf(QStringLiteral("card")), QString());
  EXPECT_EQ(lastAnswer(), LocalFormAssistant::filledText(2));
  // The inspection's registries are gone from the page, and nothing was submitted.
  EXPECT_EQ(varnel::agent::AgentPage::decodeResult(runTask(live_.page().evaluateJsOnTab(
                live_.active().tabId, QStringLiteral("typeof window.__varnelLocalFormNonce + typeof "
                                                     "window.__varnelLocalFormElements")))),
            foundation::Json("undefinedundefined"));
  // The form posts to /done, so a submission would have taken the tab away from /signup.
  EXPECT_EQ(live_.active().url, server_.url(QStringLiteral("/signup")).toString());

  const auto store = live_.container().read(varnel::services::browserAutomationStoreProvider);
  ASSERT_EQ(store->profiles().size(), 1);
  EXPECT_EQ(store->profiles().first()->name, QStringLiteral("Details for 127.0.0.1"));
  // The e-mail has to turn up in the keyring, which shows that the saved details went through the
  // secure storage.
  EXPECT_TRUE(std::any_of(keyring_->entries().begin(), keyring_->entries().end(), [](const QString& entry) {
    return entry.contains(QStringLiteral("ada@example.test"));
  }));

  const QString newsletter = server_.url(QStringLiteral("/newsletter")).toString();
  // The same tab moves on, so the second request is made in the tab that already had the first.
  runTask(live_.page().navigateTo(live_.active(), newsletter));
  ASSERT_TRUE(live_.activeShows(QStringLiteral("Newsletter")));
  fillThisForm(true, [&] {
    FormReviewDialog* dialog = review();
    ASSERT_NE(dialog, nullptr);
    auto* saved = dialog->findChild<QComboBox*>(QStringLiteral("form-review-profile"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->itemText(0), QStringLiteral("Details for 127.0.0.1"));
    // QComboBox emits activated only for a user's choice, not when code sets the index, so the
    // signal is emitted here by hand.
    saved->activated(0);
    ASSERT_NO_FATAL_FAILURE(clickOnce(dialog, QStringLiteral("form-review-next")));
    ASSERT_NO_FATAL_FAILURE(clickOnce(dialog, QStringLiteral("form-review-allow")));
    answerAfterFill(false);
  });
  // This form asks for the e-mail first and uses other ids, so filling by position or by id would
  // swap or miss the values.
  EXPECT_EQ(valueOf(QStringLiteral("mail")), QStringLiteral("ada@example.test"));
  EXPECT_EQ(valueOf(QStringLiteral("who")), QStringLiteral("Ada Lovelace"));
  EXPECT_EQ(lastAnswer(), LocalFormAssistant::filledText(2));
  // The second save was declined, so there is still the one profile.
  EXPECT_EQ(store->profiles().size(), 1);
}

}  // namespace
}  // namespace test
