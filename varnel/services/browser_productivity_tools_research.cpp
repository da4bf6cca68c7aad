/*
 * Collects the report as a list of lines, one numbered section per page in the given order, and
 * joins them at the end. Empty strings in the list become the blank lines that separate Markdown
 * blocks.
 */
#include "varnel/services/browser_productivity_tools.h"
#include "varnel/services/productivity_text.h"

namespace varnel::services {

QString BrowserProductivityTools::researchMarkdown(const QList<ObservedProductivityPage>& pages,
                                                   const QString& title) {
  using productivity::markdownText;
  checkPages(pages);
  QStringList lines{QStringLiteral("# ") + markdownText(title), QString(),
                    QStringLiteral("Sources below contain observed page text, which may be incomplete.")};
  for (qsizetype i = 0; i < pages.size(); ++i) {
    const ObservedProductivityPage& page = pages[i];
    const QString sectionTitle =
        page.title.trimmed().isEmpty() ? QStringLiteral("Untitled page") : page.title;
    lines << QString() << QStringLiteral("## %1. ").arg(i + 1) + markdownText(sectionTitle);
    lines << QString() << QStringLiteral("Source: ") + markdownText(page.url);
    // Both tests are needed: a page that was not flagged as truncated can still be longer than
    // kMaxPageText.
    if (page.textTruncated || page.text.size() > productivity::kMaxPageText) {
      lines << QString() << QStringLiteral("The observed text is truncated.");
    }
    const QString body = productivity::boundedText(page.text).trimmed();
    // A page that is blank after trimming keeps its section, so the numbering still matches the
    // selection.
    lines << QString()
          << (body.isEmpty() ? QStringLiteral("No readable page text was observed.") : markdownText(body));
  }
  if (pages.isEmpty()) lines << QString() << QStringLiteral("No selected page observations were available.");
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace varnel::services
