#include "varnel/services/receipt_reading.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <functional>

namespace varnel::services::productivity {

namespace {

using foundation::Regex;

QString escapedForPattern(const QString& text) {
  static const QString special = QStringLiteral("\\^$.|?*+()[]{}/");
  QString escaped;
  for (const QChar c : text) {
    if (special.contains(c)) escaped += QLatin1Char('\\');
    escaped += c;
  }
  return escaped;
}

struct TotalLabel {
  QString label;
  int weight;
  Regex sameLine;
};

const QList<TotalLabel>& totalTable() {
  static const QList<TotalLabel> labels = [] {
    const std::array<std::pair<const char*, int>, 10> table{{{"grand total", 4},
                                                             {"total paid", 4},
                                                             {"amount paid", 4},
                                                             {"amount charged", 4},
                                                             {"invoice total", 3},
                                                             {"order total", 3},
                                                             {"total amount", 3},
                                                             {"total due", 2},
                                                             {"amount due", 2},
                                                             {"total", 1}}};
    QList<TotalLabel> built;
    for (const auto& [label, weight] : table) {
      const QString text = QString::fromUtf8(label);
      built.append(
          {text, weight,
           Regex(QLatin1Char('^') + escapedForPattern(text) + QStringLiteral("(?:\\s*[:=]\\s*|\\s+)(.+)$"),
                 u"i")});
    }
    return built;
  }();
  return labels;
}

bool startsLikeAmount(const QString& text) {
  static const Regex pattern(
      QStringLiteral("^\\(?\\s*(?:[-+]?\\d|(?:[A-Z]{3}|US\\$|CA\\$|C\\$|AU\\$|A\\$|[$₹€£¥])\\s*[-+]?\\d)"),
      u"i");
  return pattern.test(text);
}

// A day, or a month's name before one ("December 10, 2026").
bool startsLikeDate(const QString& text) {
  static const Regex date(
      QStringLiteral("^(?:\\d|(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*\\.?,?\\s+\\d)"),
      u"i");
  return date.test(text);
}

bool wordCharacter(QChar c) { return c.isLetterOrNumber() || c.isMark(); }

// Whether a label of the kind that ends at `end` inside the line is followed by its value: a ":" after
// any spaces, or what starts the kind's value.
bool valueFollows(const QString& line, qsizetype end, LabelKind kind) {
  // Upper-case currency codes only: "total was 5" is a sentence, "Total INR 5" an amount.
  static const Regex amount(QStringLiteral(
      "^(?:\\s*=|\\s+\\(?\\s*(?:[-+]?\\d|(?:[A-Z]{3}|US\\$|CA\\$|C\\$|AU\\$|A\\$|[$₹€£¥])\\s*[-+]?\\d))"));
  static const Regex reference(QStringLiteral("^(?:\\s*#|\\s+\\d)"));
  if (end < line.size() && wordCharacter(line[end])) return false;
  qsizetype next = end;
  while (next < line.size() && line[next].isSpace()) ++next;
  if (next < line.size() && line[next] == u':') return true;
  // What starts a value lies within the next few characters; the rest of a long line is not copied.
  const QString rest = line.mid(end, 64);
  switch (kind) {
    case LabelKind::amount:
      return amount.test(rest);
    case LabelKind::date:
      return next > end && startsLikeDate(line.mid(next, 64));
    case LabelKind::reference:
      return reference.test(rest);
    case LabelKind::name:
      return false;
  }
  return false;
}

// The label that starts at `at` inside a line, the longest first: a word of its own followed by its value.
const ReceiptLabel* labelInside(const QString& line, qsizetype at, const QList<ReceiptLabel>& longestFirst) {
  if (at > 0 && wordCharacter(line[at - 1])) return nullptr;
  const QStringView rest = QStringView(line).mid(at);
  for (const ReceiptLabel& label : longestFirst) {
    if (rest.startsWith(label.text, Qt::CaseInsensitive) &&
        valueFollows(line, at + label.text.size(), label.kind)) {
      return &label;
    }
  }
  return nullptr;
}

// The label that starts at `at` of the line, the longest first. At the start of a line it needs only to
// end as a word; inside one it is a label as labelInside finds it.
const ReceiptLabel* labelAt(const QString& line, qsizetype at, const QList<ReceiptLabel>& longestFirst) {
  if (at > 0) return labelInside(line, at, longestFirst);
  for (const ReceiptLabel& label : longestFirst) {
    if (!line.startsWith(label.text, Qt::CaseInsensitive)) continue;
    const qsizetype end = label.text.size();
    if (end == line.size() || !wordCharacter(line[end])) return &label;
  }
  return nullptr;
}

QList<ReceiptLabel> longestFirst(const QList<ReceiptLabel>& labels) {
  QList<ReceiptLabel> sorted = labels;
  std::ranges::stable_sort(sorted, std::greater<>(),
                           [](const ReceiptLabel& label) { return label.text.size(); });
  return sorted;
}

// Where the value of a label of the kind, which starts at `from` with the label's separator, ends: after
// the first amount of an amount label, the first date of a date label, the first word of a reference
// label. Nothing for a name, which has no end of its own, or for a value that does not start as its
// kind's does.
std::optional<qsizetype> valueEnd(const QString& line, qsizetype from, LabelKind kind) {
  static const Regex amountSeparator(QStringLiteral("^(?:\\s*[:=]\\s*|\\s+)"));
  static const Regex separator(QStringLiteral("^(?:\\s*[:#]\\s*|\\s+)"));
  static const Regex date(
      QStringLiteral("^(?:\\d{4}[-/]\\d{1,2}[-/]\\d{1,2}|\\d{1,2}[/-]\\d{1,2}[/"
                     "-]\\d{4}|\\d{1,2}\\s+[A-Za-z]+\\s*,?\\s*\\d{4}"
                     "|[A-Za-z]+\\s+\\d{1,2},?\\s+\\d{4})(?=\\s|$)"));
  static const Regex word(QStringLiteral("^\\S+"));
  if (kind == LabelKind::name) return std::nullopt;
  const QString rest = line.mid(from);
  const auto separated = (kind == LabelKind::amount ? amountSeparator : separator).match(rest);
  if (!separated) return std::nullopt;
  const qsizetype valueFrom = from + separated->captured().size();
  const QString value = rest.mid(separated->captured().size());
  if (kind == LabelKind::amount) {
    if (!startsLikeAmount(value)) return std::nullopt;
    return valueFrom + leadingAmount(value).size();
  }
  const auto read = (kind == LabelKind::date ? date : word).match(value);
  if (!read) return std::nullopt;
  return valueFrom + read->captured().size();
}

bool holdsWord(const QString& line, qsizetype from, qsizetype to) {
  for (qsizetype i = from; i < to; ++i) {
    if (wordCharacter(line[i])) return true;
  }
  return false;
}

// Whether the label stands again in the line after `from`.
bool standsAgain(const QString& line, qsizetype from, const ReceiptLabel& label,
                 const QList<ReceiptLabel>& longestFirst) {
  for (qsizetype at = from; at < line.size(); ++at) {
    const ReceiptLabel* again = labelInside(line, at, longestFirst);
    if (again && again->text == label.text) return true;
  }
  return false;
}

// The label after a name's value that starts at `from`: the first that starts with a capital letter, as
// a receipt writes its labels; a label word in lower case may end a longer label ("Pickup date"). Two
// labels in Title Case cannot be told from the name either: one right after the name's label may be the
// name's first word ("Merchant: Total 24 Fitness"), and a label of one word that stands again further on
// may end a longer label the words before it start ("Corner Cafe Pickup Date: … Date: …"). Past those the
// name runs on, and holding them, it is not read.
const ReceiptLabel* labelAfterName(const QString& line, qsizetype from,
                                   const QList<ReceiptLabel>& longestFirst, qsizetype& at) {
  for (at = from + 1; at < line.size(); ++at) {
    if (!line[at].isUpper()) continue;
    const ReceiptLabel* label = labelAt(line, at, longestFirst);
    if (!label || !holdsWord(line, from, at)) continue;
    if (!label->text.contains(u' ') && standsAgain(line, at + label->text.size(), *label, longestFirst)) {
      continue;
    }
    return label;
  }
  return nullptr;
}

// The one line of a page cut at its chain of labels: the first starts the line, and each next one stands
// right where the value of the one before it ends. Where the chain breaks, the last value runs to the
// line's end.
QStringList chainedParts(const QString& line, const QList<ReceiptLabel>& longestFirst) {
  QStringList parts;
  qsizetype start = 0;
  const ReceiptLabel* label = labelAt(line, 0, longestFirst);
  while (label) {
    const qsizetype valueFrom = start + label->text.size();
    qsizetype at = 0;
    const ReceiptLabel* next = nullptr;
    if (label->kind == LabelKind::name) {
      next = labelAfterName(line, valueFrom, longestFirst, at);
    } else if (const std::optional<qsizetype> end = valueEnd(line, valueFrom, label->kind)) {
      at = *end;
      while (at < line.size() && line[at].isSpace()) ++at;
      if (at < line.size()) next = labelAt(line, at, longestFirst);
    }
    if (!next) break;
    parts.append(line.mid(start, at - start));
    start = at;
    label = next;
  }
  parts.append(line.mid(start));
  return parts;
}

// The line in lower case without a final ":" or "=", trimmed: what a label standing alone reads as.
QString bareLabel(const QString& line) {
  QString bare = line.toLower();
  if (bare.endsWith(u':') || bare.endsWith(u'=')) bare.chop(1);
  return bare.trimmed();
}

// Whether a line that is a name, date or reference label alone takes the next line as its value: that
// line starts no label and reads as the label's kind of value.
bool takesNextLine(const QString& line, const QString& next, const QList<ReceiptLabel>& longestFirst) {
  static const Regex reference(QStringLiteral("^(?:#|\\S*\\d)"));
  // Most lines are longer than any label with its ":"; they are not read again in lower case.
  if (longestFirst.isEmpty() || line.size() > longestFirst.first().text.size() + 1) return false;
  const QString bare = bareLabel(line);
  const auto label = std::ranges::find(longestFirst, bare, &ReceiptLabel::text);
  if (label == longestFirst.end() || label->kind == LabelKind::amount || labelAt(next, 0, longestFirst)) {
    return false;
  }
  switch (label->kind) {
    case LabelKind::date:
      return startsLikeDate(next);
    case LabelKind::reference:
      return reference.test(next);
    case LabelKind::name:
      return true;
    case LabelKind::amount:
      break;
  }
  return false;
}

// The first label inside the text, from `from` on, that the expense reads and whose value follows it; a
// label it does not read is passed over whole, so "Sub Total" hides its "Total".
const ReceiptLabel* unclearLabel(const QString& text, qsizetype from, const QList<ReceiptLabel>& longestFirst,
                                 qsizetype& at) {
  for (at = from; at < text.size(); ++at) {
    const ReceiptLabel* label = labelInside(text, at, longestFirst);
    if (!label) continue;
    if (label->read) return label;
    at += label->text.size() - 1;
  }
  return nullptr;
}

// The part as a note quotes it: whole when short, else the stretch around `at`, marked where it is cut.
QString excerpt(const QString& part, qsizetype at) {
  constexpr qsizetype kShown = 80;
  if (part.size() <= kShown) return part;
  qsizetype start = std::max<qsizetype>(0, at - kShown / 3);
  qsizetype end = std::min(part.size(), start + kShown);
  if (start > 0 && part[start].isLowSurrogate()) ++start;
  if (end < part.size() && part[end].isLowSurrogate()) --end;
  return (start > 0 ? QStringLiteral("…") : QString()) + part.mid(start, end - start) +
         (end < part.size() ? QStringLiteral("…") : QString());
}

// A note on each label word the part holds where it is not clearly a label, past the label that starts
// the part, if any.
void appendUnclearNotes(const QString& part, const QList<ReceiptLabel>& longestFirst, QStringList& notes) {
  const ReceiptLabel* leading = labelAt(part, 0, longestFirst);
  qsizetype at = leading ? leading->text.size() : 1;
  while (const ReceiptLabel* label = unclearLabel(part, at, longestFirst, at)) {
    notes.append(
        QStringLiteral("\"%1\" in \"%2\" is not clearly a receipt label and was not read; verify it.")
            .arg(part.mid(at, label->text.size()), excerpt(part, at)));
    at += label->text.size();
  }
}

// Whether the line starts with the lower-case ASCII label in any letter case, without allocating.
bool startsWithLabel(const QString& line, const QString& label) {
  if (line.size() < label.size()) return false;
  for (qsizetype i = 0; i < label.size(); ++i) {
    const char16_t c = line[i].unicode();
    const char16_t lower = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    if (lower != label[i].unicode()) return false;
  }
  return true;
}

std::optional<LabelledAmount> candidateOf(const QStringList& lines, qsizetype index) {
  const QString& line = lines[index];
  std::optional<QString> bare;
  for (const TotalLabel& total : totalTable()) {
    // A cheap test first: both ways of fitting need the line to start with the label in any letter case.
    if (!startsWithLabel(line, total.label)) continue;
    if (const auto match = total.sameLine.match(line)) {
      const QString value = match->captured(1).trimmed();
      if (startsLikeAmount(value)) return LabelledAmount{line, leadingAmount(value), total.weight};
    }
    if (!bare) bare = bareLabel(line);
    if (*bare == total.label && index + 1 < lines.size()) {
      const QString next = lines[index + 1].trimmed();
      if (startsLikeAmount(next))
        return LabelledAmount{line + QLatin1Char(' ') + lines[index + 1], leadingAmount(next), total.weight};
    }
  }
  return std::nullopt;
}

int monthOf(const QString& name) {
  static const std::array<const char*, 12> months{"jan", "feb", "mar", "apr", "may", "jun",
                                                  "jul", "aug", "sep", "oct", "nov", "dec"};
  if (name.size() < 3) return 0;
  const QString prefix = name.left(3).toLower();
  for (int i = 0; i < 12; ++i) {
    if (prefix == QLatin1String(months[static_cast<std::size_t>(i)])) return i + 1;
  }
  return 0;
}

}  // namespace

QList<ReceiptLabel> totalLabels() {
  QList<ReceiptLabel> labels;
  for (const TotalLabel& total : totalTable()) labels.append({total.label, LabelKind::amount});
  return labels;
}

ReceiptText receiptText(const QStringList& lines, const QList<ReceiptLabel>& labels) {
  const QList<ReceiptLabel> sorted = longestFirst(labels);
  ReceiptText text;
  if (lines.size() == 1) {
    text.parts = chainedParts(lines.first(), sorted);
  } else {
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i + 1 < lines.size() && takesNextLine(lines[i], lines[i + 1], sorted)) {
        text.parts.append(lines[i] + QLatin1Char(' ') + lines[i + 1]);
        ++i;
      } else {
        text.parts.append(lines[i]);
      }
    }
  }
  for (QString& part : text.parts) part = part.trimmed();
  text.parts.removeAll(QString());
  for (const QString& part : text.parts) appendUnclearNotes(part, sorted, text.notes);
  return text;
}

