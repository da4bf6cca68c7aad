/*
 * Builds the fixed language list on each call and adds a missing code to it; the label lookup
 * relies on that entry.
 */
#include "varnel/app/translation_languages.h"

#include <algorithm>

namespace varnel::app {

QList<TranslationLanguage> translationChoices(const QString& current) {
  QList<TranslationLanguage> choices{
      {QStringLiteral("en"), QStringLiteral("English")}, {QStringLiteral("hi"), QStringLiteral("Hindi")},
      {QStringLiteral("es"), QStringLiteral("Spanish")}, {QStringLiteral("fr"), QStringLiteral("French")},
      {QStringLiteral("de"), QStringLiteral("German")},  {QStringLiteral("ja"), QStringLiteral("Japanese")},
      {QStringLiteral("ko"), QStringLiteral("Korean")},  {QStringLiteral("zh"), QStringLiteral("Chinese")},
      {QStringLiteral("ar"), QStringLiteral("Arabic")},  {QStringLiteral("pt"), QStringLiteral("Portuguese")},
      {QStringLiteral("ru"), QStringLiteral("Russian")}, {QStringLiteral("it"), QStringLiteral("Italian")},
  };
  // Codes are compared exactly: "de" is found and leaves 12 entries, while "nl" is appended as
  // {"nl", "nl"}, making 13.
  const bool known =
      std::any_of(choices.cbegin(), choices.cend(),
                  [&current](const TranslationLanguage& choice) { return choice.code == current; });
  if (!known) choices.append({current, current});
  return choices;
}

QString translationLanguageLabel(const QString& code) {
  // The choices always hold the code: a code outside the list is its own last entry.
  const QList<TranslationLanguage> choices = translationChoices(code);
  // The search cannot end at cend(), so the result is dereferenced without a check; for "nl" it
  // reaches the appended entry and returns "nl".
  return std::find_if(choices.cbegin(), choices.cend(),
                      [&code](const TranslationLanguage& choice) { return choice.code == code; })
      ->label;
}

}  // namespace varnel::app
