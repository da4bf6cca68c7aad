#pragma once

#include <QList>
#include <QString>

namespace varnel::pages {

// The settings categories, in the order of the list and the sidebar.
enum class SettingsSection {
  account,
  general,
  appearance,
  search,
  privacy,
  passwords,
  tabs,
  languages,
  downloads,
  extensions,
  accessibility,
  intelligence,
  system,
  reset,
  about,
};

// The shell's view of one category; the shell refers to categories by `id` only.
struct SettingsCategory {
  SettingsSection section;
  QString id;
  QString title;
  QString description;
  QString keywords;

  // True when the lower-cased texts contain the lower-cased, trimmed query; a blank query matches all.
  bool matches(const QString& query) const;
};

// Every category, in display order.
const QList<SettingsCategory>& settingsCategories();

// The category with `id`, or none for an unknown id.
const SettingsCategory* settingsCategory(const QString& id);

}  // namespace varnel::pages
