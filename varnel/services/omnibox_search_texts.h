#pragma once

#include "varnel_core/bookmark.h"
#include "varnel_core/browser_tab.h"
#include "varnel_core/history_entry.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstddef>

namespace varnel::services {

// The characters a text holds and the pairs of characters that follow each other in it, each standing for
// one bit (several may share one): a text that lacks one of the needle's bits cannot hold the needle, which
// most entries of a library tell at once.
class CharacterBits {
 public:
  void add(QStringView text);
  bool holdsAll(const CharacterBits& other) const {
    for (std::size_t word = 0; word < bits_.size(); ++word) {
      if ((bits_[word] & other.bits_[word]) != other.bits_[word]) return false;
    }
    return true;
  }

 private:
  void set(quint32 bit) { bits_[bit >> 6] |= quint64(1) << (bit & 63); }

  // 128 bits for characters, then 256 for pairs.
  std::array<quint64, 6> bits_{};
};

// What was typed, in lower case, as the search texts are searched for it.
struct OmniboxNeedle {
  explicit OmniboxNeedle(const QString& lowerText);

  QString text;
  CharacterBits bits;
  bool isAscii = true;
};

// What a keystroke looks for the typed text in, for one open tab, history entry or bookmark: its title,
// its stored address and the address as the address field shows it (foundation::readableLetters:
// ".../статья.html" for ".../%D1%81%D1%82%D0%B0%D1%82%D1%8C%D1%8F.html"), each in lower case.
struct OmniboxSearchText {
  // One of the three texts, and whether it is all ASCII, which no needle with other characters is in.
  struct Part {
    QString text{};
    bool isAscii = true;
  };

  Part title{};
  Part url{};
  // Empty where the address shows as it is stored.
  Part shownUrl{};
  CharacterBits bits{};

  static OmniboxSearchText of(const QString& title, const QString& url);
  // Whether any of the three holds the needle.
  bool contains(const OmniboxNeedle& needle) const;
};

// The search texts of the open tabs, the history and the bookmarks, each worked out once: a keystroke
// reads an entry's texts by its place in its list, and a list that changed (a visit, a renamed bookmark)
// has only its new entries worked out. Decoding and lowering every address again on every keystroke
// would cost more than a keystroke may.
class OmniboxSearchTexts {
 public:
  // The texts of each entry, in the list's order.
  const QList<OmniboxSearchText>& of(const QList<BrowserTab>& tabs);
  const QList<OmniboxSearchText>& of(const QList<HistoryEntry>& history);
  const QList<OmniboxSearchText>& of(const QList<Bookmark>& bookmarks);

 private:
  template <typename Entry>
  struct Known {
    // The list the texts belong to, held so that a list handed in again is known by its place in memory.
    QList<Entry> list{};
    QList<OmniboxSearchText> texts{};
  };

  template <typename Entry>
  static const QList<OmniboxSearchText>& textsOf(Known<Entry>& known, const QList<Entry>& list);

  Known<BrowserTab> tabs_;
  Known<HistoryEntry> history_;
  Known<Bookmark> bookmarks_;
};

}  // namespace varnel::services
