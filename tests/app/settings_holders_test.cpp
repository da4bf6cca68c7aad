/*
 * Exercises the objects that hold user settings in memory and write them to a preference store.
 * Each test seeds an in-memory store, builds a notifier over it, lets its load finish or holds it
 * back, then compares the shown state with what was stored. HeldStore sits between the two so that
 * a setter can be called while the first load is still waiting, and write delays and refused
 * writes expose ordering and failure handling. Two policies appear: one-value settings show a new
 * value at once, while privacy and appearance changes show only after they are stored.
 */
#include "held_store.h"

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/preferences/memory_preference_store.h"
#include "foundation/provider_container.h"
#include "run_task.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/ui_chrome_notifier.h"
#include "varnel/storage/local_store.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

using namespace std::chrono_literals;
using varnel::PrivacySettings;
using varnel::app::AppearanceSettings;
using varnel::app::AppearanceSettingsNotifier;
using varnel::app::PrivacySettingsNotifier;
using varnel::app::ThemeMode;
using varnel::storage::LocalStore;

QString storeKey(const char* name) { return QString::fromLatin1(name); }

class SettingsTest : public ::testing::Test {
 protected:
  // Three layers over one set of data: the tests seed and inspect prefs_ directly, while the
  // notifiers reach it through held_, which can delay a read.
  SettingsTest() : held_(&prefs_), store_(std::make_shared<LocalStore>(held_.source())) {}

  // The stored privacy switches as JSON (nothing stored: null).
  foundation::Json storedPrivacy() const {
    // Reads past held_, so a held load doesn't affect this check.
    const auto text = prefs_.getString(storeKey(LocalStore::kPrivacySettingsKey));
    return text ? foundation::parseJson(*text) : foundation::Json();
  }
  // Finds a backup by prefix: the first stored key that starts with the setting's key without
  // being equal to it. An empty string means there is none. Another setting whose key began the
  // same way would match too.
  QString backupKeyOf(const char* name) const {
    for (const QString& stored : prefs_.keys()) {
      if (stored != storeKey(name) && stored.startsWith(storeKey(name))) return stored;
    }
    return {};
  }

  // Declaration order matters here: held_ takes the address of prefs_, and store_ is built from
  // held_. Members are initialised in this order and destroyed in reverse.
  foundation::MemoryPreferenceStore prefs_;
  test::HeldStore held_;
  std::shared_ptr<LocalStore> store_;
};

// --- one-value settings ---

TEST_F(SettingsTest, OneValueSettingLoadsStoredValueAndDefaultsWithoutOne) {
  // Only the search engine is stored; the other two notifiers must fall back to their defaults,
  // "paper" and "openai".
  prefs_.setRaw(storeKey(LocalStore::kSearchEngineKey), "bing");
  varnel::app::SearchEngineNotifier engine(store_);
  varnel::app::WallpaperIdNotifier wallpaper(store_);
  varnel::app::AiProviderIdNotifier provider(store_);
  test::runTask(engine.ready());
  test::runTask(wallpaper.ready());
  test::runTask(provider.ready());
  EXPECT_EQ(engine.state(), QStringLiteral("bing"));
  EXPECT_EQ(wallpaper.state(), QStringLiteral("paper"));
  EXPECT_EQ(provider.state(), QStringLiteral("openai"));
}

// The match is exact and case-sensitive: "Dark" is as unknown as "purple", and both give the
// system mode.
TEST_F(SettingsTest, ThemeModeReadsOnlyLightAndDark) {
  for (const auto& [stored, expected] :
       {std::pair{"light", ThemeMode::light}, std::pair{"dark", ThemeMode::dark},
        std::pair{"Dark", ThemeMode::system}, std::pair{"purple", ThemeMode::system}}) {
    prefs_.setRaw(storeKey(LocalStore::kThemeKey), stored);
    // A new notifier for each row, since the stored value is picked up by the load that begins
    // with construction.
    varnel::app::ThemeModeNotifier theme(store_);
    test::runTask(theme.ready());
    EXPECT_EQ(theme.state(), expected) << stored;
  }
}

