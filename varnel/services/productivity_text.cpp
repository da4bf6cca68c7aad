#include "varnel/services/productivity_text.h"

namespace varnel::services::productivity {

namespace {

bool isRemovedControl(char16_t c) { return c <= 0x1f && c != u'\t' && c != u'\n' && c != u'\r'; }

bool hasMarkdownMeaning(char16_t c) {
  switch (c) {
    case u'`':
    case u'*':
    case u'_':
    case u'[':
    case u']':
    case u'{':
    case u'}':
    case u'(':
    case u')':
    case u'#':
    case u'!':
    case u'|':
      return true;
    default:
      return false;
  }
}

}  // namespace

QString markdownText(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  escaped.removeIf([](QChar c) { return isRemovedControl(c.unicode()); });
  escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  QString result;
  result.reserve(escaped.size() + escaped.size() / 8);
  for (const QChar c : escaped) {
    if (hasMarkdownMeaning(c.unicode())) result += QLatin1Char('\\');
    result += c;
  }
  return result;
}

std::optional<QString> metadata(const ObservedProductivityPage& page,
                                std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const QString wanted = QString::fromUtf8(key);
    for (const auto& [name, value] : page.metadata) {
      if (name.compare(wanted, Qt::CaseInsensitive) == 0 && !value.trimmed().isEmpty())
        return value.trimmed();
    }
  }
  return std::nullopt;
}

QString boundedText(const QString& text) {
  return text.size() <= kMaxPageText ? text : text.left(kMaxPageText);
}

QStringList lines(const QString& text) {
  QStringList parts;
  qsizetype start = 0;
  const auto take = [&](qsizetype end) {
    const QString part = text.mid(start, end - start).trimmed();
    if (!part.isEmpty()) parts.append(part);
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') {
      take(i);
      start = i + 1;
    }
  }
  take(text.size());
  return parts;
}

}  // namespace varnel::services::productivity
