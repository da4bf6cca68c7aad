#include "browser_page_fixture.h"
#include "event_wait.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/page/page_task.h"
#include "varnel/browser/widgets/browser_menu.h"
#include "varnel/browser/widgets/browser_menu_row.h"
#include "varnel/browser/widgets/translation_bar.h"
#include "varnel_design/kit/message_bar.h"

#include <QMessageBox>
#include <QPushButton>

namespace test {

namespace {

const QString kTranslated =
    QStringLiteral("https://translate.google.com/translate?sl=auto&tl=hi&u=https%3A%2F%2Fa.example%2Fpage");

class TranslationFlowTest : public BrowserPageTest {
 protected:
  QMessageBox* consent(int waitMs = test::kEventWaitMs) {
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          box = page_->findChild<QMessageBox*>(QStringLiteral("translation-consent"));
          return box && box->isVisible();
        },
        waitMs);
    return box && box->isVisible() ? box : nullptr;
  }
  void answer(QMessageBox* box, bool yes) {
    for (QAbstractButton* button : box->buttons()) {
      if ((box->buttonRole(button) == QMessageBox::AcceptRole) == yes) {
        button->click();
        break;
      }
    }
    QTest::qWait(30);
    FakeWebviewHosts::settle();
  }
  void translate() { varnel::browser::startPageTask(page_->translatePage(), "test"); }
  bool consentSetting() {
    return container_.read(varnel::app::privacySettingsProvider)->state().googleTranslationEnabled;
  }
  QString message() { return page_->messages()->queue().current().value_or(QString()); }
};

TEST_F(TranslationFlowTest, ARegularPageAsksOnceAndTheBarSwitchesBackToTheOriginal) {
  auto& page = start();
  const std::int64_t view = browse(QStringLiteral("https://a.example/page"));
  translate();
  QMessageBox* box = consent();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), QStringLiteral("Use Google page translation?"));
  // A rounded panel of the browser's own, with no frame of the window manager's around it.
  EXPECT_TRUE(box->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(box->mask().contains(QPoint(1, 1)));
  EXPECT_TRUE(box->informativeText().endsWith(
      QStringLiteral("\n\na.example\nYou can disable this service in Privacy Center.")));
  answer(box, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return active().url == kTranslated; }, test::kEventWaitMs));
  EXPECT_TRUE(consentSetting());
  EXPECT_EQ(hosts_.loadedUrls(view).back(), kTranslated);
  ASSERT_TRUE(page.translationBar()->isVisible());
  EXPECT_TRUE(page.translationBar()->translated());

  // Translating the translation asks nothing and never wraps it twice.
  translate();
  FakeWebviewHosts::settle();
  EXPECT_FALSE(consent(test::kQuietWaitMs));
  EXPECT_EQ(active().url, kTranslated);

  hosts_.load(view, QStringLiteral("https://elsewhere.example/"), QStringLiteral("Elsewhere"));
  EXPECT_FALSE(page.translationBar()->translated());
  page.translationBar()->originalButton()->click();
  FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.loadedUrls(view).back(), QStringLiteral("https://a.example/page"));
  page.translationBar()->closeButton()->click();
  EXPECT_FALSE(page.translationBar()->isVisible());
}

TEST_F(TranslationFlowTest, TheMenuAndTheBarTranslateIntoTheLanguageChosenInSettings) {
  auto& page = start();
  const auto target = container_.read(varnel::app::translateTargetProvider);
  runTask(target->ready());
  runTask(target->setTarget(QStringLiteral("de")));
  runTask(container_.read(varnel::app::privacySettingsProvider)
              ->update(varnel::PrivacySettingsChanges{.googleTranslationEnabled = true}));
  const std::int64_t view = browse(QStringLiteral("https://a.example/page"));
  const auto translated = [](const char* language) {
    return QStringLiteral(
               "https://translate.google.com/translate?sl=auto&tl=%1&u=https%3A%2F%2Fa.example%2Fpage")
        .arg(QLatin1String(language));
  };

  page.openMenuSheet();
  FakeWebviewHosts::settle();
  ASSERT_NE(page.menu(), nullptr);
  QTest::mouseClick(page.menu()->row(QStringLiteral("Translate")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return active().url == translated("de"); }, test::kEventWaitMs));
  FakeWebviewHosts::settle();
  EXPECT_EQ(hosts_.loadedUrls(view).back(), translated("de"));
  ASSERT_TRUE(page.translationBar()->isVisible());
  EXPECT_EQ(page.translationBar()->translateButton()->text(), QStringLiteral("German"));

  page.translationBar()->originalButton()->click();
  FakeWebviewHosts::settle();
  runTask(target->setTarget(QStringLiteral("hi")));
  EXPECT_EQ(page.translationBar()->translateButton()->text(), QStringLiteral("हिंदी (Hindi)"));
  page.translationBar()->translateButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return active().url == translated("hi"); }, test::kEventWaitMs));
}

TEST_F(TranslationFlowTest, APrivateTabAsksOncePerTabEvenWithTheSettingOn) {
  start();
  runTask(container_.read(varnel::app::privacySettingsProvider)
              ->update(varnel::PrivacySettingsChanges{.googleTranslationEnabled = true}));
  newTab({.isPrivate = true});
  browse(QStringLiteral("https://a.example/page"));
  translate();
  QMessageBox* box = consent();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), QStringLiteral("Translate this private page with Google?"));
  answer(box, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return active().url == kTranslated; }, test::kEventWaitMs));
  browse(QStringLiteral("https://a.example/page"));
  translate();
  (void)QTest::qWaitFor([&] { return active().url == kTranslated; }, test::kEventWaitMs);
  EXPECT_EQ(active().url, kTranslated) << "the same tab is not asked again";
  newTab({.isPrivate = true});
  browse(QStringLiteral("https://a.example/page"));
  translate();
  ASSERT_TRUE(consent()) << "another private tab asks again";
  answer(consent(), false);
  EXPECT_EQ(active().url, QStringLiteral("https://a.example/page"));
}

TEST_F(TranslationFlowTest, ATabSwitchDuringTheQuestionLoadsNothing) {
  start();
  const std::int64_t view = browse(QStringLiteral("https://a.example/page"));
  const QString first = active().tabId;
  newTab();
  tabs().switchTab(first);
  FakeWebviewHosts::settle();
  translate();
  QMessageBox* box = consent();
  ASSERT_TRUE(box);
  tabs().switchTab(tabs().state().tabs.last().tabId);
  answer(box, true);
  EXPECT_TRUE(consentSetting()) << "the answer is kept";
  EXPECT_EQ(hosts_.loadedUrls(view).size(), 1u) << "only the page itself";
  EXPECT_EQ(tabs().state().tabs.front().url, QStringLiteral("https://a.example/page"));
}

TEST_F(TranslationFlowTest, PrivateAddressesAndPagesNotLoadedAreRefusedBeforeAnyQuestion) {
  start();
  runTask(page_->translatePage());
  EXPECT_EQ(message(), QStringLiteral("Load a page first."));
  page_->messages()->queue().clear();
  browse(QStringLiteral("https://a.example/reset?access_token=abc"));
  runTask(page_->translatePage());
  EXPECT_EQ(message(),
            QStringLiteral(
                "Use a public page link without sign-in or sensitive parameters for Google translation."));
  EXPECT_FALSE(consent(test::kQuietWaitMs));
  page_->messages()->queue().clear();
  runTask(page_->translatePage(QStringLiteral("hi&u=x")));
  EXPECT_EQ(message(), QString()) << "a bad language stops silently";
}

}  // namespace

}  // namespace test
