/*
 * Shows a card with one button that puts the personal preferences back to their defaults. A click
 * starts reset(), which asks first, then disables the button and awaits restoreDefaults(). That
 * hands an ordered list of resets to savePreference, which reports the outcome to the user. The
 * section can be destroyed during either wait, so a lifetime token is checked before the widget is
 * touched again.
 */
#include "varnel/pages/settings/reset_section.h"

#include "foundation/async/spawn.h"
#include "varnel/app/appearance_settings_notifier.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_buttons.h"
#include "varnel/pages/settings/save_preference.h"
#include "varnel/pages/settings/settings_confirm_dialog.h"
#include "varnel_design/kit/open_dialog.h"

#include <QVBoxLayout>

namespace varnel::pages {

namespace {

// The caller keeps the holders alive until this completes. Plain pointers, because g++ 12 destroys a
// coroutine's non-trivial parameters twice when an exception leaves it.
QCoro::Task<void> restoreInOrder(app::AppearanceSettingsNotifier* appearance, app::ThemeModeNotifier* theme,
                                 app::WallpaperIdNotifier* wallpaper, app::SearchEngineNotifier* engine,
                                 app::TranslateTargetNotifier* translate) {
  // Each step waits for the one before, and an exception skips the rest without undoing what is
  // done. If the wallpaper step throws, appearance and theme are already reset while search engine
  // and translation language keep their values. Running it again simply sets the same defaults.
  co_await appearance->reset();
  co_await theme->setMode(app::ThemeMode::system);
  co_await wallpaper->setWallpaper(QStringLiteral("paper"));
  co_await engine->resetEngine();
  co_await translate->setTarget(QStringLiteral("en"));
}

}  // namespace

ResetSection::ResetSection(SettingsContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("settings-reset-section"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  restore_ = new browser::OutlinedButton(QStringLiteral("Restore defaults"));
  restore_->setObjectName(QStringLiteral("settings-restore-defaults"));
  connect(restore_, &QAbstractButton::clicked, this,
          [this] { foundation::spawn(reset(), QStringLiteral("settings: restore defaults")); });
  column->addWidget(new browser::BrowserSettingsCard(
      QStringLiteral("A fresh start"),
      QStringLiteral("Return your personal preferences to their original values."),
      {new browser::SettingsRow(
          nullptr, QStringLiteral("Restore default preferences"),
          QStringLiteral(
              "Theme, accent color, text size, background, search engine and translation language."),
          restore_)},
      this));
}

QCoro::Task<> ResetSection::reset() {
  const foundation::async::LifetimeToken life = life_.token();
  auto* dialog = new SettingsConfirmDialog(
      QStringLiteral("Restore default preferences?"),
      QStringLiteral(
          "This resets the theme, accent color, text size, new-tab background, search engine and "
          "translation language. Your bookmarks, history, passwords, privacy choices and account stay "
          "as they are."),
      QStringLiteral("Restore defaults"), this);
  question_ = dialog;
  const int answer = co_await design::openDialog(dialog);
  // The dialog is a child of this section, so if the section was destroyed during the wait the
  // dialog went with it and must not be touched.
  if (!life) co_return;
  dialog->deleteLater();
  if (answer != QDialog::Accepted) co_return;
  setRestoring(true);
  co_await restoreDefaults();
  // The restore may finish after the section is gone: restoreDefaults reads its members only
  // before it first suspends.
  if (life) setRestoring(false);
}

QCoro::Task<> ResetSection::restoreDefaults() {
  foundation::ProviderContainer& container = *context_.container;
  // These locals own the holders whose plain pointers the lambda captures. They stay in this
  // coroutine's frame until the await at the end completes.
  auto appearance = container.read(app::appearanceSettingsProvider);
  auto theme = container.read(app::themeModeProvider);
  auto wallpaper = container.read(app::wallpaperIdProvider);
  auto engine = container.read(app::searchEngineProvider);
  auto translate = container.read(app::translateTargetProvider);
  // Built before the co_await: g++ 12 destroys temporaries of an awaited call twice.
  QCoro::Task<bool> saving = savePreference(
      context_.notice,
      [appearance = appearance.get(), theme = theme.get(), wallpaper = wallpaper.get(), engine = engine.get(),
       translate = translate.get()] {
        return restoreInOrder(appearance, theme, wallpaper, engine, translate);
      },
      QStringLiteral("Default preferences restored."));
  // The bool is dropped because savePreference has already told the user. A std::exception also
  // ends there, so reset() goes on to enable the button after a failed save.
  co_await std::move(saving);
}

// Disabling the button keeps a second restore from being started while one runs.
void ResetSection::setRestoring(bool restoring) {
  restore_->setEnabled(!restoring);
  restore_->setText(restoring ? QStringLiteral("Restoring…") : QStringLiteral("Restore defaults"));
}

}  // namespace varnel::pages
