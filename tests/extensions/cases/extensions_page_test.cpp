/*
 * Drives the extensions page as a user would, with real widgets and the app's providers in a
 * container. Clicks on toggles, menus and sheet buttons reach the extension manager through the
 * page, and the tests then compare the manager's state with what the rows, banner, sheets and
 * messages show. Results that arrive through the event loop are waited for, not read straight
 * after the click. The clock stands still, and links go to a launcher that records them. The site
 * labels and the icon badge are checked without opening the page.
 */
#include "app_container.h"
#include "event_wait.h"

#include "foundation/clock.h"
#include "run_task.h"
#include "varnel/app/built_in_extensions.h"
#include "varnel/app/extension_manager_notifier.h"
#include "varnel/extensions/add_extension_sheet.h"
#include "varnel/extensions/extension_details_sheet.h"
#include "varnel/extensions/extension_icon_badge.h"
#include "varnel/extensions/extension_page_rules.h"
#include "varnel/extensions/extension_row.h"
#include "varnel/extensions/extensions_page.h"
#include "varnel/extensions/store_compatibility_card.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/toggle_switch.h"
#include "varnel_platform/fake_url_launcher.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::ExtensionPermission;
using varnel::VarnelExtension;
using varnel::app::BuiltInExtensions;
using varnel::app::ExtensionManagerNotifier;
using varnel::extensions::AddExtensionSheet;
using varnel::extensions::ExtensionPageRules;
using varnel::extensions::ExtensionRow;
using varnel::extensions::ExtensionsPage;
using varnel::extensions::StoreCompatibilityCard;

class ExtensionsPageTest : public ::testing::Test {
 protected:
  ExtensionsPageTest() {
    app_.installOn(container_);
    // Overridden before a test builds its page. The lambda holds its own shared pointer, so the
    // page gets the very launcher whose answers and records the test handles.
    container_.overrideWith(
        varnel::platform::urlLauncherProvider,
        [launcher = launcher_](foundation::Ref&) -> std::shared_ptr<varnel::platform::UrlLauncher> {
          return launcher;
        });
  }

  ExtensionManagerNotifier& manager() { return *container_.read(varnel::app::extensionManagerProvider); }

