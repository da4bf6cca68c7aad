/*
 * Works the intelligence category as a user would, typing an address and a credential for a
 * backend and pressing its buttons, then checks the notice and what was stored. The fixture shares
 * one in-memory storage between the page and the tests, so a credential saved through the page can
 * be read back under its origin. Disconnecting is tried against a local server that answers and
 * against a port where the server is gone; in both cases the credential must go and the backend
 * end up off.
 */
#include "varnel/pages/settings/intelligence_section.h"
#include "app_container.h"
#include "event_wait.h"
#include "fake_http_server.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/pages/settings/settings_page.h"
#include "varnel/services/backend_token_store.h"
#include "varnel_design/kit/message_bar.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::pages::IntelligenceSection;

class IntelligenceSectionTest : public ::testing::Test {
 protected:
  // The page is built after the overrides, so it reads the test's storage. The constructor returns
  // once the address field is filled, as a late fill could overwrite what a test types.
  IntelligenceSectionTest() {
    app_.installOn(container_);
    container_.overrideWith(
        varnel::app::secureStorageProvider,
        [storage = storage_](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
          return storage;
        });
    page_ = std::make_unique<varnel::pages::SettingsPage>(container_, varnel::browser::SiteDataCommands{},
                                                          [](varnel::browser::InternalPage) {});
    page_->resize(1200, 900);
    page_->show();
    QTest::keyClick(page_->findChild<QWidget*>(QStringLiteral("settings-nav-intelligence")), Qt::Key_Return);
    // The stored (or default) origin fills the address field once it has been read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return section() && section()->addressField()->text().startsWith(QStringLiteral("http")); },
        test::kEventWaitMs));
  }

  // Looked up on each call instead of being kept, so it is null until the category is open and
  // follows the page if the section is replaced.
  IntelligenceSection* section() const { return page_->findChild<IntelligenceSection*>(); }

  // Selecting everything first makes the typed keys replace the old text; otherwise they would be
  // added to the address already in the field.
  void type(const QString& name, const QString& text) {
    auto* field = section()->findChild<QLineEdit*>(name);
    field->selectAll();
    QTest::keyClicks(field, text);
  }

  void press(const QString& name) { section()->findChild<QAbstractButton*>(name)->click(); }

  // Wait for a text that differs from the notice before it: one that is still showing would match
  // at once, before the new action has finished.
  bool shown(const QString& text) {
    return QTest::qWaitFor([&] { return page_->messages()->shownText() == text; }, test::kEventWaitMs);
  }

  // Reads through a token store of its own over the same storage_, so it sees what was really
  // written and not what the page remembers.
  std::optional<QString> storedCredential(const QString& origin) {
    return test::runTask(varnel::services::BackendTokenStore(storage_).read(origin));
  }

  test::AppContainer app_;
  std::shared_ptr<foundation::MemorySecureStorage> storage_ =
      std::make_shared<foundation::MemorySecureStorage>();
  foundation::ProviderContainer container_;
  // Declared last, so the page is destroyed before the container and the storage it works with.
  std::unique_ptr<varnel::pages::SettingsPage> page_;
};

TEST_F(IntelligenceSectionTest, AnAcceptedAddressIsStoredAsItsOriginAndABadOneIsNot) {
  ASSERT_NE(section(), nullptr);
  EXPECT_EQ(section()->addressField()->text(), QStringLiteral("http://127.0.0.1:8787"));
  type(QStringLiteral("settings-backend-origin"), QStringLiteral("https://backend.example:9443/"));
  press(QStringLiteral("settings-backend-save-address"));
  ASSERT_TRUE(shown(IntelligenceSection::kAddressSaved));
  EXPECT_EQ(test::runTask(container_.future(varnel::app::backendUrlProvider)),
            QStringLiteral("https://backend.example:9443"));

  // Plain http to a named host is refused, though the disconnect tests save an http address on
  // 127.0.0.1. The earlier address has to survive the refusal.
  type(QStringLiteral("settings-backend-origin"), QStringLiteral("http://backend.example"));
  press(QStringLiteral("settings-backend-save-address"));
  ASSERT_TRUE(shown(IntelligenceSection::kAddressInvalid));
  EXPECT_EQ(test::runTask(container_.future(varnel::app::backendUrlProvider)),
            QStringLiteral("https://backend.example:9443"));
}

