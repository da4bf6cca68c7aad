/*
 * Checks a stack that lays pages over a root widget, the registry that pushes internal pages onto
 * it, and a helper that waits for a dialog. Each is awaited as a coroutine: pushing a page starts
 * a task that ends with an optional text once the page closes. capture() runs such a task in the
 * background and stores its end in an Outcome. Answers arrive on a later turn of the event loop,
 * so the tests call settle() or wait briefly before they read them.
 */
#include "varnel_design/kit/page_stack.h"
#include "run_task.h"
#include "varnel/browser/page/internal_page_registry.h"
#include "varnel_design/kit/open_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using varnel::design::PageStack;

// A page closed without a choice also answers with no value, so done is what tells that apart from
// a page still open.
struct Outcome {
  bool done = false;
  std::optional<QString> value;
};

// Callers drop the returned task; a QCoro task starts at once and runs on without it. The Outcome
// is held by reference, so it must outlive the page's closing: settle before it leaves scope.
QCoro::Task<> capture(QCoro::Task<std::optional<QString>> task, Outcome& out) {
  out.value = co_await std::move(task);
  out.done = true;
}

// A page with inner steps: the back request first walks them back.
class SteppedPage : public QWidget, public varnel::design::BackRequestHandler {
 public:
  int steps = 1;
  // With steps at 1 the first call returns true and leaves 0; the next returns false, which hands
  // the request back to the stack.
  bool handleBackRequest() override { return steps-- > 0; }
};

class PageStackTest : public ::testing::Test {
 protected:
  PageStackTest() {
    root_ = new QWidget;
    field_ = new QLineEdit(root_);
    stack_.setRoot(root_);
    stack_.resize(800, 600);
    stack_.show();
    // Qt gives keyboard focus only within the active window; without this the focus checks would
    // have nothing to find.
    QApplication::setActiveWindow(&stack_);
    field_->setFocus();
  }

  // Lets the event loop turn, so that waiting tasks resume and deferred deletions are carried out.
  void settle() { QTest::qWait(1); }

  PageStack stack_;
  QWidget* root_;
  QLineEdit* field_;
};

TEST_F(PageStackTest, APageCoversTheRootWhichLivesOnAndGetsItsFocusBack) {
  // A QPointer turns null when its widget is deleted, which is how the test sees that closing a
  // page also destroys it.
  QPointer<QWidget> page = new QLineEdit;
  Outcome out;
  capture(stack_.push(page), out);
  EXPECT_EQ(stack_.top(), page);
  EXPECT_FALSE(root_->isVisible());
  stack_.close(page, QString("https://example.com/"));
  settle();
  EXPECT_TRUE(out.done);
  EXPECT_EQ(out.value, QString("https://example.com/"));
  EXPECT_TRUE(root_->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), field_);
  EXPECT_TRUE(page.isNull());
}

// What had the keys may be hidden by the time the page closes, as an entry of a menu that slid away: the
// root takes them instead, so that they never go to what the user cannot see.
TEST_F(PageStackTest, AFocusHiddenMeanwhileLeavesTheKeysToTheRoot) {
  auto* entry = new QLineEdit(root_);
  entry->show();
  // Takes the focus from the field before the push, so this entry is what the stack would give the
  // keys back to.
  entry->setFocus();
  auto* page = new QLineEdit;
  Outcome out;
  capture(stack_.push(page), out);
  entry->hide();
  stack_.close(page);
  settle();
  EXPECT_EQ(QApplication::focusWidget(), root_);
}

// Each round pushes a new page and sends the event to that page, not to the stack. All three ways
// count as backing out, so the task ends without a value.
TEST_F(PageStackTest, EscapeAltLeftAndTheMouseBackButtonCloseTheTopPage) {
  for (int how = 0; how < 3; ++how) {
    auto* page = new QLineEdit;
    Outcome out;
    capture(stack_.push(page), out);
    if (how == 0) QTest::keyClick(page, Qt::Key_Escape);
    if (how == 1) QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    if (how == 2) {
      QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton,
                        Qt::BackButton, Qt::NoModifier);
      QApplication::sendEvent(page, &press);
    }
    settle();
    EXPECT_TRUE(out.done) << how;
    EXPECT_EQ(out.value, std::nullopt) << how;
    EXPECT_EQ(stack_.depth(), 0) << how;
  }
  // With no page shown the keys belong to the root.
  QTest::keyClick(field_, Qt::Key_Escape);
  EXPECT_EQ(stack_.top(), root_);
}

