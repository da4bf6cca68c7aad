/*
 * Tests the settings page as a user meets it: choosing categories, searching, going back, changing
 * preferences and resetting them. Tests find widgets by object name or type, act on them, and
 * compare what the page shows with the state of the notifiers in the same container. Where a test
 * needs a certain starting value, it stores it through the notifier before opening the page. Many
 * changes are saved asynchronously, so such results are polled for instead of being read once. The
 * reset tests reuse the page fixture and add the confirmation step.
 */
#include "varnel/pages/settings/settings_page.h"
#include "app_container.h"
#include "event_wait.h"
#include "foundation/provider_container.h"
#include "foundation/secure_storage/memory_secure_storage.h"
#include "run_task.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/secure_storage_provider.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel/pages/privacy_center_content.h"
#include "varnel/pages/settings/reset_section.h"
#include "varnel/pages/settings/save_preference.h"
#include "varnel/pages/settings/settings_confirm_dialog.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel/pages/settings/settings_shell.h"
#include "varnel/pages/settings/wallpaper_preview.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/theme_applier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varnel::pages::SettingsPage;
using varnel::pages::SettingsSection;
using varnel::pages::SettingsShell;

// Holds the container, the in-memory application behind it and a record of the internal pages that
// the settings page asked to open.
class SettingsPageTest : public ::testing::Test {
 protected:
  SettingsPageTest() {
    app_.installOn(container_);
    // The account category opens first and reads the account session: from memory, never a keyring.
    container_.overrideWith(varnel::app::secureStorageProvider,
                            [](foundation::Ref&) -> std::shared_ptr<foundation::SecureStorage> {
                              return std::make_shared<foundation::MemorySecureStorage>();
                            });
  }

  // The width selects the layout: below 900 pixels it is the list, from 900 on it is the sidebar.
  // The callback writes to opened_ through this fixture, so the page must not outlive the test.
  std::unique_ptr<SettingsPage> open(int width) {
    auto page = std::make_unique<SettingsPage>(
        container_, varnel::browser::SiteDataCommands{},
        [this](varnel::browser::InternalPage page) { opened_.push_back(page); });
    page->resize(width, 700);
    page->show();
    return page;
  }

  // Returns null when nothing has that name and type, so tests use it to prove that a widget is
  // absent as well as to reach one.
  template <typename T = QWidget>
  static T* find(const QWidget& page, const QString& name) {
    return page.findChild<T*>(name);
  }

  // Sends a mouse press and release to the centre of the widget, which therefore needs its final
  // size first. A null widget fails the test but returns from this helper only.
  static void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    // Rows built a moment ago get their size once the pending layout requests are handled.
    QApplication::processEvents();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }

  test::AppContainer app_;
  foundation::ProviderContainer container_;
  std::vector<varnel::browser::InternalPage> opened_;
};

// Tests both sides of the limit. The sidebar exists in both layouts and is merely hidden in the
// narrow one, whereas the category rows of the list are missing from the wide one.
TEST_F(SettingsPageTest, NineHundredPixelsIsTheWideLayoutAndOneLessIsTheList) {
  auto wide = open(900);
  EXPECT_TRUE(find(*wide, QStringLiteral("settings-sidebar"))->isVisible());
  EXPECT_NE(find(*wide, QStringLiteral("settings-nav-account")), nullptr);
  EXPECT_NE(find(*wide, QStringLiteral("settings-section-title")), nullptr);
  EXPECT_EQ(find(*wide, QStringLiteral("settings-category-account")), nullptr);

  auto narrow = open(899);
  EXPECT_FALSE(find(*narrow, QStringLiteral("settings-sidebar"))->isVisible());
  EXPECT_NE(find(*narrow, QStringLiteral("settings-category-account")), nullptr);
  EXPECT_EQ(narrow->shell()->header()->titleLabel()->text(), QStringLiteral("Settings"));
}

