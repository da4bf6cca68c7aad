/*
 * Builds the cards for the search engine, for tabs with history, and for languages with speech.
 * The three card functions read the stored value from a holder in the container, set up their
 * controls from it and only then connect them, so that building a card writes nothing. A later
 * change by the user goes to the holder as a spawned task. Links to other categories call the
 * context's select callback with the category id.
 */
#include "varnel/pages/settings/everyday_sections.h"

#include "foundation/async/spawn.h"
#include "varnel/app/one_value_settings.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/app/translation_languages.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/pages/settings/settings_icons.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/toggle_switch.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace varnel::pages {

namespace {

// A switch over one privacy setting. The holder stores the change before showing it, so a refused
// write leaves the switch where the stored value is once the card is built again.
QWidget* privacySwitch(const SettingsContext& context, const QString& key, const QString& title,
                       const QString& subtitle, bool on, PrivacySettingsChanges (*change)(bool)) {
  auto* toggle = new design::ToggleSwitch;
  toggle->setObjectName(QStringLiteral("settings-switch-") + key);
  toggle->setChecked(on);
  toggle->setAccessibleName(title);
  auto privacy = context.container->read(app::privacySettingsProvider);
  QObject::connect(toggle, &QAbstractButton::toggled, toggle, [privacy, change](bool value) {
    // The lambda object is gone when the slot returns, but the coroutine may still be running. A
    // coroutine frame keeps copies of its parameters, not of the lambda's captures, so the holder
    // and the changes are passed by value and nothing is captured.
    auto run = [](std::shared_ptr<app::PrivacySettingsNotifier> holder,
                  PrivacySettingsChanges changes) -> QCoro::Task<> {
      // A failed write is logged here, so the exception does not reach spawn().
      try {
        co_await holder->update(std::move(changes));
      } catch (const std::exception& failure) {
        qWarning() << "settings: privacy switch not saved:" << failure.what();
      }
    };
    // change is a plain function pointer, so the lambdas passed to privacySwitch() cannot capture;
    // each names just the one field it sets.
    foundation::spawn(run(privacy, change(value)), QStringLiteral("settings: privacy switch"));
  });
  return new browser::SettingsRow(nullptr, title, subtitle, toggle);
}

// The callback and the id are copied into the link, which may outlive the context reference passed
// in here.
SettingsLink* selecting(const SettingsContext& context, SettingsSection icon, const QString& title,
                        const QString& subtitle, const QString& id) {
  return new SettingsLink(settingsIcon(icon), title, subtitle, [select = context.select, id] { select(id); });
}

}  // namespace

QWidget* searchEngineCard(const SettingsContext& context, QWidget* parent) {
  auto holder = context.container->read(app::searchEngineProvider);
  const QString chosen = browser::SearchEngineRegistry::resolve(holder->state()).id;
  auto* card = new browser::BrowserSettingsCard(
      QStringLiteral("Default search engine"),
      QStringLiteral("Queries go directly to your chosen engine. Domains open as websites."), {}, parent);
  // Radio buttons exclude each other on their own only under the same parent, and here each sits
  // in its own row. The group makes them exclusive across the rows, and it belongs to the card so
  // that it lives as long as the card.
  auto* group = new QButtonGroup(card);
  for (const browser::SearchEngine& engine : browser::SearchEngineRegistry::engines()) {
    auto* radio = new QRadioButton;
    radio->setObjectName(QStringLiteral("settings-engine-") + engine.id);
    radio->setAccessibleName(engine.name);
    radio->setChecked(engine.id == chosen);
    group->addButton(radio);
    QObject::connect(radio, &QAbstractButton::toggled, radio, [holder, id = engine.id](bool on) {
      // A change toggles two radios, the old one off and the new one on. Only the one turned on
      // stores its engine, so one change gives one write.
      if (on) foundation::spawn(holder->setEngine(id), QStringLiteral("settings: search engine"));
    });
    // An engine with a note gets it in brackets after its description, as in "description (note)".
    const std::optional<QString> note = browser::SearchEngineRegistry::availabilityNote(engine);
    card->addRow(new browser::SettingsRow(
        nullptr, engine.name,
        note ? engine.description + QStringLiteral(" (") + *note + u')' : engine.description, radio));
  }
  return card;
}

QWidget* tabsSection(const SettingsContext& context, QWidget* parent) {
  const PrivacySettings privacy = context.container->read(app::privacySettingsProvider)->state();
  auto* section = new QWidget(parent);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new browser::BrowserSettingsCard(
      QStringLiteral("New tabs"), std::nullopt,
      {privacySwitch(context, QStringLiteral("recent-browsing"), QStringLiteral("Show recent browsing"),
                     QStringLiteral("Show history shortcuts and continue-browsing cards on new tabs."),
                     privacy.showRecentBrowsing,
                     [](bool on) { return PrivacySettingsChanges{.showRecentBrowsing = on}; }),
       settingsDivider(),
       selecting(context, SettingsSection::appearance, QStringLiteral("Background and theme"),
                 QStringLiteral("Make each new tab your own"), QStringLiteral("appearance"))},
      section));
  column->addWidget(new browser::BrowserSettingsCard(
      QStringLiteral("Browsing history"), std::nullopt,
      {privacySwitch(context, QStringLiteral("record-history"), QStringLiteral("Save browsing history"),
                     QStringLiteral("Keep a local record of pages opened in regular tabs."),
                     privacy.recordHistory,
                     [](bool on) { return PrivacySettingsChanges{.recordHistory = on}; }),
       settingsDivider(),
       selecting(context, SettingsSection::privacy, QStringLiteral("Manage browsing data"),
                 QStringLiteral("History, permissions and private browsing controls"),
                 QStringLiteral("privacy"))},
      section));
  return section;
}

QWidget* languagesSection(const SettingsContext& context, QWidget* parent) {
  auto holder = context.container->read(app::translateTargetProvider);
  const QString current = holder->state();
  auto* picker = new QComboBox;
  picker->setObjectName(QStringLiteral("settings-translate-") + current);
  picker->setAccessibleName(QStringLiteral("Translate pages into"));
  for (const app::TranslationLanguage& language : app::translationChoices(current)) {
    picker->addItem(language.label, language.code);
    // The entry just added has the index count() - 1. Without a match the combo box keeps its
    // first entry, which Qt selects when the list stops being empty.
    if (language.code == current) picker->setCurrentIndex(picker->count() - 1);
  }
  // activated comes only from the user's choice, not from setCurrentIndex(), so filling the list
  // stores nothing. The index leads to the language code kept as item data, as the visible text is
  // only the label.
  QObject::connect(picker, &QComboBox::activated, picker, [holder, picker](int index) {
    foundation::spawn(holder->setTarget(picker->itemData(index).toString()),
                      QStringLiteral("settings: translation target"));
  });
  auto* translate =
      new browser::SettingsRow(new browser::PaintedIcon(settingsIcon(SettingsSection::languages), 22),
                               QStringLiteral("Translate pages into"), {}, picker);
  return new browser::BrowserSettingsCard(
      QStringLiteral("Translation and speech"), std::nullopt,
      {translate, settingsDivider(),
       selecting(context, SettingsSection::intelligence, QStringLiteral("Voice language"),
                 QStringLiteral("Choose Hindi or English for spoken AI replies"),
                 QStringLiteral("intelligence"))},
      parent);
}

}  // namespace varnel::pages
