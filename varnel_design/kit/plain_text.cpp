#include "varnel_design/kit/plain_text.h"

namespace varnel::design {

QString plainToolTip(const QString& text) {
  if (text.isEmpty()) return {};
  // Each line is a paragraph of its own, where "<br>" would keep them in one: the bidirectional algorithm
  // orders each paragraph apart, so right-to-left text or a direction override in one line (a page's
  // title) moves nothing in the next (the address under it).
  QString html;
  for (const QStringView line : QStringView(text).split(u'\n')) {
    html += QStringLiteral("<p style=\"margin-top:0; margin-bottom:0\">") + line.toString().toHtmlEscaped() +
            QStringLiteral("</p>");
  }
  return html;
}

QString plainButtonText(const QString& text) {
  QString shown = text;
  return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString breakableText(const QString& text) {
  constexpr qsizetype kLongWord = 16;
  constexpr qsizetype kLongestPiece = 8;
  static const QString kBreakAfter = QStringLiteral("_.-/\\:?&=@+,;");
  QString result;
  result.reserve(text.size() + text.size() / 4);
  qsizetype wordStart = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !text.at(i).isSpace()) continue;
    const QStringView word = QStringView(text).mid(wordStart, i - wordStart);
    qsizetype piece = 0;
    for (qsizetype j = 0; j < word.size(); ++j) {
      const QChar c = word.at(j);
      result += c;
      ++piece;
      const bool breaks = kBreakAfter.contains(c) || (piece >= kLongestPiece && !c.isHighSurrogate());
      if (word.size() >= kLongWord && j + 1 < word.size() && breaks) {
        result += QChar(0x200B);
        piece = 0;
      }
    }
    if (i < text.size()) result += text.at(i);
    wordStart = i + 1;
  }
  return result;
}

}  // namespace varnel::design