// A window 720 px high at 130 %: each row keeps the height its text needs, and the sidebar scrolls to
// the last of them.
TEST_F(SettingsPageTest, TheSidebarRowsKeepTheirHeightAndScrollInALowWindowAtALargeTextSize) {
  // Built by hand instead of through open(), because the height matters here and the text size has
  // to be applied before the page is first shown.
  auto page = std::make_unique<varnel::pages::SettingsPage>(container_, varnel::browser::SiteDataCommands{},
                                                            [](varnel::browser::InternalPage) {});
  page->resize(1280, 620);
  varnel::design::TextScale::apply(page.get(), 1.3);
  page->show();
  QApplication::processEvents();
  QList<QWidget*> rows;
  for (QWidget* row : page->findChildren<QWidget*>()) {
    // Hidden rows are skipped, since a row that was never laid out has no meaningful height to
    // compare.
    if (row->objectName().startsWith(u"settings-nav-") && row->isVisible()) rows.append(row);
  }
  ASSERT_GT(rows.size(), 10);
  for (QWidget* row : rows) {
    EXPECT_GE(row->height(), row->sizeHint().height()) << row->objectName().toStdString();
  }
  QWidget* last = rows.last();
  if (auto* scroll = find(*page, QStringLiteral("settings-sidebar"))->findChild<QScrollArea*>())
    scroll->ensureWidgetVisible(last, 0, 0);
  QApplication::processEvents();
  // The visible region is cut off by the scroll area around the row, so it reaches the full row
  // height only when the row is scrolled completely into view.
  EXPECT_EQ(last->visibleRegion().boundingRect().height(), last->height());
  varnel::design::TextScale::apply(page.get(), 1.0);
}

// The mark heads the sidebar in the accent with its "V" on it, in dark as in light: drawn in the text
// colour it was a blank white square on a dark theme.
TEST_F(SettingsPageTest, TheSidebarLogoIsTheAccentBadgeInBothThemes) {
  for (const bool dark : {false, true}) {
    auto page = open(1200);
    const varnel::design::VarnelTheme theme =
        dark ? varnel::design::varnelDarkTheme() : varnel::design::varnelLightTheme();
    varnel::design::applyTheme(page.get(), theme);
    QApplication::processEvents();
    QWidget* sidebar = find(*page, QStringLiteral("settings-sidebar"));
    ASSERT_NE(sidebar, nullptr);
    // The logo is reached by position: the first item of the sidebar is the brand layout, and the
    // first item of that is the logo. Putting anything before either of them breaks this lookup.
    QLayoutItem* brand = sidebar->layout()->itemAt(0);
    ASSERT_NE(brand->layout(), nullptr);
    QWidget* logo = brand->layout()->itemAt(0)->widget();
    ASSERT_NE(logo, nullptr);
    // The pixel positions read below only make sense for a badge of exactly this size.
    ASSERT_EQ(logo->size(), QSize(32, 32));
    const QImage image = logo->grab().toImage();
    const QPalette palette = varnel::design::paletteFor(theme);
    // The badge beside the stroke, and the foot of the "V".
    EXPECT_EQ(image.pixelColor(3, 16).rgb(), palette.color(QPalette::Highlight).rgb()) << "dark " << dark;
    EXPECT_EQ(image.pixelColor(16, 23).rgb(), palette.color(QPalette::HighlightedText).rgb())
        << "dark " << dark;
  }
}

TEST_F(SettingsPageTest, NarrowBackReturnsToTheListBeforeLeavingThePage) {
  auto page = open(600);
  // Opening a category in the narrow layout replaces the list: the header takes the category title
  // and a back button, and the search field is hidden.
  click(find(*page, QStringLiteral("settings-category-tabs")));
  EXPECT_EQ(page->selected(), SettingsSection::tabs);
  EXPECT_EQ(page->shell()->header()->titleLabel()->text(), QStringLiteral("Tabs and browsing"));
  EXPECT_EQ(page->shell()->header()->backButton()->toolTip(), QStringLiteral("Back to settings"));
  EXPECT_FALSE(page->shell()->searchField()->isVisible());

  // True means the page used the request itself, here to return to the list. The second request
  // finds the list already showing and gives false, which leaves it to the caller to act.
  EXPECT_TRUE(page->handleBackRequest());
  EXPECT_NE(find(*page, QStringLiteral("settings-category-tabs")), nullptr);
  EXPECT_EQ(page->shell()->header()->titleLabel()->text(), QStringLiteral("Settings"));
  EXPECT_FALSE(page->handleBackRequest());
}

// The sidebar stays beside the open category, so there is no list to return to, and the request is
// passed on even after a category was chosen.
TEST_F(SettingsPageTest, WideLayoutNeverHoldsTheBackRequest) {
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-downloads")));
  EXPECT_EQ(page->selected(), SettingsSection::downloads);
  EXPECT_FALSE(page->handleBackRequest());
}

