/*
 * Covers the privacy category of settings: the rules behind its texts and host list, and the cards
 * that use them. The rule tests need no widgets. The card tests open a settings page over an ad
 * block service and pop-up permissions from the same container, act on the cards and then look at
 * those services, so they prove that a change gets past the screen. State a test needs beforehand,
 * such as pop-up grants, is set before the page is opened.
 */
#include "varnel/pages/settings/privacy_cards.h"
#include "app_container.h"
#include "event_wait.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "temp_dir.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/ad_block_service.h"
#include "varnel/pages/privacy_center_content.h"
#include "varnel/pages/settings/exceptions_dialog.h"
#include "varnel/pages/settings/privacy_card_rules.h"
#include "varnel/pages/settings/settings_confirm_dialog.h"
#include "varnel/pages/settings/settings_page.h"
#include "varnel/security/popup_permissions.h"
#include "varnel_design/kit/message_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using varnel::pages::PrivacyCardRules;
using varnel::pages::PrivacyCards;

// The zone is passed in, so the result does not depend on the machine. Kolkata is five and a half
// hours ahead of UTC: 08:15:10.250 becomes 13:45:10, without the fraction. A missing version wins
// over a known time, and a missing time just leaves out its part.
TEST(PrivacyCardRulesTest, StatusSubtitleNamesTheRuleVersionAndTheLocalUpdateTime) {
  const QTimeZone zone(QByteArrayLiteral("Asia/Kolkata"));
  const foundation::Time updated = foundation::Time::parse(u"2024-05-01T08:15:10.250Z");
  const struct {
    std::optional<qint64> version;
    std::optional<foundation::Time> updatedAt;
    QString subtitle;
  } cases[] = {
      {std::nullopt, updated, QStringLiteral("Bundled filter version unavailable")},
      {7, std::nullopt, QStringLiteral("Rule version 7")},
      {7, updated, QStringLiteral("Rule version 7 · List updated 2024-05-01 13:45:10")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrivacyCardRules::adBlockStatusSubtitle(c.version, c.updatedAt, zone), c.subtitle);
  }
}

TEST(PrivacyCardRulesTest, ExceptionsAreLowerCasedHostsOrNothingAtAll) {
  const struct {
    QString text;
    std::optional<QStringList> hosts;
  } cases[] = {
      {QStringLiteral("Example.COM,  news.Site.org ,"), QStringList{"example.com", "news.site.org"}},
      {QString(), QStringList{}},
      {QStringLiteral("example.com, https://ads.example"), std::nullopt},
      {QStringLiteral("example.com/path"), std::nullopt},
      {QStringLiteral("-bad.example"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrivacyCardRules::parseExceptions(c.text), c.hosts) << c.text.toStdString();
  }
}

class PrivacyCardsTest : public test::TempDirTest {
 protected:
  // The overrides must come before the ad block service is read, as that read builds it. The
  // service is then awaited, so the tests start from loaded settings.
  void SetUp() override {
    test::TempDirTest::SetUp();
    app_.installOn(container_);
    container_.overrideWith(varnel::app::secureStorageProvider,
                            [](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
                              return std::make_shared<foundation::MemorySecureStorage>();
                            });
    container_.overrideWith(varnel::security::popupPermissionsProvider,
                            [source = app_.held.source()](foundation::Ref&) {
                              return std::make_shared<varnel::security::PopupPermissions>(source);
                            });
    adBlock_ = container_.read(varnel::browser::adBlockProvider);
    test::runTask(adBlock_->ready());
  }

  // The service stores its settings after answering: let those writes finish before it goes.
  void TearDown() override {
    // The wait keeps the event loop running, which a plain sleep would not, so writes that depend
    // on it can finish.
    QTest::qWait(200);
    test::TempDirTest::TearDown();
  }

  // The caller owns the page; cards and dialogs found in it are gone once it is destroyed.
  std::unique_ptr<varnel::pages::SettingsPage> openPrivacy() {
    auto page = std::make_unique<varnel::pages::SettingsPage>(container_, varnel::browser::SiteDataCommands{},
                                                              [](varnel::browser::InternalPage) {});
    page->resize(1200, 900);
    page->show();
    QWidget* nav = page->findChild<QWidget*>(QStringLiteral("settings-nav-privacy"));
    QTest::keyClick(nav, Qt::Key_Return);
    return page;
  }

  // Returns right after pressing save, so the caller has to wait for the effect: either the new
  // hosts or the notice about invalid ones.
  void saveExceptions(PrivacyCards& cards, const QString& text) {
    QTest::mouseClick(cards.findChild<QWidget*>(QStringLiteral("settings-adblock-exceptions")),
                      Qt::LeftButton);
    // The dialog pointer may still be null just after the click, so it is tested before its
    // visibility.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return cards.exceptionsDialog() && cards.exceptionsDialog()->isVisible(); },
                        test::kEventWaitMs));
    cards.exceptionsDialog()->field()->setPlainText(text);
    cards.exceptionsDialog()->saveButton()->click();
  }

  test::AppContainer app_;
  foundation::ProviderContainer container_;
  std::shared_ptr<varnel::browser::AdBlockService> adBlock_;
};