bool holdsUnclearLabel(const QString& text, const QList<ReceiptLabel>& labels) {
  qsizetype at = 0;
  return unclearLabel(text, 0, longestFirst(labels), at) != nullptr;
}

QString leadingAmount(const QString& value) {
  // A number grouped by spaces takes groups of three digits only, so "5 2026" stays two numbers.
  static const Regex amount(
      QStringLiteral("^\\(?\\s*(?:(?:[A-Za-z]{3}|US\\$|CA\\$|C\\$|AU\\$|A\\$|[$₹€£¥])\\s*)?[-+]?"
                     "(?:\\d{1,3}(?:[ \\u00a0\\u202f]\\d{3})+(?:[.,]\\d+)?(?!\\d)|\\d+(?:[.,]\\d+)*)"
                     "\\)?(?:\\s*(?:[A-Z]{3}(?![\\p{L}\\p{N}])|[$₹€£¥]))?"),
      u"u");
  const auto match = amount.match(value);
  return match ? match->captured() : value;
}

bool holdsAmount(const QString& text) {
  static const Regex amount(
      QStringLiteral(
          "(?:\\b(?:US|CA|C|AU|A))?[$₹€£¥]\\s*[-+]?\\d|(?<![\\p{L}\\p{N}.,])\\d[\\d,]*[.,]\\d{2}(?!\\p{N})"),
      u"u");
  return amount.test(text);
}