// The column is the content width minus 40, with a limit of 1040. Content 900 wide gives 860;
// content 1400 wide would give 1360 and is held at 1040. Two different categories are opened at
// each width to show that what they hold has no influence.
TEST_F(SettingsPageTest, TheWideColumnTakesTheWidthThereIsUpTo1040PixelsCentredWhateverItHolds) {
  for (const int width : {1200, 1800}) {
    auto page = open(width);
    for (const char* id : {"languages", "about"}) {
      SCOPED_TRACE(std::string(id) + " at " + std::to_string(width));
      click(find(*page, QStringLiteral("settings-nav-") + QLatin1String(id)));
      QApplication::processEvents();
      const QWidget* content = find(*page, QStringLiteral("settings-content"));
      const QWidget* heading = find(*page, QStringLiteral("settings-section-title"));
      ASSERT_TRUE(content && heading);
      // The heading sits directly in the column, so its parent is the widget to measure.
      const QWidget* column = heading->parentWidget();
      // The content's side margins are 20 pixels each.
      EXPECT_EQ(column->width(), std::min(1040, content->width() - 40));
      // Two pixels of tolerance cover the rounding of whole-number centres.
      EXPECT_NEAR(column->geometry().center().x(), content->width() / 2, 2);
    }
  }
}

TEST_F(SettingsPageTest, SearchListsMatchesAndChoosingOneClearsTheQuery) {
  auto page = open(1200);
  QLineEdit* field = page->shell()->searchField();
  QTest::keyClicks(field, QStringLiteral("theme"));
  EXPECT_NE(find(*page, QStringLiteral("settings-category-appearance")), nullptr);
  EXPECT_EQ(find(*page, QStringLiteral("settings-category-privacy")), nullptr);
  EXPECT_TRUE(find(*page, QStringLiteral("settings-search-clear"))->isVisible());

  // Choosing a result ends the search: both the text in the field and the query kept by the shell
  // must be empty, or the result list would stay in front of the category.
  click(find(*page, QStringLiteral("settings-category-appearance")));
  EXPECT_EQ(page->selected(), SettingsSection::appearance);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(page->shell()->query().isEmpty());

  QTest::keyClicks(field, QStringLiteral("xyz"));
  EXPECT_NE(find(*page, QStringLiteral("settings-no-match")), nullptr);
}

// Spaces alone do not filter, so the open section stays. The field still holds three characters,
// though, so the clear button has to be offered, and it goes away once the field is empty.
TEST_F(SettingsPageTest, BlankQueryInTheWideLayoutKeepsTheSectionButShowsClear) {
  auto page = open(1200);
  QTest::keyClicks(page->shell()->searchField(), QStringLiteral("   "));
  EXPECT_NE(find(*page, QStringLiteral("settings-section-title")), nullptr);
  EXPECT_TRUE(find(*page, QStringLiteral("settings-search-clear"))->isVisible());
  click(find(*page, QStringLiteral("settings-search-clear")));
  EXPECT_TRUE(page->shell()->searchField()->text().isEmpty());
  EXPECT_FALSE(find(*page, QStringLiteral("settings-search-clear"))->isVisible());
}

TEST_F(SettingsPageTest, ALinkToAnotherCategoryOpensItAtTheTopInBothLayouts) {
  for (const int width : {600, 1200}) {
    auto page = open(width);
    // A height of 160 makes the content longer than its view. If everything fitted, the scroll bar
    // would have no range and the check for 0 at the end would prove nothing.
    page->resize(width, 160);
    if (width < SettingsShell::kWideFrom) {
      click(find(*page, QStringLiteral("settings-category-tabs")));
    } else {
      click(find(*page, QStringLiteral("settings-nav-tabs")));
    }
    QScrollBar* bar = page->shell()->contentScroll()->verticalScrollBar();
    // Starts from the bottom, so that a position of 0 afterwards can only come from opening the
    // other category.
    bar->setValue(bar->maximum());
    const auto links = page->findChildren<varnel::pages::SettingsLink*>();
    // The category can hold several links, so the right one is picked by its accessible name.
    auto manage = std::find_if(links.begin(), links.end(), [](QWidget* link) {
      return link->accessibleName() == QStringLiteral("Manage browsing data");
    });
    ASSERT_NE(manage, links.end());
    click(*manage);
    EXPECT_EQ(page->selected(), SettingsSection::privacy);
    EXPECT_TRUE(page->shell()->showingDetail());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, test::kEventWaitMs));
  }
}

