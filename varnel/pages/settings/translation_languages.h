#pragma once

#include <QList>
#include <QString>

namespace varnel::pages {

struct TranslationLanguage {
  QString code;
  QString label;
};

// The languages pages can be translated into, in display order, plus the stored code itself at the
// end when it is none of them, so the current choice always has an entry.
QList<TranslationLanguage> translationChoices(const QString& current);

}  // namespace varnel::pages
