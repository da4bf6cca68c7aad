/*
 * Holds the fixed table of settings categories and the two ways to look into it: a free-text match
 * on one category and a lookup by id. The table is built on first use and stays in place until the
 * program shuts down, so pointers and references to its entries remain valid.
 */
#include "varnel/pages/settings/settings_category.h"

namespace varnel::pages {

// The needle must appear as one unbroken piece, ignoring case. " Dark " is trimmed to "dark" and
// finds Appearance through its keywords, while "dark theme" does not, because the words stand
// there as "theme light dark". An empty or blank query matches every category.
bool SettingsCategory::matches(const QString& query) const {
  const QString needle = query.trimmed().toLower();
  if (needle.isEmpty()) return true;
  // The spaces keep the last word of one part from merging with the first of the next. The id is
  // not searched.
  return (title + QLatin1Char(' ') + description + QLatin1Char(' ') + keywords).toLower().contains(needle);
}

// Each row gives section, id, title, description and keywords by position, so swapping two of the
// texts would still compile. Keywords may repeat between rows: "speech" finds both Languages and
// Olvek AI.
const QList<SettingsCategory>& settingsCategories() {
  static const QList<SettingsCategory> categories{
      {SettingsSection::account, QStringLiteral("account"), QStringLiteral("You and VARNEL"),
       QStringLiteral("Your account and browsing data."),
       QStringLiteral("sign in profile Olvek bookmarks history")},
      {SettingsSection::general, QStringLiteral("general"), QStringLiteral("General"),
       QStringLiteral("Everyday preferences, all in one place."), QStringLiteral("default startup browser")},
      {SettingsSection::appearance, QStringLiteral("appearance"), QStringLiteral("Appearance"),
       QStringLiteral("Make your browser feel like you."),
       QStringLiteral("theme light dark color accent wallpaper background")},
      {SettingsSection::search, QStringLiteral("search"), QStringLiteral("Search engine"),
       QStringLiteral("Choose where your searches go."),
       QStringLiteral("default Olvek Google Bing DuckDuckGo")},
      {SettingsSection::privacy, QStringLiteral("privacy"), QStringLiteral("Privacy and security"),
       QStringLiteral("Control your data and site permissions."),
       QStringLiteral("cookies cache trackers ads microphone camera location clear history")},
      {SettingsSection::passwords, QStringLiteral("passwords"), QStringLiteral("Passwords"),
       QStringLiteral("Manage your saved website credentials."), QStringLiteral("credentials vault logins")},
      {SettingsSection::tabs, QStringLiteral("tabs"), QStringLiteral("Tabs and browsing"),
       QStringLiteral("Personalize your new tabs and browsing history."),
       QStringLiteral("recent shortcuts private session")},
      {SettingsSection::languages, QStringLiteral("languages"), QStringLiteral("Languages"),
       QStringLiteral("Choose your translation and voice languages."),
       QStringLiteral("English Hindi speech")},
      {SettingsSection::downloads, QStringLiteral("downloads"), QStringLiteral("Downloads"),
       QStringLiteral("Choose where your files are saved."), QStringLiteral("folder directory files")},
      {SettingsSection::extensions, QStringLiteral("extensions"), QStringLiteral("Extensions"),
       QStringLiteral("Manage your browser add-ons."), QStringLiteral("scripts custom tools")},
      {SettingsSection::accessibility, QStringLiteral("accessibility"), QStringLiteral("Accessibility"),
       QStringLiteral("Keep every page of VARNEL comfortable to read."),
       QStringLiteral("text font size scale zoom")},
      {SettingsSection::intelligence, QStringLiteral("intelligence"), QStringLiteral("Olvek AI"),
       QStringLiteral("Your assistant, voice and connected services."),
       QStringLiteral("intelligence backend cloud model speech")},
      {SettingsSection::system, QStringLiteral("system"), QStringLiteral("System"),
       QStringLiteral("Browser engine and service settings."),
       QStringLiteral("platform webview rendering local backend")},
      {SettingsSection::reset, QStringLiteral("reset"), QStringLiteral("Reset settings"),
       QStringLiteral("Restore your personal preferences."), QStringLiteral("defaults restore")},
      {SettingsSection::about, QStringLiteral("about"), QStringLiteral("About VARNEL"),
       QStringLiteral("Version, privacy policy and licenses."), QStringLiteral("help updates version")},
  };
  return categories;
}

// The comparison is exact and case-sensitive: "privacy" finds its entry, while "Privacy" gives
// null, as does an unknown or empty id. Ids must stay unique, since the first match wins.
const SettingsCategory* settingsCategory(const QString& id) {
  for (const SettingsCategory& category : settingsCategories()) {
    // The loop variable is a reference, so this address points into the static table and not at a
    // temporary copy.
    if (category.id == id) return &category;
  }
  return nullptr;
}

}  // namespace varnel::pages