TEST_F(PrivacyCardsTest, SavedExceptionsReachTheServiceAndABadHostChangesNothing) {
  auto page = openPrivacy();
  auto* cards = page->findChild<PrivacyCards*>();
  ASSERT_NE(cards, nullptr);
  // The trailing comma must not count as a third host, which is why the wait is for exactly two.
  saveExceptions(*cards, QStringLiteral("Example.com, News.org,"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return adBlock_->allowedHosts().size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(adBlock_->allowedHosts(), (QStringList{"example.com", "news.org"}));

  // The cards are looked up again because saving may have led the page to build new ones.
  cards = page->findChild<PrivacyCards*>();
  saveExceptions(*cards, QStringLiteral("https://ads.example/path"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->messages()->shownText() == PrivacyCards::kInvalidHosts; },
                              test::kEventWaitMs));
  // The refused text replaces nothing: both hosts from the first save are still allowed.
  EXPECT_EQ(adBlock_->allowedHosts(), (QStringList{"example.com", "news.org"}));
}

// The privacy center is a part of the settings page, not a box inside it: it stands at its full height
// and the page scrolls over it.
TEST_F(PrivacyCardsTest, ThePrivacyCenterStandsAtItsFullHeightInThePage) {
  auto page = openPrivacy();
  auto* center = page->findChild<varnel::pages::PrivacyCenterContent*>();
  ASSERT_NE(center, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return center->isLoaded(); }, test::kEventWaitMs));
  // Gives the layout a moment to settle after loading, since the checks below compare real
  // heights.
  QTest::qWait(50);
  auto* cards = center->findChild<QWidget*>(QStringLiteral("privacy-center-cards"));
  ASSERT_NE(cards, nullptr);
  // A scroll bar with a maximum of 0 has nowhere to go, so the content of that area fits into it
  // completely.
  for (const QScrollArea* inner : center->findChildren<QScrollArea*>()) {
    EXPECT_EQ(inner->verticalScrollBar()->maximum(), 0) << "nothing scrolls inside the privacy center";
  }
  EXPECT_GE(cards->height(), cards->minimumSizeHint().height());
  // The height needed depends on the width, as wrapped text takes more lines in a narrow card, so
  // it is asked for at the actual width.
  EXPECT_GE(cards->height(), cards->heightForWidth(cards->width())) << "no row is squeezed";
  EXPECT_GT(center->height(), page->height()) << "its nine cards are taller than the window";
  const auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("settings-content-scroll"));
  ASSERT_NE(scroll, nullptr);
  // The page must scroll at least as far as the center exceeds the viewport: a center of 2000
  // pixels in a viewport of 900 needs a range of 1100 or more.
  EXPECT_GE(scroll->verticalScrollBar()->maximum(), center->height() - scroll->viewport()->height());
}

TEST_F(PrivacyCardsTest, ResetRemovesPopupGrantsAndExceptions) {
  auto popups = container_.read(varnel::security::popupPermissionsProvider);
  test::runTask(popups->ready());
  // Granted in the order b, a and with paths, so the check on the first row shows that origins are
  // listed in sorted order and without their path.
  test::runTask(popups->allow(QStringLiteral("tab"), QStringLiteral("https://b.example/x"), false, true));
  test::runTask(popups->allow(QStringLiteral("tab"), QStringLiteral("https://a.example/y"), false, true));
  test::runTask(adBlock_->configure({.allowedHosts = QStringList{"example.com"}}));
  auto page = openPrivacy();
  const auto origins = page->findChildren<QWidget*>(QStringLiteral("settings-popup-origin"));
  // Must stop the test on failure, because front() needs a list that is not empty.
  ASSERT_EQ(origins.size(), 2);
  EXPECT_EQ(origins.front()->findChild<QLabel*>(QStringLiteral("settings-row-title"))->text(),
            QStringLiteral("https://a.example"));

  auto* cards = page->findChild<PrivacyCards*>();
  cards->findChild<QAbstractButton*>(QStringLiteral("settings-reset-site-exceptions"))->click();
  // Reset asks first, so the test waits for the question and confirms it before it expects
  // anything to be removed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return cards->resetQuestion() && cards->resetQuestion()->isVisible(); },
                              test::kEventWaitMs));
  cards->resetQuestion()->confirmButton()->click();
  // The grants and the allowed hosts belong to two services, so each is waited for on its own; the
  // "none" row stands for an empty pop-up list.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return page->findChild<QWidget*>(QStringLiteral("settings-popups-none")); }, test::kEventWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return adBlock_->allowedHosts().isEmpty(); }, test::kEventWaitMs));
  EXPECT_TRUE(popups->saved().isEmpty());
}

}  // namespace