QList<LabelPattern> labelPatterns(std::initializer_list<const char*> labels) {
  QList<LabelPattern> patterns;
  for (const char* label : labels) {
    const QString text = QString::fromUtf8(label);
    patterns.append({text, Regex(QLatin1Char('^') + escapedForPattern(text) +
                                     QStringLiteral("(?:\\s*[:#]\\s*|\\s+)(.+)$"),
                                 u"i")});
  }
  return patterns;
}

std::optional<QString> labelValue(const QStringList& lines, const QList<LabelPattern>& labels) {
  for (const LabelPattern& label : labels) {
    for (const QString& line : lines) {
      if (!startsWithLabel(line, label.label)) continue;
      const auto match = label.pattern.match(line);
      if (match && !match->captured(1).trimmed().isEmpty()) return match->captured(1).trimmed();
    }
  }
  return std::nullopt;
}

QList<LabelledAmount> totalCandidates(const QStringList& lines) {
  QList<LabelledAmount> candidates;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (auto candidate = candidateOf(lines, i)) candidates.append(std::move(*candidate));
  }
  return candidates;
}

std::optional<QString> parseDate(const QString& value, QStringList& notes) {
  static const Regex yearFirst(QStringLiteral("^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:\\s|$)"));
  static const Regex yearLast(QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{4})(?:\\s|$)"));
  static const Regex dayMonthName(QStringLiteral("^(\\d{1,2})\\s+([A-Za-z]+)\\s*,?\\s*(\\d{4})(?:\\s|$)"));
  static const Regex monthNameDay(QStringLiteral("^([A-Za-z]+)\\s+(\\d{1,2}),?\\s+(\\d{4})(?:\\s|$)"));

  if (const auto m = yearFirst.match(value)) {
    return validDate(m->captured(1).toInt(), m->captured(2).toInt(), m->captured(3).toInt(), notes);
  }
  if (const auto m = yearLast.match(value)) {
    const int a = m->captured(1).toInt();
    const int b = m->captured(2).toInt();
    const int year = m->captured(3).toInt();
    if (a > 12) return validDate(year, b, a, notes);
    if (b > 12 || a == b) return validDate(year, a, b, notes);
    notes.append(
        QStringLiteral("Receipt date \"%1\" is ambiguous between day/month and month/day.").arg(value));
    return std::nullopt;
  }
  if (const auto m = dayMonthName.match(value)) {
    const int month = monthOf(m->captured(2));
    if (month > 0) return validDate(m->captured(3).toInt(), month, m->captured(1).toInt(), notes);
  } else if (const auto m = monthNameDay.match(value)) {
    const int month = monthOf(m->captured(1));
    if (month > 0) return validDate(m->captured(3).toInt(), month, m->captured(2).toInt(), notes);
  }
  notes.append(QStringLiteral("Receipt date \"%1\" could not be normalized; verify it.").arg(value));
  return std::nullopt;
}

std::optional<QString> validDate(int year, int month, int day, QStringList& notes) {
  if (year >= 1900 && year <= 2200 && QDate::isValid(year, month, day)) {
    return QDate(year, month, day).toString(QStringLiteral("yyyy-MM-dd"));
  }
  notes.append(QStringLiteral("The observed receipt date is not a valid calendar date."));
  return std::nullopt;
}

}  // namespace varnel::services::productivity
