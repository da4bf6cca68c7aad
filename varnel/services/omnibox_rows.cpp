#include "varnel/services/omnibox_rows.h"

#include "varnel/browser/browser_state.h"
#include "varnel/browser/url_cleaner.h"

#include <QChar>
#include <QSet>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace varnel::services {

namespace {

using browser::UrlCleaner;

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// The lowercase of every UTF-16 code unit, as QString::toLower gives it for the unit alone: built once,
// so a keystroke looks each character up instead of asking Qt's case tables for it. Surrogates map to
// themselves.
const std::array<char16_t, 0x10000>& lowercaseUnits() {
  static const auto table = [] {
    auto units = std::make_unique<std::array<char16_t, 0x10000>>();
    for (char32_t c = 0; c < 0x10000; ++c) {
      const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
      (*units)[c] = surrogate ? char16_t(c) : char16_t(QChar::toLower(c));
    }
    return units;
  }();
  return *table;
}

// Whether the lowercase of `text` is not its units each lowered alone: U+0130 lowers to two units, and a
// character outside the BMP lowers as a pair. A first pass without branches finds nearly all text clear.
bool lowersAsAWhole(const char16_t* chars, qsizetype size) {
  constexpr char16_t kCapitalIWithDot = 0x130;
  // Kept in 16 bits, so the compiler checks many units at once.
  char16_t suspect = 0;
  for (qsizetype i = 0; i < size; ++i) {
    suspect |= char16_t((chars[i] == kCapitalIWithDot) | ((chars[i] & 0xF800) == 0xD800));
  }
  if (suspect == 0) return false;
  for (qsizetype i = 0; i < size; ++i) {
    if (chars[i] == kCapitalIWithDot) return true;
    if (QChar::isHighSurrogate(chars[i]) && i + 1 < size && QChar::isLowSurrogate(chars[i + 1])) {
      const char32_t pair = QChar::surrogateToUcs4(chars[i], chars[i + 1]);
      if (QChar::toLower(pair) != pair) return true;
      ++i;
    }
  }
  return false;
}

// Whether `chars`, each lowered by `lower`, contain `needle`.
template <typename Lower>
bool containsLoweredUnits(const char16_t* chars, qsizetype size, const char16_t* needle, qsizetype needleSize,
                          Lower lower) {
  for (qsizetype start = 0; start + needleSize <= size; ++start) {
    if (lower(chars[start]) != needle[0]) continue;
    qsizetype matched = 1;
    while (matched < needleSize && lower(chars[start + matched]) == needle[matched]) ++matched;
    if (matched == needleSize) return true;
  }
  return false;
}

// Whether `text`, lowercased, contains `lowerNeedle`. Every keystroke runs this over the whole library,
// so the text is lowered unit by unit as it is compared, in place: through a comparison for ASCII, through
// a table in any other script. Only text with a character that lowers otherwise takes QString::toLower.
bool containsLowered(const QString& text, const QString& lowerNeedle) {
  const qsizetype size = text.size();
  const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
  char16_t seen = 0;
  for (qsizetype i = 0; i < size; ++i) seen |= chars[i];
  const bool ascii = seen < 0x80;
  if (!ascii && lowersAsAWhole(chars, size)) return text.toLower().contains(lowerNeedle);
  if (lowerNeedle.isEmpty()) return true;
  const char16_t* needle = reinterpret_cast<const char16_t*>(lowerNeedle.constData());
  if (ascii) return containsLoweredUnits(chars, size, needle, lowerNeedle.size(), asciiLower);
  const std::array<char16_t, 0x10000>& lowercase = lowercaseUnits();
  return containsLoweredUnits(chars, size, needle, lowerNeedle.size(),
                              [&lowercase](char16_t c) { return lowercase[c]; });
}

// Whether the address, as the field shows it with the escapes of its letters as the letters, holds what
// was typed: "статья" or "Россия/ст" finds ".../%D0%A0%D0%BE%D1%81%D1%81%D0%B8%D1%8F/%D1%81%D1%82...".
// Typed ASCII alone is found in the stored form already. The escaped form is matched as it stands, each
// typed letter beyond ASCII against its escapes in either letter case (upper-case hex, the only escapes
// the field shows as letters), so a keystroke decodes nothing.
class ShownAddressNeedle {
 public:
  explicit ShownAddressNeedle(const QString& lowerNeedle) {
    for (const uint character : lowerNeedle.toUcs4()) {
      Unit unit;
      if (character < 0x80) {
        unit.ascii = static_cast<char16_t>(character);
        if (!anchor_) ++asciiBeforeAnchor_;
      } else {
        unit.escaped = {escapesOf(character), escapesOf(QChar::toUpper(character))};
        if (!anchor_) anchor_ = units_.size();
      }
      units_.append(unit);
    }
  }

  // Looked for where the first typed letter beyond ASCII stands escaped: few places in any address.
  bool foundIn(const QString& url) const {
    if (!anchor_ || !url.contains(u'%')) return false;
    for (const QString& escaped : units_.at(*anchor_).escaped) {
      for (qsizetype at = url.indexOf(escaped, asciiBeforeAnchor_); at >= 0;
           at = url.indexOf(escaped, at + 1)) {
        if (matchesAt(url, at - asciiBeforeAnchor_)) return true;
      }
    }
    return false;
  }

 private:
  struct Unit {
    char16_t ascii = 0;
    std::array<QString, 2> escaped;
  };

