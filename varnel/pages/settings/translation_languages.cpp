/*
 * Builds the list of translation targets for a picker, adding the current code when the fixed list
 * lacks it.
 */
#include "varnel/pages/settings/translation_languages.h"

namespace varnel::pages {

QList<TranslationLanguage> translationChoices(const QString& current) {
  QList<TranslationLanguage> choices{
      {QStringLiteral("en"), QStringLiteral("English")}, {QStringLiteral("hi"), QStringLiteral("Hindi")},
      {QStringLiteral("es"), QStringLiteral("Spanish")}, {QStringLiteral("fr"), QStringLiteral("French")},
      {QStringLiteral("de"), QStringLiteral("German")},  {QStringLiteral("ja"), QStringLiteral("Japanese")},
      {QStringLiteral("ko"), QStringLiteral("Korean")},  {QStringLiteral("zh"), QStringLiteral("Chinese")},
      {QStringLiteral("ar"), QStringLiteral("Arabic")},  {QStringLiteral("pt"), QStringLiteral("Portuguese")},
      {QStringLiteral("ru"), QStringLiteral("Russian")}, {QStringLiteral("it"), QStringLiteral("Italian")},
  };
  // The comparison is exact and case-sensitive, so "en-US" does not match "en" and becomes a
  // thirteenth entry labelled with its own code. An empty code matches nothing either and adds an
  // entry with an empty label.
  const bool known =
      std::any_of(choices.cbegin(), choices.cend(),
                  [&current](const TranslationLanguage& choice) { return choice.code == current; });
  if (!known) choices.append({current, current});
  return choices;
}

}  // namespace varnel::pages