TEST_F(SettingsPageTest, HistorySwitchChangesOnlyThatSetting) {
  auto privacy = container_.read(varnel::app::privacySettingsProvider);
  test::runTask(privacy->ready());
  // Kept as a value of its own, so the later change does not alter it and the other fields can be
  // compared with how they were.
  const varnel::PrivacySettings before = privacy->state();
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-tabs")));
  auto* toggle = find<QAbstractButton>(*page, QStringLiteral("settings-switch-record-history"));
  ASSERT_NE(toggle, nullptr);
  // Recording history has to be on at the start; otherwise the click would switch it on and the
  // wait below would fail.
  ASSERT_TRUE(toggle->isChecked());
  toggle->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !privacy->state().recordHistory; }, test::kEventWaitMs));
  EXPECT_EQ(privacy->state().showRecentBrowsing, before.showRecentBrowsing);
  EXPECT_EQ(privacy->state().cloudAiEnabled, before.cloudAiEnabled);
  EXPECT_EQ(privacy->state().searchMeasurementEnabled, before.searchMeasurementEnabled);
}

TEST_F(SettingsPageTest, UnknownTranslationCodeStaysSelectedAsItsOwnEntry) {
  auto target = container_.read(varnel::app::translateTargetProvider);
  test::runTask(target->ready());
  // Stored before the page opens, so the picker is built with a code that is not among its usual
  // entries.
  test::runTask(target->setTarget(QStringLiteral("nl")));
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-languages")));
  auto* picker = find<QComboBox>(*page, QStringLiteral("settings-translate-nl"));
  ASSERT_NE(picker, nullptr);
  // The 12 usual languages plus one entry for "nl", labelled with its code.
  EXPECT_EQ(picker->count(), 13);
  EXPECT_EQ(picker->currentText(), QStringLiteral("nl"));
}

TEST_F(SettingsPageTest, ChoosingAnEngineStoresIt) {
  auto engine = container_.read(varnel::app::searchEngineProvider);
  test::runTask(engine->ready());
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-search")));
  // This build has no Olvek cloud: a profile that never chose searches with Google, and the Olvek
  // row says what it needs.
  auto* google = find<QAbstractButton>(*page, QStringLiteral("settings-engine-google"));
  ASSERT_NE(google, nullptr);
  EXPECT_TRUE(google->isChecked());
  QStringList texts;
  for (const QLabel* label : page->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Official Olvek intelligent web search (needs an Olvek cloud)")));
  find<QAbstractButton>(*page, QStringLiteral("settings-engine-duckduckgo"))->click();
  // Read straight after the click with no wait, so the notifier has to take the new engine before
  // click() returns.
  EXPECT_EQ(engine->state(), QStringLiteral("duckduckgo"));
}

TEST_F(SettingsPageTest, LinkCardsOpenTheirPages) {
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-passwords")));
  // Takes the first link found on the page, so this relies on that being the link of the category
  // just opened. The order in opened_ then shows that each link led to its own page.
  click(page->findChild<varnel::pages::SettingsLink*>());
  click(find(*page, QStringLiteral("settings-nav-extensions")));
  click(page->findChild<varnel::pages::SettingsLink*>());
  EXPECT_EQ(opened_, (std::vector{varnel::browser::InternalPage::passwordVault,
                                  varnel::browser::InternalPage::extensions}));
}

TEST_F(SettingsPageTest, ThemeAndAccentShowOnlyTheStoredChoice) {
  auto theme = container_.read(varnel::app::themeModeProvider);
  auto appearance = container_.read(varnel::app::appearanceSettingsProvider);
  test::runTask(theme->ready());
  test::runTask(appearance->ready());
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-appearance")));
  const auto option = [&](const char* mode) {
    return find<QAbstractButton>(*page, QStringLiteral("settings-theme-") + QLatin1String(mode));
  };
  option("dark")->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return theme->state() == varnel::app::ThemeMode::dark; }, test::kEventWaitMs));
  EXPECT_TRUE(option("dark")->isChecked());
  EXPECT_FALSE(option("system")->isChecked());
  EXPECT_FALSE(option("light")->isChecked());
  // Clicking the chosen option again must not clear it, as a plain checkable button would do. The
  // short wait gives a late update time to undo the choice.
  option("dark")->click();
  QTest::qWait(20);
  EXPECT_TRUE(option("dark")->isChecked());

  // The name holds the colour as a decimal number: 0xFFCA2870 is looked up as
  // "settings-accent-4291438704".
  const auto swatch = [&](quint32 accent) {
    return find<QAbstractButton>(*page, QStringLiteral("settings-accent-") + QString::number(accent));
  };
  swatch(0xFFCA2870)->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return appearance->state().accent == 0xFFCA2870; }, test::kEventWaitMs));
  EXPECT_TRUE(swatch(0xFFCA2870)->isChecked());
  EXPECT_FALSE(swatch(0xFF5748FF)->isChecked());

  // From here on writes fail. The page has to report it, and the mark must stay on the accent that
  // was stored before, not on the one just clicked.
  app_.prefs.setFailWrites(true);
  swatch(0xFF2563EB)->click();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return page->messages()->shownText() == varnel::pages::kPreferenceNotSaved; },
                      test::kEventWaitMs));
  EXPECT_FALSE(swatch(0xFF2563EB)->isChecked());
  EXPECT_TRUE(swatch(0xFFCA2870)->isChecked());
}

