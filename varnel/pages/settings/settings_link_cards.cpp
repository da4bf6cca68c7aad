/*
 * Builds the cards whose rows lead to another settings category or to a full page of the app. Two
 * helpers make the links: selecting() calls the context's select with a category id, and opening()
 * calls its open with an internal page. Each card function puts such links, with dividers between
 * them, into a new card under the given parent. The cards keep no state of their own, so a changed
 * value shows up when the card is built again.
 */
#include "varnel/pages/settings/settings_link_cards.h"

#include "varnel/app/one_value_settings.h"
#include "varnel/browser/search_engine_registry.h"
#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/pages/settings/settings_icons.h"
#include "varnel/pages/settings/settings_link.h"
#include "varnel_design/icons/account_glyphs.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/icons/tool_glyphs.h"

namespace varnel::pages {

namespace {

// The section chooses only the icon, while the id decides where the link goes, so the two may
// differ: the "Connected services" row has the system icon but leads to "intelligence".
SettingsLink* selecting(const SettingsContext& context, SettingsSection section, const QString& title,
                        const QString& subtitle, const QString& id) {
  // Copies the select function instead of keeping a reference to the context, so the link does not
  // depend on the context's lifetime. The function must be set before the card is built, because a
  // later assignment does not reach this copy.
  return new SettingsLink(settingsIcon(section), title, subtitle,
                          [select = context.select, id] { select(id); });
}

SettingsLink* opening(const SettingsContext& context, browser::IconPainter icon, const QString& title,
                      const QString& subtitle, browser::InternalPage page) {
  // As in selecting(), the function is copied into the link. The page value is captured with it,
  // so each link keeps its own destination.
  return new SettingsLink(std::move(icon), title, subtitle, [open = context.open, page] { open(page); });
}

}  // namespace

QWidget* generalCard(const SettingsContext& context, QWidget* parent) {
  // Resolves the stored choice to an engine and takes its name as the subtitle of the first row.
  // This reads the state once and does not subscribe; SettingsPage listens to the same provider
  // and rebuilds the content when it changes. The context's container must not be null here.
  const QString engine =
      browser::SearchEngineRegistry::resolve(context.container->read(app::searchEngineProvider)->state())
          .name;
  return new browser::BrowserSettingsCard(
      QStringLiteral("Make yourself at home"), std::nullopt,
      {selecting(context, SettingsSection::search, QStringLiteral("Default search engine"), engine,
                 QStringLiteral("search")),
       settingsDivider(),
       selecting(context, SettingsSection::appearance, QStringLiteral("Browser appearance"),
                 QStringLiteral("Theme, accent color and new-tab background"), QStringLiteral("appearance")),
       settingsDivider(),
       selecting(context, SettingsSection::tabs, QStringLiteral("New tabs and browsing"),
                 QStringLiteral("Recent browsing and history preferences"), QStringLiteral("tabs")),
       settingsDivider(),
       selecting(context, SettingsSection::privacy, QStringLiteral("Privacy and security"),
                 QStringLiteral("Manage what is saved and shared"), QStringLiteral("privacy")),
       settingsDivider(),
       opening(context, accountGlyph(design::AccountGlyph::family), QStringLiteral("Family browsing"),
               QStringLiteral("Parent-managed child mode"), browser::InternalPage::familySettings)},
      parent);
}

QWidget* passwordsCard(const SettingsContext& context, QWidget* parent) {
  return new browser::BrowserSettingsCard(
      QStringLiteral("Saved passwords"), QStringLiteral("Keep your website logins close at hand."),
      {opening(context, settingsIcon(SettingsSection::passwords), QStringLiteral("Password vault"),
               QStringLiteral("Manage credentials in protected device storage"),
               browser::InternalPage::passwordVault)},
      parent);
}

QWidget* extensionsCard(const SettingsContext& context, QWidget* parent) {
  return new browser::BrowserSettingsCard(
      QStringLiteral("Extensions"), QStringLiteral("Small tools that make your browser yours."),
      {opening(context, settingsIcon(SettingsSection::extensions), QStringLiteral("Manage extensions"),
               QStringLiteral("Review, enable or remove installed extensions"),
               browser::InternalPage::extensions)},
      parent);
}

QWidget* systemCard(const SettingsContext& context, QWidget* parent) {
  // A plain row and not a SettingsLink, because it only states a fact: it has no callback, and the
  // null last argument leaves out the trailing widget where a link puts its chevron.
  auto* engine = new browser::SettingsRow(
      new browser::PaintedIcon(
          [](QPainter& painter, const QRectF& box, const QColor& color) {
            design::paintChromeGlyph(painter, design::ChromeGlyph::globe, box, color);
          },
          22),
      QStringLiteral("Rendering engine"), QStringLiteral("Qt WebEngine"), nullptr);
  return new browser::BrowserSettingsCard(
      QStringLiteral("Browser and services"), std::nullopt,
      {engine, settingsDivider(),
       selecting(context, SettingsSection::system, QStringLiteral("Connected services"),
                 QStringLiteral("Configure the optional backend for workspace and AI"),
                 QStringLiteral("intelligence")),
       settingsDivider(),
       selecting(context, SettingsSection::about, QStringLiteral("About this browser"),
                 QStringLiteral("Version, platform capabilities and licenses"), QStringLiteral("about"))},
      parent);
}

}  // namespace varnel::pages