  static QString escapesOf(char32_t character) {
    return QString::fromLatin1(QString::fromUcs4(&character, 1).toUtf8().toPercentEncoding());
  }

  bool matchesAt(const QString& url, qsizetype at) const {
    const QStringView rest(url);
    for (const Unit& unit : units_) {
      if (at >= url.size()) return false;
      if (unit.ascii != 0) {
        if (asciiLower(url[at].unicode()) != unit.ascii) return false;
        ++at;
        continue;
      }
      const auto form = std::find_if(unit.escaped.begin(), unit.escaped.end(), [&](const QString& escaped) {
        return rest.mid(at).startsWith(escaped);
      });
      if (form == unit.escaped.end()) return false;
      at += form->size();
    }
    return true;
  }

  QList<Unit> units_;
  // The first unit beyond ASCII, and how many typed ASCII characters come before it.
  std::optional<qsizetype> anchor_;
  qsizetype asciiBeforeAnchor_ = 0;
};

// Collects the rows of one keystroke: one row per address, at most kMaxLocalRows rows.
class LocalRowBuilder {
 public:
  explicit LocalRowBuilder(const QString& needle) : needle_(needle), shownNeedle_(needle) {}

  bool isFull() const { return rows_.size() >= OmniboxRows::kMaxLocalRows; }

  void addSearch(const QString& query) {
    seen_.insert(needle_);
    rows_.append(OmniboxSuggestion{OmniboxSuggestionKind::search, query, QString(), query, std::nullopt});
  }

  void addPage(OmniboxSuggestionKind kind, const QString& url, const QString& title,
               const std::optional<QString>& tabId = std::nullopt) {
    if (!needle_.isEmpty() && !containsLowered(title, needle_) && !containsLowered(url, needle_) &&
        !shownNeedle_.foundIn(url)) {
      return;
    }
    const QString lowerUrl = url.toLower();
    if (seen_.contains(lowerUrl)) {
      return;
    }
    seen_.insert(lowerUrl);
    rows_.append(
        OmniboxSuggestion{kind, UrlCleaner::historyTitle(title, url), UrlCleaner::host(url), url, tabId});
  }

  QList<OmniboxSuggestion> take() { return std::move(rows_); }

 private:
  QString needle_;
  ShownAddressNeedle shownNeedle_;
  QSet<QString> seen_;
  QList<OmniboxSuggestion> rows_;
};

}  // namespace

QList<OmniboxSuggestion> OmniboxRows::buildLocal(const QString& query, const OmniboxLocalSources& sources) {
  const QString trimmed = query.trimmed();
  LocalRowBuilder builder(trimmed.toLower());
  if (!trimmed.isEmpty()) {
    builder.addSearch(trimmed);
  }
  for (const BrowserTab& tab : sources.tabs) {
    if (builder.isFull()) {
      return builder.take();
    }
    if (tab.isPrivate || browser::BrowserState::isHome(tab.url)) {
      continue;
    }
    builder.addPage(OmniboxSuggestionKind::openTab, tab.url, tab.title, tab.tabId);
  }
  for (const HistoryEntry& entry : sources.history) {
    if (builder.isFull()) {
      return builder.take();
    }
    builder.addPage(OmniboxSuggestionKind::history, entry.url, entry.title);
  }
  for (const Bookmark& bookmark : sources.bookmarks) {
    if (builder.isFull()) {
      return builder.take();
    }
    builder.addPage(OmniboxSuggestionKind::bookmark, bookmark.url, bookmark.title);
  }
  return builder.take();
}

QList<OmniboxSuggestion> OmniboxRows::remoteRows(const QString& query, const QStringList& completions) {
  const QString trimmed = query.trimmed();
  QList<OmniboxSuggestion> rows;
  if (trimmed.isEmpty()) {
    return rows;
  }
  QSet<QString> seen{trimmed.toLower()};
  for (const QString& completion : completions) {
    if (rows.size() >= kMaxRemoteRows) {
      break;
    }
    const QString lower = completion.toLower();
    if (seen.contains(lower)) {
      continue;
    }
    seen.insert(lower);
    rows.append(
        OmniboxSuggestion{OmniboxSuggestionKind::search, completion, QString(), completion, std::nullopt});
  }
  return rows;
}

OmniboxSuggestion OmniboxRows::askVarnelRow(const QString& query) {
  const QString trimmed = query.trimmed();
  const QString title =
      trimmed.isEmpty() ? QStringLiteral("Ask OLVEK about this") : QStringLiteral("Ask OLVEK: ") + trimmed;
  return OmniboxSuggestion{OmniboxSuggestionKind::askVarnel, title, QString(), trimmed, std::nullopt};
}

QList<OmniboxSuggestion> OmniboxRows::mergeRemote(const QList<OmniboxSuggestion>& rows,
                                                  const QList<OmniboxSuggestion>& remote) {
  QList<OmniboxSuggestion> merged = rows.mid(0, kMaxShownRows);
  QSet<QString> titles;
  for (const OmniboxSuggestion& row : merged) {
    titles.insert(row.title.toLower());
  }
  for (const OmniboxSuggestion& row : remote) {
    if (merged.size() >= kMaxShownRows) {
      break;
    }
    const QString lower = row.title.toLower();
    if (titles.contains(lower)) {
      continue;
    }
    titles.insert(lower);
    merged.append(row);
  }
  return merged;
}

}  // namespace varnel::services