TEST_F(SettingsPageTest, TheBackgroundCardShowsTheCurrentWallpaperAndFollowsTheChoiceInThePicker) {
  auto wallpaper = container_.read(varnel::app::wallpaperIdProvider);
  test::runTask(wallpaper->ready());
  test::runTask(wallpaper->setWallpaper(QStringLiteral("alpine")));
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-appearance")));
  // What the card shows: the preview's picture and the link's title.
  const auto shown = [&] {
    auto* preview =
        find<varnel::pages::WallpaperPreview>(*page, QStringLiteral("settings-wallpaper-preview"));
    auto* link = find(*page, QStringLiteral("settings-wallpaper"));
    QStringList texts;
    if (link)
      for (QLabel* label : link->findChildren<QLabel*>()) texts.append(label->text());
    return std::pair(preview ? preview->assetPath() : QStringLiteral("none"), texts.value(0));
  };
  EXPECT_EQ(shown(), std::pair(QStringLiteral("assets/images/wallpaper_alpine.jpg"),
                               QStringLiteral("Alpine Horizon")));
  EXPECT_EQ(find(*page, QStringLiteral("settings-wallpaper-preview"))->height(),
            varnel::pages::WallpaperPreview::kHeight);

  click(find(*page, QStringLiteral("settings-wallpaper")));
  // The picker is searched for from the window and not from the page, because it need not be a
  // child of the page. The pointer is set inside the wait and used for the click after it.
  QWidget* cosmic = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        cosmic = page->window()->findChild<QWidget*>(QStringLiteral("wallpaper-cosmic"));
        return cosmic && cosmic->isVisible();
      },
      test::kEventWaitMs));
  click(cosmic);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return shown() == std::pair(QStringLiteral("assets/images/wallpaper_cosmic.jpg"),
                                    QStringLiteral("Deep Cosmic Indigo"));
      },
      test::kEventWaitMs));

  // An id that no wallpaper has gives no picture and the name "Paper", and the open card must
  // follow that change too.
  test::runTask(wallpaper->setWallpaper(QStringLiteral("retired")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == std::pair(QString(), QStringLiteral("Paper")); },
                              test::kEventWaitMs));
}

// Compares the widget itself, not its contents: the same object must still be there after a
// setting changes, so the category was updated in place and not rebuilt.
TEST_F(SettingsPageTest, ThePrivacyCategoryKeepsItsPrivacyCenterWhileItsSwitchesChange) {
  auto privacy = container_.read(varnel::app::privacySettingsProvider);
  test::runTask(privacy->ready());
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-privacy")));
  auto* center = page->findChild<varnel::pages::PrivacyCenterContent*>();
  ASSERT_NE(center, nullptr);
  // Waiting for the first load keeps that load from being mixed up with the effect of the change
  // below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return center->isLoaded(); }, test::kEventWaitMs));
  test::runTask(privacy->update(varnel::PrivacySettingsChanges{.recordHistory = false}));
  // Leaves time for a rebuild to happen, since there is no signal for one that does not.
  QTest::qWait(50);
  EXPECT_EQ(page->findChild<varnel::pages::PrivacyCenterContent*>(), center);
}

// Adds the step that the reset tests share: pressing restore and agreeing to the question.
class ResetSectionTest : public SettingsPageTest {
 protected:
  // The reset category must already be open, because the section is looked up on the page. It
  // returns once the confirm button is clicked, so callers wait for the message that tells how the
  // reset ended.
  void confirm(SettingsPage& page) {
    auto* section = page.findChild<varnel::pages::ResetSection*>();
    ASSERT_NE(section, nullptr);
    section->restoreButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section->question() && section->question()->isVisible(); },
                                test::kEventWaitMs));
    section->question()->confirmButton()->click();
  }
};

