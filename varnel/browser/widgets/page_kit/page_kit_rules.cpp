/*
 * Works out texts, visibility and margins for page elements from plain values, without touching a
 * widget.
 */
#include "varnel/browser/widgets/page_kit/page_kit_rules.h"

#include "varnel/browser/url_cleaner.h"

namespace varnel::browser {

QString PageKitRules::metaText(const QStringList& parts) {
  QStringList kept;
  for (const QString& part : parts) {
    // Trimming serves the test alone; a kept part goes in unchanged. The parts "a", " " and "b"
    // give "a" and "b" with a single separator.
    if (!part.trimmed().isEmpty()) {
      kept << part;
    }
  }
  return kept.join(QStringLiteral("  \u00B7  "));
}

QString PageKitRules::pageRowMeta(const QString& url, const std::optional<QString>& note,
                                  const std::optional<foundation::Time>& time) {
  QStringList parts{UrlCleaner::subtitle(url)};
  if (note) {
    parts << *note;
  }
  if (time) {
    parts << UrlCleaner::clockTime(*time);
  }
  return metaText(parts);
}

bool PageKitRules::showsScaffoldHeader(int availableHeight, const QString& subtitle) {
  return availableHeight >= kHeaderMinHeight && !subtitle.isEmpty();
}

QMargins PageKitRules::scaffoldHeaderInsets(int availableWidth) {
  // The wide insets start at 900 itself; 899 still gets 18 on each side.
  return availableWidth >= kWideFrom ? QMargins(28, 24, 28, 24) : QMargins(18, 18, 18, 18);
}

}  // namespace varnel::browser
