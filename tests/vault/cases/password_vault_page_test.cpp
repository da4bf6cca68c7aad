/*
 * Shows the real password vault page over a scripted secure storage and a fake clipboard, works it
 * by clicking its buttons and filling its fields, and checks both what the page shows and what the
 * storage holds. Both fakes enter through provider overrides, which must be in place before the
 * page is made. A test first prepares the storage, then opens the page, which leaves its checking
 * state once it knows what to show. Page changes arrive through the event loop, so most checks
 * wait for a condition with a time limit.
 */
#include "event_wait.h"
#include "vault_test_support.h"

#include "foundation/json.h"
#include "foundation/provider_container.h"
#include "run_task.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/pages/delete_login_dialog.h"
#include "varnel/pages/password_vault_page.h"
#include "varnel/pages/vault_login_sheet.h"
#include "varnel/pages/vault_row.h"
#include "varnel/services/password_vault.h"
#include "varnel/services/password_vault_notifier.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_platform/fake_clipboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using varnel::pages::DeleteLoginDialog;
using varnel::pages::PasswordVaultPage;
using varnel::pages::VaultLoginSheet;
using varnel::services::PasswordVault;
using varnel::services::VaultEntry;
using vault_test::entry;

// The page is declared last and so destroyed first, before the container it was built on.
class PasswordVaultPageTest : public ::testing::Test {
 protected:
  PasswordVaultPageTest() {
    // The lambdas hold their own shared pointers, so the container and the test work on the same
    // storage and clipboard objects: what the page writes can be read back here.
    container_.overrideWith(
        varnel::app::secureStorageProvider,
        [storage = storage_](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
          return storage;
        });
    container_.overrideWith(
        varnel::platform::clipboardProvider,
        [clipboard = clipboard_](foundation::Ref&) -> std::shared_ptr<varnel::platform::Clipboard> {
          return clipboard;
        });
  }

  // Replaces the whole stored list without going through the page. An empty list is written as an
  // empty array, which is how a test clears the vault between cases.
  void store(const QList<VaultEntry>& entries) {
    foundation::Json list = foundation::Json::array();
    for (const VaultEntry& e : entries) list.push_back(e.toMap());
    test::runTask(storage_->write(QString::fromLatin1(PasswordVault::kKey), foundation::dumpJson(list)));
  }
  // Loads through a new PasswordVault, so the answer comes from the storage and not from anything
  // the page remembers.
  QList<VaultEntry> stored() { return test::runTask(PasswordVault(storage_).load()); }

  PasswordVaultPage& open() {
    page_ = std::make_unique<PasswordVaultPage>(container_);
    page_->resize(800, 640);
    page_->show();
    // EXPECT is used because an ASSERT can't stand in a function that returns a value. Without
    // this wait a test could look at the page while it is still checking the storage.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page_->body() != PasswordVaultPage::Body::checking; },
                                test::kEventWaitMs));
    return *page_;
  }
  // Gives the result instead of checking it, so a caller can stop with ASSERT_TRUE before it
  // indexes into the rows.
  bool showsRows(qsizetype count) {
    return QTest::qWaitFor([&] { return page_->rows().size() == count; }, test::kEventWaitMs);
  }
  VaultLoginSheet& sheet() {
    EXPECT_TRUE(QTest::qWaitFor([&] { return page_->sheet() != nullptr; }, test::kEventWaitMs));
    return *page_->sheet();
  }
  void fill(VaultLoginSheet& form, const QString& address, const QString& username, const QString& password) {
    form.addressField()->setText(address);
    form.usernameField()->setText(username);
    form.passwordField()->setText(password);
  }
  bool messageShown(const QString& text) {
    return QTest::qWaitFor([&] { return page_->messages()->shownText() == text; }, test::kEventWaitMs);
  }
  // The predicate also stores what it finds, so the dialog seen by the last poll is the one
  // returned. After a timeout the result is null, which callers check before use.
  DeleteLoginDialog* deleteDialog() {
    DeleteLoginDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] { return (dialog = page_->findChild<DeleteLoginDialog*>()) != nullptr; }, test::kEventWaitMs);
    return shown ? dialog : nullptr;
  }

  std::shared_ptr<vault_test::ScriptedSecureStorage> storage_ =
      std::make_shared<vault_test::ScriptedSecureStorage>();
  std::shared_ptr<varnel::platform::FakeClipboard> clipboard_ =
      std::make_shared<varnel::platform::FakeClipboard>();
  foundation::ProviderContainer container_;
  std::unique_ptr<PasswordVaultPage> page_;
};

