/*
 * Turns a report kind into a mailto link for a prefilled mail. mailLink asks subject and body for
 * the text, encodeQuery joins them into a query, and encodeComponent escapes each part so that an
 * "&" or "=" inside a text cannot split the query.
 */
#include "varnel/pages/help_report.h"

#include "varnel_core/build_info.h"

#include <QByteArray>

namespace varnel::pages {

namespace {

// For example, "a b&c" becomes "a%20b%26c" and a line break becomes %0A. The result is pure ASCII,
// so reading it as Latin-1 loses nothing.
QString encodeComponent(const QString& text) {
  return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArrayLiteral("!~*'()")));
}

}  // namespace

QString HelpReport::subject(Kind kind) {
  switch (kind) {
    case Kind::bug:
      return QStringLiteral("VARNEL bug report");
    case Kind::page:
      return QStringLiteral("VARNEL page problem");
    case Kind::feedback:
      return QStringLiteral("VARNEL feedback");
  }
  return {};
}

QString HelpReport::body(Kind kind) {
  QString form;
  switch (kind) {
    case Kind::bug:
      form = QStringLiteral(
          "What happened?\n\n\nWhat did you expect instead?\n\n\nSteps to reproduce:\n1. \n2. \n");
      break;
    case Kind::page:
      form = QStringLiteral("Which page? (paste the address)\n\n\nWhat is wrong with it?\n\n\n");
      break;
    case Kind::feedback:
      form = QStringLiteral("Your feedback:\n\n\n");
      break;
  }
  return form + QStringLiteral("\n\n---\n\n") + BuildInfo::diagnosticText();
}

QUrl HelpReport::mailLink(Kind kind, const QString& address) {
  const QString query =
      encodeQuery({{QStringLiteral("subject"), subject(kind)}, {QStringLiteral("body"), body(kind)}});
  // The address goes in unescaped, so it must already be valid in a URL; strict mode does not
  // repair a malformed one.
  return QUrl(QStringLiteral("mailto:") + address + u'?' + query, QUrl::StrictMode);
}

QString HelpReport::encodeQuery(const QList<QPair<QString, QString>>& pairs) {
  QStringList parts;
  for (const auto& [key, value] : pairs) {
    parts.append(encodeComponent(key) + u'=' + encodeComponent(value));
  }
  return parts.join(u'&');
}

}  // namespace varnel::pages