  // Returns once the manager has read its stored list, so a test can look up the rows of the
  // built-ins right away.
  ExtensionsPage& open() {
    page_ = std::make_unique<ExtensionsPage>(container_);
    page_->resize(820, 700);
    page_->show();
    test::runTask(manager().loaded());
    return *page_;
  }
  // Gives null for an id that has no row, which is how a test sees that an extension has left the
  // page.
  ExtensionRow* row(const QString& id) {
    for (ExtensionRow* row : page_->rows()) {
      if (row->extension().manifest.id == id) return row;
    }
    return nullptr;
  }
  QStringList menuEntries(ExtensionRow* row) {
    QStringList out;
    for (QAction* action : row->optionsMenu()->actions()) out.append(action->text());
    return out;
  }
  // Finds the entry by its data value and not by the text shown, so "details" picks "Details &
  // permissions". If no entry carries the value nothing happens, and the test fails at its next
  // wait.
  void trigger(ExtensionRow* row, const QString& value) {
    for (QAction* action : row->optionsMenu()->actions()) {
      if (action->data().toString() == value) action->trigger();
    }
  }
  // The sheet appears some time after the click, so it is waited for. Once the page has closed a
  // sheet, the next one has to be fetched with a new call.
  AddExtensionSheet& addSheet() {
    page_->addButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return page_->addSheet() != nullptr; }, test::kEventWaitMs));
    return *page_->addSheet();
  }
  bool messageShown(const QString& text) {
    return QTest::qWaitFor([&] { return page_->messages()->shownText() == text; }, test::kEventWaitMs);
  }

  // Given in microseconds. An extension added through the sheet takes its id from this number, so
  // the tests expect "user.1714567890123456".
  foundation::FakeClock clock_{foundation::Time::fromMicrosecondsSinceEpoch(1'714'567'890'123'456)};
  foundation::ClockOverride clockOverride_{clock_};
  test::AppContainer app_;
  std::shared_ptr<varnel::platform::FakeUrlLauncher> launcher_ =
      std::make_shared<varnel::platform::FakeUrlLauncher>();
  foundation::ProviderContainer container_;
  // Built on container_, so it is declared after it and destroyed before it.
  std::unique_ptr<ExtensionsPage> page_;
};

TEST_F(ExtensionsPageTest, BeforeTheFirstReadOnlyTheBannerShowsAndThenItCountsTheSwitchedOn) {
  // The hold is set before the page exists, so that nothing the page does can complete the first
  // read ahead of it.
  app_.held.holdNext();
  page_ = std::make_unique<ExtensionsPage>(container_);
  // The total is 0 and not 3, because even the built-ins are not listed until the stored list has
  // been read.
  EXPECT_TRUE(page_->bannerText().endsWith(u" 0 of 0 enabled."));
  EXPECT_TRUE(page_->rows().isEmpty());
  app_.held.release();
  test::runTask(manager().loaded());
  row(BuiltInExtensions::kHighlightLinksId)->toggle()->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return page_->bannerText().endsWith(u" 1 of 3 enabled."); }, test::kEventWaitMs));
  EXPECT_TRUE(page_->bannerText().startsWith(u"These are not Chrome extensions. Each one may run"));
  // Index 1 is the highlight-links extension, second of the built-ins. The manager and the switch
  // on the row must agree.
  EXPECT_TRUE(manager().state()[1].enabled);
  EXPECT_TRUE(row(BuiltInExtensions::kHighlightLinksId)->toggle()->isChecked());
}

TEST_F(ExtensionsPageTest, SiteAccessReadsFromThePatterns) {
  // A star among the patterns is enough for all sites, even behind a narrower one. A single
  // pattern is shown as it is, and two are given as a count.
  const struct {
    QStringList patterns;
    const char* label;
  } cases[] = {
      {{"example.com", "*"}, "Runs on all sites"},
      {{}, "No site access"},
      {{"example.com"}, "Runs on example.com"},
      {{"a.example", "b.example"}, "Runs on 2 sites"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtensionPageRules::siteAccessLabel(c.patterns), c.label);
}

TEST_F(ExtensionsPageTest, TheAddSheetChecksItsRulesInOrderAndAddsTheExtensionBuiltFromThem) {
  open();
  AddExtensionSheet& sheet = addSheet();
  EXPECT_EQ(sheet.patternField()->text(), "*");
  // The first row breaks all three rules and must show the name's error alone, so the name is
  // checked first. The other rows break one rule each. Text made only of spaces or line breaks
  // counts as missing.
  const struct {
    const char* name;
    const char* pattern;
    const char* script;
    const char* error;
  } refused[] = {
      {"   ", "", "", "Give your extension a name."},
      {"Tint", "  ", "x();", "Enter a site pattern, or * for every site."},
      {"Tint", "example.com", " \n ", "An extension needs a script to run."},
  };
  for (const auto& c : refused) {
    sheet.nameField()->setText(QString::fromUtf8(c.name));
    sheet.patternField()->setText(QString::fromUtf8(c.pattern));
    sheet.scriptField()->setPlainText(QString::fromUtf8(c.script));
    sheet.addButton()->click();
    EXPECT_EQ(sheet.shownError(), c.error);
  }
  // Still only the three built-ins: a refused sheet adds nothing.
  EXPECT_EQ(manager().state().size(), 3);

  // The fields are given with space around them to show that it is trimmed: "  Tint  " is stored
  // as "Tint". A description of spaces alone counts as none and gets the default text.
  sheet.nameField()->setText(QStringLiteral("  Tint  "));
  sheet.descriptionField()->setText(QStringLiteral("   "));
  sheet.patternField()->setText(QStringLiteral(" example.com "));
  sheet.scriptField()->setPlainText(QStringLiteral("\n  document.body.style.background = 'red';\n"));
  sheet.addButton()->click();
  EXPECT_TRUE(messageShown(QStringLiteral("Added \"Tint\". It runs on matching pages now.")));
  // The sheet closes only after a successful add; after each refusal above it stayed open and
  // could be filled in again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->addSheet() == nullptr; }, test::kEventWaitMs));
  ASSERT_EQ(manager().state().size(), 4);
  const VarnelExtension added = manager().state().last();
  EXPECT_EQ(added.manifest.id, "user.1714567890123456");
  EXPECT_EQ(added.manifest.name, "Tint");
  EXPECT_EQ(added.manifest.description, "Your extension.");
  EXPECT_EQ(added.manifest.author, "You");
  EXPECT_EQ(added.manifest.icon, QStringLiteral("\U0001F9E9"));
  EXPECT_EQ(added.manifest.permissions, QList{ExtensionPermission::activeTab});
  EXPECT_EQ(added.manifest.hostPermissions, QStringList{"example.com"});
  EXPECT_EQ(added.manifest.contentScript, "document.body.style.background = 'red';");
  EXPECT_TRUE(added.enabled);
  EXPECT_EQ(row(added.manifest.id)->meta(), "Runs on example.com");

  AddExtensionSheet& again = addSheet();
  EXPECT_TRUE(again.nameField()->text().isEmpty()) << "a new sheet starts over";
  EXPECT_EQ(again.patternField()->text(), "*");
  again.nameField()->setText(QStringLiteral("Same instant"));
  again.scriptField()->setPlainText(QStringLiteral("x();"));
  again.addButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return again.shownError() == ExtensionPageRules::kAlreadyExists; },
                              test::kEventWaitMs))
      << "the clock stood still, so the id is taken";
  // The refused add leaves the three built-ins and "Tint", with no second entry under the same id.
  EXPECT_EQ(manager().state().size(), 4);
}

