#include "varnel/services/productivity_text.h"

#include <algorithm>
#include <array>

namespace varnel::services::productivity {

namespace {

// How an ASCII character is written into generated Markdown; every other character stays as it is.
enum class Escape : char { keep, remove, backslash, entity };

struct EscapeTable {
  std::array<Escape, 128> kinds{};

  constexpr EscapeTable() {
    for (char16_t c = 0; c < 0x20; ++c) kinds[c] = Escape::remove;
    kinds[u'\t'] = kinds[u'\n'] = kinds[u'\r'] = Escape::keep;
    for (const char16_t c : u"`*_[]{}()#!|") {
      if (c != 0) kinds[c] = Escape::backslash;
    }
    kinds[u'\\'] = kinds[u'&'] = kinds[u'<'] = kinds[u'>'] = Escape::entity;
  }

  Escape of(char16_t c) const { return c < 128 ? kinds[c] : Escape::keep; }
};

constexpr EscapeTable kEscapes;

// The replacement of a character of kind entity: a doubled backslash or an HTML entity.
QStringView entityOf(char16_t c) {
  switch (c) {
    case u'\\':
      return u"\\\\";
    case u'&':
      return u"&amp;";
    case u'<':
      return u"&lt;";
    default:
      return u"&gt;";
  }
}

qsizetype escapedLength(char16_t c) {
  switch (kEscapes.of(c)) {
    case Escape::keep:
      return 1;
    case Escape::remove:
      return 0;
    case Escape::backslash:
      return 2;
    case Escape::entity:
      return entityOf(c).size();
  }
  return 1;
}

}  // namespace

// One pass over the text gives what the four steps in order give: none of them makes a character that
// a later step would change (entities and doubled backslashes hold no character with Markdown meaning).
// The result is sized first and written in place: page texts run to tens of thousands of characters.
QString markdownText(const QString& text) {
  qsizetype length = 0;
  for (const QChar c : text) length += escapedLength(c.unicode());
  QString result(length, Qt::Uninitialized);
  QChar* out = result.data();
  for (const QChar c : text) {
    switch (kEscapes.of(c.unicode())) {
      case Escape::keep:
        *out++ = c;
        break;
      case Escape::remove:
        break;
      case Escape::backslash:
        *out++ = QLatin1Char('\\');
        *out++ = c;
        break;
      case Escape::entity: {
        const QStringView entity = entityOf(c.unicode());
        out = std::copy(entity.begin(), entity.end(), out);
        break;
      }
    }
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
  const QStringView view(text);
  qsizetype start = 0;
  const auto take = [&](qsizetype end) {
    const QStringView part = view.mid(start, end - start).trimmed();
    if (!part.isEmpty()) parts.append(part.toString());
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