TEST_F(PasswordVaultPageTest, TheSheetChecksItsFieldsOnSaveAndStoresTheAddressWithAScheme) {
  const struct {
    const char* address;
    const char* username;
    const char* password;
    QStringList errors;  // address, user name, password
    const char* storedUrl;
  } cases[] = {
      {"example.com", "alice", "pw", {"", "", ""}, "https://example.com"},
      {"  http://example.com/login ", "alice", "pw", {"", "", ""}, "http://example.com/login"},
      {"HTTP://x.y", "alice", "pw", {"", "", ""}, "https://HTTP://x.y"},
      {"localhost", "alice", "pw", {"Enter a valid address, e.g. https://example.com", "", ""}, nullptr},
      {"   ",
       "   ",
       "",
       {"The site address is needed.", "The username is needed.", "The password is needed."},
       nullptr},
      {"example.com", "alice", "   ", {"", "", ""}, "https://example.com"},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // The page stays open across the cases while the list is emptied behind it. Finding one login
    // after a save therefore also shows that saving starts from the stored list and not from the
    // rows shown.
    store({});
    page_->addButton()->click();
    VaultLoginSheet& form = sheet();
    fill(form, QString::fromUtf8(c.address), QString::fromUtf8(c.username), QString::fromUtf8(c.password));
    form.saveButton()->click();
    EXPECT_EQ(form.shownErrors(), c.errors);
    if (!c.storedUrl) {
      EXPECT_TRUE(stored().isEmpty());
      // A refused sheet stays open with its errors, so it has to be cancelled; a saved one closes
      // by itself.
      form.cancelButton()->click();
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() == 1; }, test::kEventWaitMs));
      EXPECT_EQ(stored()[0].url, QString::fromUtf8(c.storedUrl));
      EXPECT_EQ(stored()[0].username, QString::fromUtf8(c.username));
      EXPECT_EQ(stored()[0].password, QString::fromUtf8(c.password)) << "the password is kept as typed";
    }
    // The next turn must not start before the sheet is gone, or sheet() would hand back the old
    // one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page_->sheet() == nullptr; }, test::kEventWaitMs));
  }
}

TEST_F(PasswordVaultPageTest, EditingOnlyTheUserNameKeepsOneLoginWithItsIdAndCreationTime) {
  store({entry("1", "https://a.example", "alice", "secret")});
  open();
  ASSERT_TRUE(showsRows(1));
  // Clicking the head of a row opens the same kind of sheet as adding does, filled with that
  // login.
  page_->rows()[0]->head()->click();
  VaultLoginSheet& form = sheet();
  EXPECT_EQ(form.addressField()->text(), "https://a.example");
  EXPECT_EQ(form.passwordField()->echoMode(), QLineEdit::Password) << "the field starts obscured";
  EXPECT_EQ(form.visibilityButton()->toolTip(), "Show");
  form.visibilityButton()->click();
  EXPECT_EQ(form.passwordField()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(form.visibilityButton()->toolTip(), "Hide");
  form.visibilityButton()->click();
  EXPECT_EQ(form.passwordField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form.saveButton()->text(), "Update");
  form.usernameField()->setText(QStringLiteral("alicia"));
  form.saveButton()->click();
  // There is one row from the start, so the count alone would be met at once; the new name is what
  // tells that the update arrived.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return page_->rows().size() == 1 && page_->rows()[0]->entry().username == u"alicia"; },
      test::kEventWaitMs));
  const QList<VaultEntry> after = stored();
  ASSERT_EQ(after.size(), 1);
  EXPECT_EQ(after[0].id, "1");
  // The comparison needs entry() to give the same creation time for this id whatever its other
  // arguments are.
  EXPECT_EQ(after[0].createdAt, entry("1", "", "").createdAt);
}

// Nothing is stored beforehand, so the page opens on its empty state and the first login comes in
// through the sheet.
TEST_F(PasswordVaultPageTest, TheEyeIsOffOnAnEmptyVaultAndShowsPasswordsOnceALoginExists) {
  open();
  EXPECT_EQ(page_->body(), PasswordVaultPage::Body::empty);
  EXPECT_FALSE(page_->revealButton()->isEnabled());
  EXPECT_FALSE(page_->passwordsShown());

  page_->addButton()->click();
  fill(sheet(), QStringLiteral("a.example"), QStringLiteral("alice"), QStringLiteral("s3cret"));
  page_->sheet()->saveButton()->click();
  ASSERT_TRUE(showsRows(1));
  EXPECT_TRUE(page_->revealButton()->isEnabled());
  // Hidden passwords are left out of the row's texts altogether. After the click below the
  // password follows as a third text.
  EXPECT_EQ(page_->rows()[0]->shownTexts(), (QStringList{"alice", "a.example"}));
  page_->revealButton()->click();
  EXPECT_EQ(page_->revealButton()->toolTip(), "Hide passwords");
  ASSERT_TRUE(showsRows(1));
  EXPECT_EQ(page_->rows()[0]->shownTexts(), (QStringList{"alice", "a.example", "s3cret"}));
}

// The spaces around the password must survive, since trimming them would copy a different
// password. The reveal button is not used, so copying works while passwords are hidden.
TEST_F(PasswordVaultPageTest, CopyPutsThePasswordOnTheClipboardAndSaysSo) {
  store({entry("1", "https://a.example", "alice", "  p@ss  ")});
  open();
  ASSERT_TRUE(showsRows(1));
  page_->rows()[0]->copyButton()->click();
  EXPECT_EQ(clipboard_->text(), "  p@ss  ");
  EXPECT_TRUE(messageShown(PasswordVaultPage::kCopied));
}

