/*
 * Holds the fixed list of search engines and turns a stored preference into one of them. Every
 * lookup reads the same freshly built list, and whether an Olvek cloud exists decides both the
 * fallback engine and the note shown beside the official one.
 */
#include "varnel/browser/search_engine_registry.h"

#include "foundation/url.h"
#include "varnel/services/olvek_cloud_origin.h"

namespace varnel::browser {
namespace {

// These are positions in the list that engines() builds, so reordering that list means changing
// them too.
constexpr qsizetype kGoogleIndex = 0;
constexpr qsizetype kOlvekIndex = 1;

// When there is no origin, only the path "/search?q=%s" remains; the engine keeps its place in the
// list, so the positions above still hold.
QString olvekTemplate() {
  return foundation::urlOrigin(services::olvekCloudOrigin()).value_or(QString()) +
         QStringLiteral("/search?q=%s");
}

// Compares exactly, so the key must already be trimmed and in lower case.
bool isOlvekWord(const QString& key) {
  return key == u"varnel" || key == u"olvek" || key == u"olvek search" || key == u"olvek ai search";
}

}  // namespace

// Built anew on each call, so the Olvek address is worked out from the cloud origin at that
// moment.
QList<SearchEngine> SearchEngineRegistry::engines() {
  return {
      {QStringLiteral("google"), QStringLiteral("Google"),
       QStringLiteral("Fast, comprehensive global search"),
       QStringLiteral("https://www.google.com/search?q={query}"), false},
      {QStringLiteral("olvek"), QStringLiteral("Olvek Search"),
       QStringLiteral("Official Olvek intelligent web search"), olvekTemplate(), true},
      {QStringLiteral("brave"), QStringLiteral("Brave"),
       QStringLiteral("Independent search with a privacy focus"),
       QStringLiteral("https://search.brave.com/search?q={query}"), false},
      {QStringLiteral("duckduckgo"), QStringLiteral("DuckDuckGo"),
       QStringLiteral("Privacy search without user tracking"),
       QStringLiteral("https://duckduckgo.com/?q={query}"), false},
      {QStringLiteral("bing"), QStringLiteral("Bing"), QStringLiteral("Microsoft web and multimedia search"),
       QStringLiteral("https://www.bing.com/search?q={query}"), false},
  };
}

SearchEngine SearchEngineRegistry::olvek() { return engines().at(kOlvekIndex); }

SearchEngine SearchEngineRegistry::defaultEngine() {
  return engines().at(services::hasOlvekCloud() ? kOlvekIndex : kGoogleIndex);
}

// " Olvek AI Search " becomes "olvek ai search" and matches a word before the list is searched. An
// explicit Olvek choice is kept even without a cloud; only unresolved choices fall back to Google
// then.
SearchEngine SearchEngineRegistry::resolve(const std::optional<QString>& value) {
  if (!value) return defaultEngine();
  const QString key = value->trimmed().toLower();
  if (key.isEmpty()) return defaultEngine();
  if (isOlvekWord(key)) return olvek();
  for (const SearchEngine& engine : engines()) {
    if (engine.id == key || engine.name.toLower() == key) return engine;
  }
  return defaultEngine();
}

std::optional<QString> SearchEngineRegistry::availabilityNote(const SearchEngine& engine) {
  if (engine.official && !services::hasOlvekCloud()) return QStringLiteral("needs an Olvek cloud");
  return std::nullopt;
}

}  // namespace varnel::browser