TEST_F(SettingsTest, SetterBeforeTheFirstLoadIsNotOverwrittenByIt) {
  prefs_.setRaw(storeKey(LocalStore::kThemeKey), "dark");
  // Must come before the constructor, which starts the load; the assertion below confirms that the
  // load was really caught.
  held_.holdNext();
  varnel::app::ThemeModeNotifier theme(store_);
  ASSERT_TRUE(held_.isHolding());
  auto setting = theme.setMode(ThemeMode::light);
  // The new mode shows while the load is still held, without waiting for the write.
  EXPECT_EQ(theme.state(), ThemeMode::light);
  held_.release();
  // The load now finishes with "dark" in the store, and must not replace the mode chosen in the
  // meantime.
  test::runTask(theme.ready());
  test::runTask(std::move(setting));
  EXPECT_EQ(theme.state(), ThemeMode::light);
  EXPECT_EQ(prefs_.getString(storeKey(LocalStore::kThemeKey)), QStringLiteral("light"));
}

TEST_F(SettingsTest, QuickSettersLandInCallOrder) {
  varnel::app::DownloadLocationNotifier location(store_);
  test::runTask(location.ready());
  // Keeps the first write pending while the second setter is called, so a write that overtook the
  // other would leave "/tmp/a" stored.
  prefs_.setWriteDelay(10ms);
  auto first = location.setLocation(QStringLiteral("/tmp/a"));
  auto second = location.setLocation(QStringLiteral("/tmp/b"));
  EXPECT_EQ(location.state(), QStringLiteral("/tmp/b"));
  test::runTask(std::move(first));
  test::runTask(std::move(second));
  EXPECT_EQ(prefs_.getString(storeKey(LocalStore::kDownloadLocationKey)), QStringLiteral("/tmp/b"));
  EXPECT_EQ(location.state(), QStringLiteral("/tmp/b"));
}

TEST_F(SettingsTest, AskWhereToSaveIsStoredAsBool) {
  varnel::app::AskWhereToSaveNotifier ask(store_);
  // Called without waiting for the load first, which a setter must allow.
  test::runTask(ask.setAsk(true));
  EXPECT_EQ(prefs_.getBool(storeKey(LocalStore::kAskWhereToSaveKey)), true);
}

TEST_F(SettingsTest, UiChromeOperationsReturnTheNewState) {
  varnel::app::UiChromeNotifier chrome;
  // Each operation returns the state after its own change, so two toggles in a row report open,
  // then closed.
  EXPECT_TRUE(chrome.toggleAi().aiPanelOpen);
  EXPECT_FALSE(chrome.toggleAi().aiPanelOpen);
  EXPECT_EQ(chrome.setAiWidth(512.5).aiPanelWidth, 512.5);
  EXPECT_EQ(chrome.setDevToolsTab(7).devToolsTabIndex, 7);
  EXPECT_TRUE(chrome.toggleDevTools().devToolsOpen);
  // The width set earlier survives the later changes to other fields.
  EXPECT_EQ(chrome.state().aiPanelWidth, 512.5);
}

// --- privacy switches ---

TEST_F(SettingsTest, PrivacyUpdateDuringTheLoadWinsOverTheLoadedRecord) {
  prefs_.setRaw(storeKey(LocalStore::kPrivacySettingsKey), R"({"cloudAiEnabled":false,"region":"India"})");
  held_.holdNext();
  PrivacySettingsNotifier privacy(store_);
  PrivacySettings mine;
  mine.sharePageContext = true;
  // This overload takes a complete record and replaces all switches, unlike the
  // PrivacySettingsChanges overload, which alters only the fields that are set.
  auto updating = privacy.update(mine);
  held_.release();
  test::runTask(std::move(updating));
  EXPECT_TRUE(privacy.state().sharePageContext);
  // The stored record says false; true is the default carried in by the new record, so nothing of
  // the loaded one was mixed in.
  EXPECT_TRUE(privacy.state().cloudAiEnabled);
  EXPECT_EQ(storedPrivacy()["sharePageContext"], true);
}