TEST_F(PageStackTest, APageWithStepsOfItsOwnTakesTheFirstBack) {
  auto* page = new SteppedPage;
  Outcome out;
  capture(stack_.push(page), out);
  // The page uses this request for its own step and stays open; the second one finds no step left
  // and closes it. With only the root left, back() answers false, so a caller can tell that
  // nothing was closed.
  EXPECT_TRUE(stack_.back());
  EXPECT_EQ(stack_.depth(), 1);
  EXPECT_TRUE(stack_.back());
  settle();
  EXPECT_TRUE(out.done);
  EXPECT_FALSE(stack_.back());
}

TEST_F(PageStackTest, ClosingALowerPageClosesThoseAboveIt) {
  auto* lower = new QWidget;
  auto* upper = new QWidget;
  Outcome first, second;
  capture(stack_.push(lower), first);
  capture(stack_.push(upper), second);
  // The value belongs to the page named in the call. The one above it is closed too but ends
  // without a value, so its waiting task does not hang.
  stack_.close(lower, QString("chosen"));
  settle();
  EXPECT_EQ(first.value, QString("chosen"));
  EXPECT_TRUE(second.done);
  EXPECT_EQ(second.value, std::nullopt);
  EXPECT_EQ(stack_.top(), root_);
}

TEST_F(PageStackTest, TheRegistryPushesRegisteredPagesAndNamesTheMissingOnes) {
  QStringList shown;
  varnel::browser::InternalPageRegistry pages(&stack_, [&](const QString& text) { shown << text; });
  // Stays empty until the factory runs, so the later check proves both that it ran and that the
  // site data reached it.
  std::optional<bool> hadEngine;
  pages.add(varnel::browser::InternalPage::settings, [&](const varnel::browser::PageRequest& request) {
    hadEngine = request.siteData ? std::optional(request.siteData->hasRegularEngine) : std::nullopt;
    return new QWidget;
  });
  // No factory is registered for this page, so the call only shows a message and ends at once,
  // with nothing pushed.
  EXPECT_EQ(test::runTask(pages.navigateToPage(varnel::browser::InternalPage::passwordVault)), std::nullopt);
  EXPECT_EQ(shown, QStringList{"The password vault is not available yet."});

  varnel::browser::SiteDataCommands commands;
  commands.hasRegularEngine = true;
  Outcome out;
  capture(pages.navigateToPage({varnel::browser::InternalPage::settings, commands}), out);
  EXPECT_EQ(hadEngine, true);
  EXPECT_EQ(stack_.depth(), 1);
  // The value given on closing comes back through navigateToPage, just as it does from a direct
  // push.
  stack_.close(stack_.top(), QString("query"));
  settle();
  EXPECT_EQ(out.value, QString("query"));
}

TEST(OpenDialog, AnswersTheResultOnceAndADestroyedDialogCountsAsRejected) {
  auto* accepted = new QDialog;
  std::optional<int> result;
  [&]() -> QCoro::Task<> { result = co_await varnel::design::openDialog(accepted); }();
  EXPECT_TRUE(accepted->isVisible());
  accepted->accept();
  EXPECT_FALSE(result) << "the answer waits for the next turn of the event loop";
  QTest::qWait(1);
  EXPECT_EQ(result, QDialog::Accepted);
  // The helper leaves the dialog alive after its answer; deleting it is up to the test.
  delete accepted;

  auto* destroyed = new QDialog;
  std::optional<int> second;
  [&]() -> QCoro::Task<> { second = co_await varnel::design::openDialog(destroyed); }();
  // Deleted with neither accept nor reject called. The wait must still end, or the code behind it
  // would never run.
  delete destroyed;
  QTest::qWait(1);
  EXPECT_EQ(second, QDialog::Rejected);
}

}  // namespace
