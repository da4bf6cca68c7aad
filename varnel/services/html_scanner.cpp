/*
 * Walks raw HTML text without building a tree, cutting out tags and the text between them by
 * searching for delimiters. A cursor moves from left to right, and forward-only finders supply the
 * next "<", ">", quote or closing tag, so their queries must come at growing positions. The tag
 * walk hands each opening tag to a callback, which answers with the place to resume; the meta and
 * JSON-LD readers are built on it. JSON-LD selection also runs the attribute parser on the tag,
 * while text extraction has its own loop. Both attribute values and extracted text pass through
 * the entity decoder at the end.
 */
#include "varnel/services/html_scanner.h"

namespace varnel::services::html_scanner {

namespace {

// Only ASCII letters, digits and the underscore count, which makes this the boundary test that
// keeps "<metadata" from being read as "<meta".
bool isWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// The colon and hyphen keep names such as "xml:lang" and "http-equiv" in one piece.
bool isNameChar(QChar c) { return isWordChar(c) || c == u':' || c == u'-'; }

// Finds a needle moving forward only: a search from a later point reuses the earlier answer while it
// still lies ahead, and a needle that was not found is never looked for again.
class ForwardFinder {
 public:
  ForwardFinder(QStringView text, QString needle, Qt::CaseSensitivity cs = Qt::CaseSensitive)
      : text_(text), needle_(std::move(needle)), cs_(cs) {}

  // `from` must not be smaller than in the previous call: the stored answer is the first hit after
  // that earlier position, so a hit before it would go unnoticed.
  qsizetype find(qsizetype from) {
    if (found_ == -1) return -1;
    if (found_ >= from) return found_;
    found_ = text_.indexOf(needle_, from, cs_);
    return found_;
  }