// A window 720 px high at 130 %: the script field scrolls above the button instead of running under it.
TEST_F(ExtensionsPageTest, TheAddSheetsFieldsScrollAboveItsButtonInALowWindowAtALargeTextSize) {
  // Built by hand and not through open(), because the text size is set before the page is first
  // shown.
  page_ = std::make_unique<ExtensionsPage>(container_);
  page_->resize(1280, 620);
  varnel::design::TextScale::apply(page_.get(), 1.3);
  page_->show();
  test::runTask(manager().loaded());
  AddExtensionSheet& sheet = addSheet();
  QPlainTextEdit* script = sheet.scriptField();
  QAbstractButton* submit = sheet.addButton();
  // Once the sheet has slid all the way up.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return submit->mapTo(page_.get(), QPoint(0, submit->height())).y() <= page_->height() - 24; },
      test::kEventWaitMs));
  // Handles the events still queued, so that the scroll range read next fits the final layout. The
  // second call does the same for the scrolling itself.
  QCoreApplication::processEvents();
  // Scrolled to its end, as far as the user can.
  if (auto* scroll = sheet.findChild<QScrollArea*>())
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  // The visible region leaves out what the scroll area clips, so equal heights mean the field is
  // shown in full. The check below it measures both edges from the sheet: the field's bottom may
  // touch the button's top but not pass it.
  EXPECT_EQ(script->visibleRegion().boundingRect().height(), script->height());
  EXPECT_LE(script->mapTo(&sheet, QPoint(0, script->height())).y(), submit->mapTo(&sheet, QPoint()).y());
  varnel::design::TextScale::apply(page_.get(), 1.0);
}

