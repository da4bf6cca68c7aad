#pragma once

#include <QList>
#include <QString>

namespace varnel::app {

struct TranslationLanguage {
  QString code;
  QString label;
};

// The languages pages can be translated into, in display order, plus the stored code itself at the
// end when it is none of them, so the current choice always has an entry.
QList<TranslationLanguage> translationChoices(const QString& current);

// The name of a target language: its label in the list, or the code itself for a code outside it.
QString translationLanguageLabel(const QString& code);

}  // namespace varnel::app
