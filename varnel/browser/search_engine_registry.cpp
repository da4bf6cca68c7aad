#include "varnel/browser/search_engine_registry.h"

namespace varnel::browser {
namespace {

constexpr qsizetype kOlvekIndex = 1;

QList<SearchEngine> builtInEngines() {
  const QString olvekTemplate =
      QStringLiteral("https://") + QString::fromUtf16(kOlvekApiHost) + QStringLiteral("/search?q=%s");
  return {
      {QStringLiteral("google"), QStringLiteral("Google"),
       QStringLiteral("Fast, comprehensive global search"),
       QStringLiteral("https://www.google.com/search?q={query}"), false},
      {QStringLiteral("olvek"), QStringLiteral("Olvek Search"),
       QStringLiteral("Official Olvek intelligent web search"), olvekTemplate, true},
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

bool isOlvekWord(const QString& key) {
  return key == u"varnel" || key == u"olvek" || key == u"olvek search" || key == u"olvek ai search";
}

}  // namespace

const QList<SearchEngine>& SearchEngineRegistry::engines() {
  static const QList<SearchEngine> list = builtInEngines();
  return list;
}

const SearchEngine& SearchEngineRegistry::defaultEngine() { return engines().at(kOlvekIndex); }

const SearchEngine& SearchEngineRegistry::resolve(const std::optional<QString>& value) {
  if (!value) return defaultEngine();
  const QString key = value->trimmed().toLower();
  if (key.isEmpty() || isOlvekWord(key)) return defaultEngine();
  for (const SearchEngine& engine : engines()) {
    if (engine.id == key || engine.name.toLower() == key) return engine;
  }
  return defaultEngine();
}

}  // namespace varnel::browser
