#include "varnel/services/omnibox_search_texts.h"

#include "foundation/readable_address.h"

#include <QHash>

#include <utility>

namespace varnel::services {

namespace {

bool isAscii(QStringView text) {
  char16_t seen = 0;
  for (const QChar c : text) seen |= c.unicode();
  return seen < 0x80;
}

OmniboxSearchText::Part partOf(const QString& text) { return {text, isAscii(text)}; }

// Whether the part holds the needle, found where the needle's first character stands: Qt looks for one
// character many at a time, where its search for a whole needle in a short text goes one by one.
bool holds(const OmniboxSearchText::Part& part, const OmniboxNeedle& needle) {
  if (part.isAscii && !needle.isAscii) return false;
  const QStringView text(part.text);
  const QChar first = needle.text.front();
  const qsizetype last = text.size() - needle.text.size();
  for (qsizetype at = text.indexOf(first); at >= 0 && at <= last; at = text.indexOf(first, at + 1)) {
    if (text.mid(at, needle.text.size()) == needle.text) return true;
  }
  return false;
}

}  // namespace

void CharacterBits::add(QStringView text) {
  // The top bits of multiplicative hashes spread the letters of one script over all the bits.
  for (qsizetype at = 0; at < text.size(); ++at) {
    const quint32 unit = text[at].unicode();
    set((unit * 0x9E3779B1u) >> 25);
    if (at == 0) continue;
    const quint32 before = text[at - 1].unicode();
    set(128 + (((before * 0x9E3779B1u) ^ (unit * 0x85EBCA6Bu)) >> 24));
  }
}

OmniboxNeedle::OmniboxNeedle(const QString& lowerText)
    : text(lowerText), isAscii(varnel::services::isAscii(lowerText)) {
  bits.add(text);
}

OmniboxSearchText OmniboxSearchText::of(const QString& title, const QString& url) {
  OmniboxSearchText text{partOf(title.toLower()), partOf(url.toLower()), {}, {}};
  // Only escapes show otherwise than they are stored.
  if (url.contains(u'%')) {
    const QString shown = foundation::readableLetters(url);
    if (shown != url) text.shownUrl = partOf(shown.toLower());
  }
  text.bits.add(text.title.text);
  text.bits.add(text.url.text);
  text.bits.add(text.shownUrl.text);
  return text;
}

bool OmniboxSearchText::contains(const OmniboxNeedle& needle) const {
  if (needle.text.isEmpty()) return true;
  if (!bits.holdsAll(needle.bits)) return false;
  return holds(title, needle) || holds(url, needle) || holds(shownUrl, needle);
}

template <typename Entry>
const QList<OmniboxSearchText>& OmniboxSearchTexts::textsOf(Known<Entry>& known, const QList<Entry>& list) {
  // A list shares its entries with the one held until it is changed, so the same place in memory holds
  // the same entries.
  const bool same =
      list.size() == known.list.size() && (list.isEmpty() || list.constData() == known.list.constData());
  if (same) return known.texts;
  QHash<std::pair<QString, QString>, qsizetype> earlier;
  earlier.reserve(known.list.size());
  for (qsizetype at = 0; at < known.list.size(); ++at) {
    earlier.insert({known.list.at(at).title, known.list.at(at).url}, at);
  }
  QList<OmniboxSearchText> texts;
  texts.reserve(list.size());
  for (const Entry& entry : list) {
    const auto found = earlier.constFind({entry.title, entry.url});
    texts.append(found != earlier.constEnd() ? known.texts.at(*found)
                                             : OmniboxSearchText::of(entry.title, entry.url));
  }
  known.list = list;
  known.texts = std::move(texts);
  return known.texts;
}

const QList<OmniboxSearchText>& OmniboxSearchTexts::of(const QList<BrowserTab>& tabs) {
  return textsOf(tabs_, tabs);
}

const QList<OmniboxSearchText>& OmniboxSearchTexts::of(const QList<HistoryEntry>& history) {
  return textsOf(history_, history);
}

const QList<OmniboxSearchText>& OmniboxSearchTexts::of(const QList<Bookmark>& bookmarks) {
  return textsOf(bookmarks_, bookmarks);
}

}  // namespace varnel::services
