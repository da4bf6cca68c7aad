/*
 * Gives settings tests a page built on a container whose preferences and secure storage live in
 * memory. The constructor installs the overrides before a test can open a page; openAt then shows
 * the page and picks a category, and noticed waits for a message on it.
 */
#pragma once

#include "app_container.h"
#include "event_wait.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/pages/settings/settings_page.h"
#include "varnel_design/kit/message_bar.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace test {

// A settings page over in-memory preferences and keyring, opened on one category of the wide layout.
class SettingsFixture : public ::testing::Test {
 protected:
  SettingsFixture() {
    app_.installOn(container_);
    container_.overrideWith(
        varnel::app::secureStorageProvider,
        [storage = storage_](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
          return storage;
        });
  }

  // At 1200 pixels the sidebar is shown, and its row is chosen by keyboard. The category id must
  // match a row name, such as "settings-nav-privacy" for "privacy".
  std::unique_ptr<varnel::pages::SettingsPage> openAt(const QString& category) {
    auto page = std::make_unique<varnel::pages::SettingsPage>(container_, varnel::browser::SiteDataCommands{},
                                                              [](varnel::browser::InternalPage) {});
    page->resize(1200, 900);
    page->show();
    QTest::keyClick(page->findChild<QWidget*>(QStringLiteral("settings-nav-") + category), Qt::Key_Return);
    QApplication::processEvents();
    return page;
  }

  static bool noticed(const varnel::pages::SettingsPage& page, const QString& text) {
    return QTest::qWaitFor([&] { return page.messages()->shownText() == text; }, test::kEventWaitMs);
  }

  AppContainer app_;
  // Declared before container_, so the container is destroyed first, while the storage and app_
  // still exist.
  std::shared_ptr<foundation::MemorySecureStorage> storage_ =
      std::make_shared<foundation::MemorySecureStorage>();
  foundation::ProviderContainer container_;
};

}  // namespace test
