/*
 * Words the result of a page check, as a short summary and as a Markdown report that places this
 * summary between the observed URL and the signals.
 */
#include "varnel/services/page_safety_explanation.h"

#include "varnel/services/productivity_text.h"

namespace varnel::services {

QString PageSafetyExplanation::summary() const {
  const qsizetype count = riskSignals.size();
  if (count == 0) {
    return QStringLiteral(
        "No suspicious signals were identified in the available observations. This does not establish that "
        "the page or link is safe.");
  }
  return QString::number(count) + QStringLiteral(" observable signal") +
         (count == 1 ? QString() : QStringLiteral("s")) +
         QStringLiteral(
             " deserve attention. These observations do not establish whether the page or link is "
             "malicious.");
}

QString PageSafetyExplanation::toMarkdown() const {
  using productivity::markdownText;
  // The empty strings become blank lines, which keep the heading, the URL and the summary separate
  // Markdown blocks.
  QStringList lines{QStringLiteral("# Page and link check"), QString(),
                    QStringLiteral("Observed URL: ") + markdownText(observedUrl), QString(), summary()};
  for (const PageSafetySignal& signal : riskSignals) {
    // The two leading spaces on the "Observed" line keep it inside the list item of its
    // explanation.
    lines << QString() << QStringLiteral("- ") + markdownText(signal.explanation)
          << QStringLiteral("  Observed: ") + markdownText(signal.observed);
  }
  for (const QString& limitation : limitations) lines << QString() << markdownText(limitation);
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace varnel::services