 private:
  // Only a view, so the searched text must outlive the finder.
  QStringView text_;
  QString needle_;
  Qt::CaseSensitivity cs_;
  // -2 means not searched yet: it is below every valid position, so the first call does search,
  // and it differs from -1, the lasting "not found".
  qsizetype found_ = -2;
};

// Whether `name` starts at `at`, letter case ignored, and is not followed by a word character.
bool startsElement(QStringView html, qsizetype at, QStringView name) {
  if (at + name.size() > html.size()) return false;
  if (html.mid(at, name.size()).compare(name, Qt::CaseInsensitive) != 0) return false;
  const qsizetype after = at + name.size();
  return after == html.size() || !isWordChar(html[after]);
}

// Each "<name ...>" opening tag in order, with the position just past its ">".
void forEachTag(const QString& html, QStringView name,
                const std::function<bool(QStringView tag, qsizetype end)>& visit) {
  const QString opening = QLatin1Char('<') + name.toString();
  ForwardFinder open(html, opening, Qt::CaseInsensitive);
  ForwardFinder close(html, QStringLiteral(">"));
  qsizetype pos = 0;
  while (true) {
    const qsizetype at = open.find(pos);
    if (at < 0) return;
    if (!startsElement(html, at + 1, name)) {
      pos = at + 1;
      continue;
    }
    // The search starts past the element name; without any ">" ahead no later tag can be complete
    // either, so the walk ends.
    const qsizetype gt = close.find(at + opening.size());
    if (gt < 0) return;
    const qsizetype next = visit(QStringView(html).mid(at + 1, gt - at - 1), gt + 1);
    // A visitor may skip further ahead, past an element's content for instance, but cannot send
    // the walk back into the tag just visited.
    pos = std::max(gt + 1, next);
  }
}

// Looks at the raw tag because the parsed attributes no longer show whether a value had quotes.
bool quotedJsonLdType(QStringView tag) {
  return tag.contains(u"\"application/ld+json\"", Qt::CaseInsensitive) ||
         tag.contains(u"'application/ld+json'", Qt::CaseInsensitive);
}

}  // namespace

QString decodeEntities(QString text) {
  // Most attribute values hold no entity: six searches through each of them add up on a large page.
  if (!text.contains(u'&')) return text;
  text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
  text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  return text;
}

// The element name needs no special case: in `meta name="a"` the word "meta" is not followed by
// "=", so it is dropped like any attribute without a value, and "name" is read next.
QHash<QString, QString> attributes(QStringView tag) {
  QHash<QString, QString> result;
  ForwardFinder doubleQuote(tag, QStringLiteral("\""));
  ForwardFinder singleQuote(tag, QStringLiteral("'"));
  const qsizetype n = tag.size();
  qsizetype i = 0;
  const auto skipSpaces = [&](qsizetype at) {
    while (at < n && tag[at].isSpace()) ++at;
    return at;
  };
  while (i < n) {
    if (!isNameChar(tag[i])) {
      ++i;
      continue;
    }
    const qsizetype nameStart = i;
    while (i < n && isNameChar(tag[i])) ++i;
    const QString name = tag.mid(nameStart, i - nameStart).toString().toLower();
    qsizetype at = skipSpaces(i);
    if (at >= n || tag[at] != u'=') continue;
    at = skipSpaces(at + 1);
    QString value;
    qsizetype end = at;
    // Stays -1 for an unquoted value and for a quote that is never closed. Both are then read up
    // to the next blank or ">", and an unclosed quote remains part of the value.
    const qsizetype closing = at < n && tag[at] == u'"'
                                  ? doubleQuote.find(at + 1)
                                  : (at < n && tag[at] == u'\'' ? singleQuote.find(at + 1) : -1);
    if (closing >= 0) {
      value = tag.mid(at + 1, closing - at - 1).toString();
      end = closing + 1;
    } else {
      while (end < n && !tag[end].isSpace() && tag[end] != u'>') ++end;
      value = tag.mid(at, end - at).toString();
    }
    result.insert(name, decodeEntities(value));
    i = std::max(end, i);
  }
  return result;
}

void forEachMeta(const QString& html, const std::function<void(QStringView tag)>& visit) {
  forEachTag(html, u"meta", [&](QStringView tag, qsizetype end) {
    visit(tag);
    return end;
  });
}

void forEachJsonLd(const QString& html, const std::function<void(QStringView content)>& visit) {
  ForwardFinder closing(html, QStringLiteral("</script"), Qt::CaseInsensitive);
  forEachTag(html, u"script", [&](QStringView tag, qsizetype end) -> qsizetype {
    const qsizetype close = closing.find(end);
    // Without a closing tag the content has no end; returning the document's size stops the walk.
    if (close < 0) return html.size();
    const QString type = attributes(tag).value(QStringLiteral("type")).trimmed().toLower();
    if (type == u"application/ld+json" && quotedJsonLdType(tag)) {
      visit(QStringView(html).mid(end, close - end));
    }
    // Resuming at the closing tag keeps a "<script" inside the script's own content from being
    // taken for another element.
    return close;
  });
}

QString text(const QString& html) {
  static const QStringView kRemoved[] = {u"script", u"style", u"noscript"};
  ForwardFinder lt(html, QStringLiteral("<"));
  ForwardFinder gt(html, QStringLiteral(">"));
  // Apart from `gt`: a closing tag lies further ahead than the next tag's end, and each finder only
  // moves forward.
  ForwardFinder closingGt(html, QStringLiteral(">"));
  // One finder for each removed name, in the order of kRemoved, since index k is used for both.
  std::vector<ForwardFinder> closings;
  for (QStringView name : kRemoved) {
    closings.emplace_back(html, QStringLiteral("</") + name.toString(), Qt::CaseInsensitive);
  }
  QString out;
  out.reserve(html.size());
  qsizetype i = 0;
  while (i < html.size()) {
    const qsizetype open = lt.find(i);
    if (open < 0) break;
    out.append(QStringView(html).mid(i, open - i));
    qsizetype resume = -1;
    for (std::size_t k = 0; k < std::size(kRemoved) && resume < 0; ++k) {
      if (!startsElement(html, open + 1, kRemoved[k])) continue;
      // If the closing tag or its ">" is missing, `resume` stays -1 and the opening tag is treated
      // like any other, so the content after it is kept as text.
      const qsizetype close = closings[k].find(open + 1);
      const qsizetype end = close < 0 ? -1 : closingGt.find(close);
      if (end >= 0) resume = end + 1;
    }
    if (resume >= 0) {
      i = resume;
      continue;
    }
    const qsizetype end = gt.find(open + 1);
    // A "<" with no ">" after it is not a tag; the rest of the page is kept from that "<" on.
    if (end < 0) {
      i = open;
      break;
    }
    // The blank keeps words apart that only a tag separated: "a<br>b" becomes "a b".
    out.append(QLatin1Char(' '));
    i = end + 1;
  }
  out.append(QStringView(html).mid(i));
  return decodeEntities(out);
}

}  // namespace varnel::services::html_scanner