TEST_F(PasswordVaultPageTest, DeleteAsksFirstAndCancelChangesNothing) {
  store({entry("1", "https://www.a.example", "alice"), entry("2", "https://b.example", "bob")});
  open();
  ASSERT_TRUE(showsRows(2));
  page_->rows()[0]->deleteButton()->click();
  DeleteLoginDialog* dialog = deleteDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("vault-delete-text"))->text(),
            "The login for alice at a.example will be removed from this device. This cannot be undone.");
  dialog->cancelButton()->click();
  // Nothing should happen after a cancel, so there is no condition to wait for; the pause gives a
  // mistaken deletion time to show. The cancelled dialog also has to be gone before the next
  // search, which takes the first one it finds.
  QTest::qWait(50);
  EXPECT_EQ(stored().size(), 2);

  page_->rows()[1]->deleteButton()->click();
  dialog = deleteDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->deleteButton()->click();
  ASSERT_TRUE(showsRows(1));
  // The second row was deleted, so the login of the cancelled attempt must be the one left.
  EXPECT_EQ(page_->rows()[0]->entry().id, "1");
  EXPECT_EQ(stored().size(), 1);
}

TEST_F(PasswordVaultPageTest, WithoutAKeyringThePageSaysTheVaultIsNotAvailable) {
  // Set before the page opens, because the page decides what to show when it first checks the
  // storage.
  storage_->setUnavailable(true);
  open();
  EXPECT_EQ(page_->body(), PasswordVaultPage::Body::unavailable);
}

// The parameter is true for the unavailable vault and false for the empty one.
class VaultMessageTest : public PasswordVaultPageTest, public ::testing::WithParamInterface<bool> {};

// Each line of an empty or unavailable vault's message shows whole, under its icon, at any width.
TEST_P(VaultMessageTest, ShowsWhole) {
  const bool unavailable = GetParam();
  storage_->setUnavailable(unavailable);
  open();
  ASSERT_EQ(page_->body(),
            unavailable ? PasswordVaultPage::Body::unavailable : PasswordVaultPage::Body::empty);
  auto* state = page_->findChild<QWidget*>(unavailable ? QStringLiteral("vault-unavailable")
                                                       : QStringLiteral("vault-empty"));
  ASSERT_NE(state, nullptr);
  // One page is resized through the three sizes, so the layout must also adapt from wide to
  // narrow, where text wraps onto more lines.
  for (const QSize size : {QSize(1280, 680), QSize(800, 640), QSize(420, 640)}) {
    page_->resize(size);
    QApplication::processEvents();
    QList<QWidget*> parts;
    // The search goes through all levels below the message, so the parent's name is used to keep
    // just the direct parts and drop widgets nested inside them.
    for (auto* part : state->findChildren<QWidget*>()) {
      if (part->parentWidget()->objectName() == QStringLiteral("varnel-empty-state")) parts.append(part);
    }
    ASSERT_EQ(parts.size(), 3);
    // The order of children need not be their order on screen, and the overlap check below needs
    // them from top to bottom.
    std::sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    int bottom = 0;
    for (QWidget* part : parts) {
      const std::string where =
          QStringLiteral("%1 at %2 wide").arg(part->objectName()).arg(size.width()).toStdString();
      EXPECT_GE(part->y(), bottom) << where << ": overlaps what is above it";
      // QRect::bottom() is the last row inside the rectangle. A part at y 10 with height 20 has
      // bottom 29, so the next one may start at 30.
      bottom = part->geometry().bottom() + 1;
      if (auto* label = qobject_cast<QLabel*>(part)) {
        // Compares the label's height with what its text needs at this width, so a wrapped line
        // that is cut off fails.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << where;
      }
      // Both rectangles are in the part's own coordinates; they differ as soon as a parent or the
      // window edge clips the part.
      EXPECT_EQ(part->visibleRegion().boundingRect(), part->rect()) << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EmptyOrUnavailable, VaultMessageTest, ::testing::Bool());

TEST_F(PasswordVaultPageTest, AFailedWriteSaysSoAndTheListStaysAsStored) {
  store({entry("1", "https://a.example", "alice")});
  open();
  ASSERT_TRUE(showsRows(1));
  // Switched on after the login is stored and shown, because store() writes through the same
  // storage and would fail too.
  storage_->failWrites = true;
  page_->addButton()->click();
  fill(sheet(), QStringLiteral("b.example"), QStringLiteral("bob"), QStringLiteral("pw"));
  page_->sheet()->saveButton()->click();
  EXPECT_TRUE(messageShown(PasswordVaultPage::kSaveFailed));
  // The new login must not appear as a row when it could not be stored.
  EXPECT_EQ(page_->rows().size(), 1);

  // Clears the message about the failed save, so that it does not stand in the way of the one
  // about the failed deletion.
  page_->messages()->queue().clear();
  page_->rows()[0]->deleteButton()->click();
  DeleteLoginDialog* dialog = deleteDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->deleteButton()->click();
  EXPECT_TRUE(messageShown(PasswordVaultPage::kDeleteFailed));
  // The row is still there after the confirmed deletion, because the login is still in the
  // storage.
  EXPECT_EQ(page_->rows().size(), 1);
}

}  // namespace
