/*
 * Follows licence notices from their registered sources to the text a user reads. The first tests
 * check the registry alone: how entries are grouped into packages, and how repeated and failing
 * sources are treated. The page test then walks from the About category to the list of packages
 * and on to one text, each step adding a page to the stack. The registry is shared by the whole
 * process, so sources added in one test are still there in the next.
 */
#include "varnel/pages/settings/license_page.h"
#include "event_wait.h"
#include "run_task.h"
#include "settings_fixture.h"
#include "varnel/app/license_registry.h"
#include "varnel/browser/ad_block_service.h"
#include "varnel/pages/settings/license_text_page.h"
#include "varnel_design/kit/page_stack.h"

#include <QPlainTextEdit>

namespace {

using varnel::app::LicenseEntry;
using varnel::app::LicensePackage;
using varnel::app::LicenseRegistry;

QStringList names(const QList<LicensePackage>& packages) {
  QStringList all;
  for (const LicensePackage& package : packages) all << package.name;
  return all;
}

// The result points into the given list and is valid no longer than that list; for a temporary
// list that means the end of the full expression. Null means no package has that name.
const LicensePackage* named(const QList<LicensePackage>& packages, const QString& name) {
  for (const LicensePackage& package : packages) {
    if (package.name == name) return &package;
  }
  return nullptr;
}

// The order ignores case: by character code "Qt" would come before "qcoro". "Qt" is named by the
// first and third entries, so it appears once with both texts, in the order of the entries.
TEST(LicenseRegistryTest, PackagesAreListedOnceInNameOrderWithEveryNoticeThatNamesThem) {
  const std::vector<LicenseEntry> entries{
      {{"zlib", "Qt"}, "first"}, {{"qcoro"}, "second"}, {{"Qt"}, "third"}};
  const QList<LicensePackage> packages = LicenseRegistry::packages(entries);
  EXPECT_EQ(names(packages), (QStringList{"qcoro", "Qt", "zlib"}));
  EXPECT_EQ(named(packages, "Qt")->texts, (QStringList{"first", "third"}));
  EXPECT_TRUE(LicenseRegistry::packages({}).isEmpty());
}

TEST(LicenseRegistryTest, ASourceRegisteredAgainReplacesTheEarlierOne) {
  // Makes a source that reports one package with the given text, so the same source name can be
  // registered twice with contents that differ.
  const auto source = [](QString text) {
    return [text]() -> QCoro::Task<std::vector<LicenseEntry>> {
      co_return std::vector<LicenseEntry>{{{"test-package"}, text}};
    };
  };
  LicenseRegistry::instance().add(QStringLiteral("test"), source(QStringLiteral("old")));
  LicenseRegistry::instance().add(QStringLiteral("test"), source(QStringLiteral("new")));
  // The co_return is never reached, but it makes the lambda a coroutine, so the exception comes
  // out when the task is awaited and not when it is created. The checks below need the other
  // sources to be listed despite it.
  LicenseRegistry::instance().add(QStringLiteral("failing"), []() -> QCoro::Task<std::vector<LicenseEntry>> {
    throw std::runtime_error("unreadable");
    co_return std::vector<LicenseEntry>{};
  });
  const QList<LicensePackage> packages =
      LicenseRegistry::packages(test::runTask(LicenseRegistry::instance().entries()));
  ASSERT_NE(named(packages, "test-package"), nullptr);
  EXPECT_EQ(named(packages, "test-package")->texts, QStringList{"new"});
  // The libraries the program links are there from the start, with their Debian notices.
  ASSERT_NE(named(packages, "Qt"), nullptr);
  EXPECT_TRUE(named(packages, "Qt")->texts.front().contains(QStringLiteral("The Qt Company")));
  ASSERT_NE(named(packages, "Qt WebEngine"), nullptr);
  EXPECT_TRUE(named(packages, "Qt WebEngine")->texts.front().contains(QStringLiteral("Chromium")));
  for (const char* library : {"QCoro", "nlohmann-json", "QtKeychain", "libpsl", "RE2"}) {
    ASSERT_NE(named(packages, library), nullptr) << library;
    EXPECT_TRUE(named(packages, library)->texts.front().contains(QStringLiteral("Copyright"))) << library;
  }
}

class LicensePageTest : public test::SettingsFixture {};

TEST_F(LicensePageTest, AboutOpensTheLicencesWithTheFilterEngineTheListsAndQt) {
  // Created twice, as onboarding and the browser each create their own: still listed once.
  container_.read(varnel::browser::adBlockProvider);
  {
    // A container of its own builds a second service, which goes away with this block while the
    // registry lives on.
    foundation::ProviderContainer onboarding;
    onboarding.read(varnel::browser::adBlockProvider);
  }
  varnel::design::PageStack stack;
  auto page = std::make_unique<varnel::pages::SettingsPage>(container_, varnel::browser::SiteDataCommands{},
                                                            [](varnel::browser::InternalPage) {});
  auto* settings = page.release();
  stack.setRoot(settings);
  stack.resize(1200, 900);
  stack.show();
  QTest::keyClick(settings->findChild<QWidget*>(QStringLiteral("settings-nav-about")), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return settings->findChild<QWidget*>(QStringLiteral("settings-open-source-licenses")) != nullptr;
      },
      test::kEventWaitMs));
  QTest::keyClick(settings->findChild<QWidget*>(QStringLiteral("settings-open-source-licenses")),
                  Qt::Key_Return);

  // The settings page is the root at depth 0, the licence list stands at 1 and a single text at 2.
  ASSERT_TRUE(QTest::qWaitFor([&] { return stack.depth() == 1; }, test::kEventWaitMs));
  auto* licenses = qobject_cast<varnel::pages::LicensePage*>(stack.top());
  ASSERT_NE(licenses, nullptr);
  // The packages are gathered asynchronously, so the list is read after loading has ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return licenses->isLoaded(); }, test::kEventWaitMs));
  const QStringList listed = names(licenses->packages());
  // A count of exactly one catches both a missing package and one listed twice because two
  // services were created.
  for (const char* package : {"varnel-filter-engine", "EasyList", "EasyPrivacy", "Qt"}) {
    EXPECT_EQ(listed.count(QString::fromLatin1(package)), 1) << package;
  }
  EXPECT_TRUE(
      named(licenses->packages(), "EasyList")->texts.front().contains(QStringLiteral("Creative Commons")));
  EXPECT_TRUE(
      named(licenses->packages(), "varnel-filter-engine")->texts.front().contains(QStringLiteral("MPL-2.0")));

  // The row is chosen by the package's place in the list, which relies on rows and packages()
  // having the same order. The Qt text checked at the end confirms that the right row was opened.
  const auto rows = licenses->findChildren<QWidget*>(QStringLiteral("settings-license-package"));
  const int qt = static_cast<int>(listed.indexOf(QStringLiteral("Qt")));
  ASSERT_LT(qt, rows.size());
  QTest::keyClick(rows[qt], Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stack.depth() == 2; }, test::kEventWaitMs));
  auto* text = stack.top()->findChild<QPlainTextEdit*>(QStringLiteral("settings-license-text"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("The Qt Company")));
}

}  // namespace