TEST_F(SettingsTest, PrivacyChangeDuringTheLoadBuildsOnTheStoredSwitches) {
  prefs_.setRaw(storeKey(LocalStore::kPrivacySettingsKey), R"({"cloudAiEnabled":false,"region":"India"})");
  held_.holdNext();
  PrivacySettingsNotifier privacy(store_);
  // Only one field is set, so the result depends on the record still being loaded. The change has
  // to wait for it: cloudAiEnabled stays false and the region stays "India". Applied to the
  // defaults instead, it would overwrite both.
  auto updating = privacy.update(varnel::PrivacySettingsChanges{.shareSelectedText = true});
  held_.release();
  test::runTask(std::move(updating));
  EXPECT_FALSE(privacy.state().cloudAiEnabled);
  EXPECT_EQ(privacy.state().region, QStringLiteral("India"));
  EXPECT_TRUE(privacy.state().shareSelectedText);
  EXPECT_EQ(storedPrivacy()["cloudAiEnabled"], false);
}

TEST_F(SettingsTest, TwoQuickPrivacyChangesBothLand) {
  PrivacySettingsNotifier privacy(store_);
  test::runTask(privacy.ready());
  // With the first write still pending, the second change is requested from a state that doesn't
  // show the first. Built on that state, its write would drop searchSuggestionsEnabled again.
  prefs_.setWriteDelay(10ms);
  auto first = privacy.update(varnel::PrivacySettingsChanges{.searchSuggestionsEnabled = true});
  auto second = privacy.update(varnel::PrivacySettingsChanges{.remoteFaviconsEnabled = true});
  // Shown only once stored.
  EXPECT_FALSE(privacy.state().searchSuggestionsEnabled);
  test::runTask(std::move(first));
  test::runTask(std::move(second));
  EXPECT_TRUE(privacy.state().searchSuggestionsEnabled);
  EXPECT_TRUE(privacy.state().remoteFaviconsEnabled);
  EXPECT_EQ(storedPrivacy()["searchSuggestionsEnabled"], true);
  EXPECT_EQ(storedPrivacy()["remoteFaviconsEnabled"], true);
}

TEST_F(SettingsTest, RefusedPrivacyWriteFailsAndKeepsTheShownValue) {
  PrivacySettingsNotifier privacy(store_);
  test::runTask(privacy.ready());
  prefs_.setFailWrites(true);
  try {
    test::runTask(privacy.update(varnel::PrivacySettingsChanges{.cloudAiEnabled = false}));
    // Reached only if the update didn't throw; without it, a swallowed failure would pass
    // unnoticed.
    FAIL() << "the refused write was reported as success";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Privacy preferences could not be saved."));
  }
  // The state changes only after a successful write, so the refused false was never shown.
  EXPECT_TRUE(privacy.state().cloudAiEnabled);
  prefs_.setFailWrites(false);
  // A later change works after the failure, and doesn't bring the refused one along:
  // cloudAiEnabled is still true afterwards.
  test::runTask(privacy.update(varnel::PrivacySettingsChanges{.recordHistory = false}));
  EXPECT_FALSE(privacy.state().recordHistory);
  EXPECT_TRUE(privacy.state().cloudAiEnabled);
}

TEST_F(SettingsTest, UnreadablePrivacySwitchesAreBackedUpBeforeTheFirstChange) {
  // Valid JSON, but the switch is a string where a boolean is expected, so the load fails with a
  // FormatError instead of converting it.
  const QString damaged = QStringLiteral(R"({"recordHistory":"true"})");
  prefs_.setRaw(storeKey(LocalStore::kPrivacySettingsKey), damaged.toStdString());
  PrivacySettingsNotifier privacy(store_);
  EXPECT_THROW(test::runTask(privacy.ready()), foundation::FormatError);
  // After a failed load the default is shown and the notifier remains usable.
  EXPECT_TRUE(privacy.state().recordHistory);
  test::runTask(privacy.update(varnel::PrivacySettingsChanges{.recordHistory = false}));
  // The first change replaces the damaged record, so its exact text must have been copied to
  // another key beforehand.
  const QString backup = backupKeyOf(LocalStore::kPrivacySettingsKey);
  ASSERT_FALSE(backup.isEmpty());
  EXPECT_EQ(prefs_.getString(backup), damaged);
  EXPECT_EQ(storedPrivacy()["recordHistory"], false);
}

// --- appearance ---

struct StoredAppearance {
  // A null here or in the scale means that nothing is stored under that key, which is different
  // from storing a wrong value.
  foundation::Json accent;
  foundation::Json scale;
  quint32 expectedAccent;
  double expectedScale;
};