TEST_F(ResetSectionTest, RestoresThePersonalPreferences) {
  auto theme = container_.read(varnel::app::themeModeProvider);
  auto engine = container_.read(varnel::app::searchEngineProvider);
  auto translate = container_.read(varnel::app::translateTargetProvider);
  auto appearance = container_.read(varnel::app::appearanceSettingsProvider);
  // All four preferences are moved away from their defaults first, so each check at the end proves
  // a real change.
  test::runTask(theme->setMode(varnel::app::ThemeMode::dark));
  test::runTask(engine->setEngine(QStringLiteral("bing")));
  test::runTask(translate->setTarget(QStringLiteral("de")));
  test::runTask(appearance->ready());
  test::runTask(appearance->setTextScale(1.3));
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-reset")));
  confirm(*page);
  // The states below are read once, without waiting, so this message may only appear after the
  // last preference has been restored.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return page->messages()->shownText() == QStringLiteral("Default preferences restored."); },
      test::kEventWaitMs));
  EXPECT_EQ(theme->state(), varnel::app::ThemeMode::system);
  EXPECT_EQ(engine->state(), QStringLiteral("google"));
  EXPECT_EQ(translate->state(), QStringLiteral("en"));
  EXPECT_DOUBLE_EQ(appearance->state().textScale, 1.0);
}

// The default engine depends on the build: one with a cloud of its own searches with Olvek. A reset
// forgets the user's choice instead of writing down this build's default, so a later build with a cloud
// does not read "google" as a choice of the user's.
TEST_F(ResetSectionTest, ForgetsTheSearchEngineChoiceInsteadOfStoringTheDefault) {
  const QString key = QString::fromLatin1(varnel::storage::LocalStore::kSearchEngineKey);
  auto engine = container_.read(varnel::app::searchEngineProvider);
  test::runTask(engine->setEngine(QStringLiteral("bing")));
  // Proves that the choice reached the preferences, so that its absence later is the work of the
  // reset.
  ASSERT_EQ(app_.prefs.getString(key), QStringLiteral("bing"));
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-reset")));
  confirm(*page);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return page->messages()->shownText() == QStringLiteral("Default preferences restored."); },
      test::kEventWaitMs));
  // The key itself must be gone. Checking the state alone would not do, since a stored "google"
  // gives the same state as no choice at all.
  EXPECT_FALSE(app_.prefs.contains(key)) << app_.prefs.getString(key).value_or(QString()).toStdString();
  EXPECT_EQ(engine->state(), varnel::browser::SearchEngineRegistry::defaultEngine().id);

  // With a cloud address in place and nothing stored, the store answers "olvek". Had the reset
  // written "google", that would be read as the user's choice.
  const varnel::services::OlvekCloudOriginOverride cloud(QUrl(QStringLiteral("https://cloud.example")));
  EXPECT_EQ(test::runTask(app_.store->searchEngine()), QStringLiteral("olvek"));
}

TEST_F(ResetSectionTest, AFailingStepStopsTheRestWithTheFailureSentence) {
  auto theme = container_.read(varnel::app::themeModeProvider);
  auto appearance = container_.read(varnel::app::appearanceSettingsProvider);
  test::runTask(theme->setMode(varnel::app::ThemeMode::dark));
  test::runTask(appearance->ready());
  test::runTask(appearance->setTextScale(1.3));
  auto page = open(1200);
  click(find(*page, QStringLiteral("settings-nav-reset")));
  // Switched on only now, because the setup above needs its own writes to succeed.
  app_.prefs.setFailWrites(true);
  confirm(*page);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return page->messages()->shownText() ==
               QStringLiteral("This preference could not be saved. Please try again.");
      },
      test::kEventWaitMs));
  // The theme keeps the value from before the reset, so a failed write does not leave the default
  // showing as if it had been saved.
  EXPECT_EQ(theme->state(), varnel::app::ThemeMode::dark);
  auto* section = page->findChild<varnel::pages::ResetSection*>();
  // The button has to become usable again after a failure, so that the user can retry. This may
  // happen a little after the message, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return section->restoreButton()->isEnabled(); }, test::kEventWaitMs));
}

}  // namespace