TEST_F(IntelligenceSectionTest, CredentialsAreKeptOnlyWhenValid) {
  ASSERT_NE(section(), nullptr);
  // The address is typed but not saved with its own button. The credential is still filed under
  // the origin of that text, without "/api".
  type(QStringLiteral("settings-backend-origin"), QStringLiteral("https://backend.example/api"));
  type(QStringLiteral("settings-backend-credential"), QStringLiteral("short credential"));
  press(QStringLiteral("settings-backend-save-credential"));
  ASSERT_TRUE(shown(IntelligenceSection::kCredentialRefused));
  // A refused credential stays in the field so it can be corrected, whereas an accepted one is
  // cleared from it further down.
  EXPECT_EQ(section()->credentialField()->text(), QStringLiteral("short credential"));
  EXPECT_EQ(storedCredential(QStringLiteral("https://backend.example")), std::nullopt);

  const QString credential(40, QLatin1Char('k'));
  type(QStringLiteral("settings-backend-credential"), credential);
  press(QStringLiteral("settings-backend-save-credential"));
  ASSERT_TRUE(shown(IntelligenceSection::kCredentialSaved));
  EXPECT_TRUE(section()->credentialField()->text().isEmpty());
  EXPECT_EQ(storedCredential(QStringLiteral("https://backend.example")), credential);
}

TEST_F(IntelligenceSectionTest, DisconnectRevokesTheSessionRemovesTheCredentialAndTurnsTheBackendOff) {
  test::FakeHttpServer server;
  server.route("DELETE", "/api/client/session", test::FakeReply::json("{}"));
  const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
  ASSERT_NE(section(), nullptr);
  type(QStringLiteral("settings-backend-origin"), origin);
  press(QStringLiteral("settings-backend-save-address"));
  ASSERT_TRUE(shown(IntelligenceSection::kAddressSaved));
  type(QStringLiteral("settings-backend-credential"), QString(40, QLatin1Char('c')));
  press(QStringLiteral("settings-backend-save-credential"));
  ASSERT_TRUE(shown(IntelligenceSection::kCredentialSaved));
  // The backend is switched on first, so the final check shows that disconnecting turned it off
  // and not merely that it was never on.
  auto privacy = container_.read(varnel::app::privacySettingsProvider);
  test::runTask(privacy->update(varnel::PrivacySettingsChanges{.backendEnabled = true}));

  press(QStringLiteral("settings-backend-disconnect"));
  ASSERT_TRUE(shown(IntelligenceSection::kRevoked));
  // The list must not be empty before back() is called on it, so this check has to stop the test.
  ASSERT_FALSE(server.requests().isEmpty());
  EXPECT_EQ(server.requests().back().method, QByteArray("DELETE"));
  EXPECT_EQ(server.requests().back().path, QByteArray("/api/client/session"));
  EXPECT_EQ(storedCredential(origin), std::nullopt);
  EXPECT_FALSE(privacy->state().backendEnabled);
}

TEST_F(IntelligenceSectionTest, AnUnreachableServerStillRemovesTheCredentialWithTheSecondNotice) {
  // The server lives just long enough to be given a port. Once the inner block ends nothing of the
  // test listens there, so the revoke request finds no server.
  quint16 closedPort = 0;
  {
    test::FakeHttpServer gone;
    closedPort = gone.port();
  }
  const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(closedPort);
  // Written straight to the store, since this test is about removing a credential and not about
  // entering one.
  test::runTask(varnel::services::BackendTokenStore(storage_).save(origin, QString(40, QLatin1Char('c'))));
  ASSERT_NE(section(), nullptr);
  type(QStringLiteral("settings-backend-origin"), origin);
  press(QStringLiteral("settings-backend-save-address"));
  ASSERT_TRUE(shown(IntelligenceSection::kAddressSaved));
  press(QStringLiteral("settings-backend-disconnect"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return page_->messages()->shownText() == IntelligenceSection::kNotConfirmed; },
                      test::kEventWaitMs));
  EXPECT_EQ(storedCredential(origin), std::nullopt);
  EXPECT_FALSE(container_.read(varnel::app::privacySettingsProvider)->state().backendEnabled);
}

}  // namespace