// Combines the fixture's store with row parameters, which TEST_P needs and the plain fixture
// lacks.
class AppearanceLoadTest : public SettingsTest, public ::testing::WithParamInterface<StoredAppearance> {};

TEST_P(AppearanceLoadTest, StoredValuesAreCheckedNotTrusted) {
  const auto& stored = GetParam();
  if (!stored.accent.is_null())
    prefs_.setRaw(storeKey(AppearanceSettingsNotifier::kAccentKey), stored.accent);
  if (!stored.scale.is_null())
    prefs_.setRaw(storeKey(AppearanceSettingsNotifier::kTextScaleKey), stored.scale);
  AppearanceSettingsNotifier appearance(held_.source());
  test::runTask(appearance.ready());
  EXPECT_EQ(appearance.state().accent, stored.expectedAccent);
  EXPECT_DOUBLE_EQ(appearance.state().textScale, stored.expectedScale);
}

// Scales are clamped to 0.85 through 1.3: 2.0 loads as 1.3, 0.5 as 0.85, and 1.1 is kept. An
// accent outside the list becomes the default 0xFF5748FF. Strings aren't converted, even when they
// spell a valid number. Accents are written as 64-bit integers because they exceed 2147483647, the
// largest signed 32-bit value.
INSTANTIATE_TEST_SUITE_P(Cases, AppearanceLoadTest,
                         ::testing::Values(StoredAppearance{std::int64_t(0xFFCA2870), 2.0, 0xFFCA2870, 1.3},
                                           StoredAppearance{std::int64_t(0xFF000000), 0.5, 0xFF5748FF, 0.85},
                                           StoredAppearance{"0xFFCA2870", "1.2", 0xFF5748FF, 1.0},
                                           StoredAppearance{std::int64_t(0xFF2563EB), 1.1, 0xFF2563EB, 1.1},
                                           StoredAppearance{nullptr, nullptr, 0xFF5748FF, 1.0}));

TEST_F(SettingsTest, AccentOutsideTheListIsRefusedBeforeAnythingIsQueued) {
  AppearanceSettingsNotifier appearance(held_.source());
  test::runTask(appearance.ready());
  // Compared after the refusal: an equal count proves that no write reached the store.
  const int writes = prefs_.writeCount();
  try {
    test::runTask(appearance.setAccent(0xFF123456));
    FAIL() << "accepted an accent outside the list";
  } catch (const foundation::FormatError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Choose an available accent."));
  }
  EXPECT_EQ(appearance.state().accent, AppearanceSettings::kDefaultAccent);
  EXPECT_EQ(prefs_.writeCount(), writes);
}

TEST_F(SettingsTest, TextScaleIsClampedAndNonFiniteRefused) {
  AppearanceSettingsNotifier appearance(held_.source());
  // An excessive finite value is clamped, and the clamped 1.3 is what gets stored, not the 5.
  test::runTask(appearance.setTextScale(5));
  EXPECT_DOUBLE_EQ(appearance.state().textScale, 1.3);
  EXPECT_EQ(prefs_.getDouble(storeKey(AppearanceSettingsNotifier::kTextScaleKey)), 1.3);
  // NaN compares false with any bound, so comparisons can't clamp it. Infinity is refused as well
  // instead of becoming 1.3.
  EXPECT_THROW(test::runTask(appearance.setTextScale(std::nan(""))), foundation::FormatError);
  EXPECT_THROW(test::runTask(appearance.setTextScale(std::numeric_limits<double>::infinity())),
               foundation::FormatError);
  EXPECT_DOUBLE_EQ(appearance.state().textScale, 1.3);
}

TEST_F(SettingsTest, AccentThenTextScaleBothLandInOrderEvenBeforeTheLoad) {
  prefs_.setRaw(storeKey(AppearanceSettingsNotifier::kTextScaleKey), 1.2);
  held_.holdNext();
  AppearanceSettingsNotifier appearance(held_.source());
  auto accent = appearance.setAccent(0xFF00856A);
  auto scale = appearance.setTextScale(0.9);
  // Unlike the theme mode, an accent isn't shown at once: with the load held, the default is still
  // visible.
  EXPECT_EQ(appearance.state().accent, AppearanceSettings::kDefaultAccent);
  held_.release();
  test::runTask(std::move(accent));
  test::runTask(std::move(scale));
  EXPECT_EQ(appearance.state().accent, 0xFF00856Au);
  // The requested 0.9 wins over the stored 1.2, although the load finishes after the setter was
  // called.
  EXPECT_DOUBLE_EQ(appearance.state().textScale, 0.9);
  EXPECT_EQ(prefs_.getInt(storeKey(AppearanceSettingsNotifier::kAccentKey)), 0xFF00856A);
}