TEST_F(ExtensionsPageTest, DetailsShowPermissionsSitesAndTheScriptAndOnlyUserExtensionsCanBeRemoved) {
  open();
  // The 1 passed with the fields becomes the id "user.1" looked up below. No script is given,
  // which both the row and the details sheet have to say.
  test::runTask(manager().addCustom(
      ExtensionPageRules::manifestFor({QStringLiteral("Mine"), {}, QStringLiteral("*.example.com"), {}}, 1)));
  ExtensionRow* builtIn = row(BuiltInExtensions::kNightTintId);
  ASSERT_NE(builtIn, nullptr);
  EXPECT_EQ(menuEntries(builtIn), QStringList{"Details & permissions"});
  ExtensionRow* mine = row(QStringLiteral("user.1"));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(menuEntries(mine), (QStringList{"Details & permissions", "Remove"}));
  EXPECT_EQ(mine->meta(), "Runs on *.example.com  ·  No script");

  trigger(mine, QStringLiteral("details"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->detailsSheet() != nullptr; }, test::kEventWaitMs));
  const QStringList texts = page_->detailsSheet()->shownTexts();
  // Each text only has to be present; neither the order nor further texts on the sheet matter.
  for (const char* expected :
       {"Version 1.0.0  ·  You", "PERMISSIONS", "Active tab",
        "Read and change the page you are currently viewing.", "SITE ACCESS", "*.example.com", "WHAT IT RUNS",
        "This extension declares no content script, so it does nothing on a page yet."}) {
    EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
  }

  // The entry removes the extension without a further question: the list goes from 4 back to 3
  // with no other click.
  trigger(mine, QStringLiteral("remove"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return manager().state().size() == 3; }, test::kEventWaitMs));
  EXPECT_EQ(row(QStringLiteral("user.1")), nullptr);
}

TEST_F(ExtensionsPageTest, TheBuiltInsShowTheirScriptsInTheirDetails) {
  open();
  trigger(row(BuiltInExtensions::kNightTintId), QStringLiteral("details"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_->detailsSheet() != nullptr; }, test::kEventWaitMs));
  const QStringList texts = page_->detailsSheet()->shownTexts();
  EXPECT_TRUE(texts.contains(QStringLiteral("Every site you visit")));
  EXPECT_TRUE(texts.contains(QStringLiteral("All sites")));
  // The night tint is the first of the built-in manifests. The sheet shows a script without the
  // space around it, so the manifest's text is trimmed before the comparison.
  EXPECT_TRUE(texts.contains(BuiltInExtensions::manifests().first().contentScript->trimmed()));
}

TEST_F(ExtensionsPageTest, ALinkTheDesktopRefusesToOpenIsReported) {
  // Set before the page opens, so both links below are refused.
  launcher_->setAnswer(false);
  open();
  page_->storeCard()->walletButton()->click();
  EXPECT_TRUE(messageShown(ExtensionsPage::kLinkFailed));
  page_->storeCard()->storeButton()->click();
  // A refused link is recorded all the same, so both addresses are there, in the order of the
  // clicks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return launcher_->opened().size() == 2; }, test::kEventWaitMs));
  EXPECT_EQ(launcher_->opened(),
            (QList<QUrl>{StoreCompatibilityCard::kWalletDownload, StoreCompatibilityCard::kWebStore}));
}

// A private-use character has no glyph in any font: the badge shows the puzzle piece, not an empty box.
TEST(ExtensionIconBadge, ShowsTheIconTextOnlyWhenAFontDrawsIt) {
  const struct {
    std::optional<QString> icon;
    QString shown;
  } cases[] = {
      {QStringLiteral(" AB "), QStringLiteral("AB")},
      {QStringLiteral("\uE000"), QString()},
      {QStringLiteral("A\uE000"), QString()},
      {QStringLiteral("   "), QString()},
      {std::nullopt, QString()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(varnel::extensions::ExtensionIconBadge(c.icon, 40).iconText(), c.shown)
        << c.icon.value_or("none").toStdString();
  }
}

}  // namespace