TEST_F(SettingsTest, RefusedAppearanceWriteFailsAndDoesNotStopTheNextChange) {
  AppearanceSettingsNotifier appearance(held_.source());
  test::runTask(appearance.ready());
  prefs_.setFailWrites(true);
  // The setter gets as far as its write during the call itself, so allowing writes again on the
  // next line doesn't rescue this change; its error surfaces when the task is run.
  auto refused = appearance.setAccent(0xFFB95708);
  prefs_.setFailWrites(false);
  try {
    test::runTask(std::move(refused));
    FAIL() << "the refused write was reported as success";
  } catch (const foundation::StateError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Accent color could not be saved."));
  }
  EXPECT_EQ(appearance.state().accent, AppearanceSettings::kDefaultAccent);
  test::runTask(appearance.setAccent(0xFF657080));
  EXPECT_EQ(appearance.state().accent, 0xFF657080u);
}

TEST_F(SettingsTest, ResetRestoresBothDefaults) {
  AppearanceSettingsNotifier appearance(held_.source());
  test::runTask(appearance.setAccent(0xFF2563EB));
  test::runTask(appearance.setTextScale(1.25));
  test::runTask(appearance.reset());
  EXPECT_EQ(appearance.state().accent, AppearanceSettings::kDefaultAccent);
  EXPECT_DOUBLE_EQ(appearance.state().textScale, 1.0);
  // Reset writes the defaults as values; it doesn't remove the keys.
  EXPECT_EQ(prefs_.getInt(storeKey(AppearanceSettingsNotifier::kAccentKey)), std::int64_t(0xFF5748FF));
  EXPECT_EQ(prefs_.getDouble(storeKey(AppearanceSettingsNotifier::kTextScaleKey)), 1.0);
}

TEST_F(SettingsTest, AccentColourSplitsTheFourBytes) {
  // The bytes are alpha, red, green and blue from the highest down: 0x80 gives 128/255, 0xFF gives
  // 1, 0x00 gives 0, and 0x33 is 51, which gives 0.2.
  const auto colour = AppearanceSettings{.accent = 0x80FF0033, .textScale = 1.0}.accentColor();
  EXPECT_DOUBLE_EQ(colour.alpha, 128.0 / 255.0);
  EXPECT_DOUBLE_EQ(colour.red, 1.0);
  EXPECT_DOUBLE_EQ(colour.green, 0.0);
  EXPECT_DOUBLE_EQ(colour.blue, 0x33 / 255.0);
}

}  // namespace

namespace {

TEST(BackendUrlProviderTest, ReadsTheStoredOriginAgainAfterInvalidation) {
  foundation::MemoryPreferenceStore prefs;
  test::HeldStore held(&prefs);
  foundation::ProviderContainer container;
  // Captures the held store by reference, which works because it is declared before the container
  // and so destroyed after it.
  container.overrideWith(varnel::app::localStoreProvider, [&held](foundation::Ref&) {
    return std::make_shared<varnel::storage::LocalStore>(held.source());
  });
  EXPECT_EQ(test::runTask(container.future(varnel::app::backendUrlProvider)),
            QStringLiteral("http://127.0.0.1:8787"));
  test::runTask(
      container.read(varnel::app::localStoreProvider)->setBackendUrl(QStringLiteral("http://10.0.0.2:9000")));
  // The provider keeps its first result: storing a new address alone doesn't change what it
  // returns until it is invalidated.
  EXPECT_EQ(test::runTask(container.future(varnel::app::backendUrlProvider)),
            QStringLiteral("http://127.0.0.1:8787"));
  container.invalidate(varnel::app::backendUrlProvider);
  EXPECT_EQ(test::runTask(container.future(varnel::app::backendUrlProvider)),
            QStringLiteral("http://10.0.0.2:9000"));
}

}  // namespace
