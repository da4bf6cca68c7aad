#include "varnel/browser/widgets/assistant/markdown_pieces.h"

#include <QStringView>

#include <optional>

namespace varnel::browser {

namespace {

struct Fence {
  QChar mark;
  qsizetype length = 0;
};

// Up to three spaces before a block marker keep it a block marker.
QStringView withoutIndent(QStringView line) {
  qsizetype at = 0;
  while (at < 3 && at < line.size() && line.at(at) == u' ') ++at;
  return line.mid(at);
}

qsizetype runOf(QStringView text, QChar mark) {
  qsizetype length = 0;
  while (length < text.size() && text.at(length) == mark) ++length;
  return length;
}

std::optional<Fence> opensFence(QStringView line) {
  const QStringView text = withoutIndent(line);
  if (text.isEmpty() || (text.front() != u'`' && text.front() != u'~')) return std::nullopt;
  const qsizetype length = runOf(text, text.front());
  // A backtick fence's info string may not hold a backtick.
  if (length < 3 || (text.front() == u'`' && text.mid(length).contains(u'`'))) return std::nullopt;
  return Fence{text.front(), length};
}

bool closesFence(QStringView line, const Fence& fence) {
  const QStringView text = withoutIndent(line);
  const qsizetype length = runOf(text, fence.mark);
  return length >= fence.length && text.mid(length).trimmed().isEmpty();
}

bool isBlank(QStringView line) { return line.trimmed().isEmpty(); }

bool startsListItem(QStringView line) {
  if (line.isEmpty()) return false;
  const auto endsMarker = [&line](qsizetype at) {
    return at == line.size() || line.at(at) == u' ' || line.at(at) == u'\t';
  };
  if (line.front() == u'-' || line.front() == u'*' || line.front() == u'+') return endsMarker(1);
  qsizetype digits = 0;
  while (digits < line.size() && digits < 10 && line.at(digits).isDigit()) ++digits;
  if (digits == 0 || digits > 9 || digits == line.size()) return false;
  return (line.at(digits) == u'.' || line.at(digits) == u')') && endsMarker(digits + 1);
}

// A block that starts at the margin and that no list or indented block before it can take in.
bool startsFreeBlock(QStringView line) {
  if (isBlank(line) || line.front() == u' ' || line.front() == u'\t') return false;
  return !startsListItem(line);
}

// Answers write tables with a leading pipe; such a line at the margin starts or continues one.
bool isTableLine(QStringView line) { return withoutIndent(line).startsWith(u'|'); }

bool hasReferenceDefinition(const QString& markdown) {
  for (const QStringView line : QStringView(markdown).split(u'\n')) {
    const QStringView text = withoutIndent(line);
    if (!text.startsWith(u'[')) continue;
    const qsizetype close = text.indexOf(QStringLiteral("]:"));
    if (close > 1) return true;
  }
  return false;
}

// Cuts pieces of at most `longest` characters off the text from `pieceStart` while the text up to `end`
// runs on past that without another place to cut: each ends after the last space that fits or, where
// none does, anywhere but inside a surrogate pair. A cut depends only on the `longest` characters before
// it, so streamed text never moves it.
void cutRunOn(const QString& markdown, qsizetype end, qsizetype longest, qsizetype& pieceStart,
              QStringList& pieces) {
  while (end - pieceStart > longest) {
    qsizetype cut = pieceStart + longest;
    const qsizetype space = markdown.lastIndexOf(u' ', cut - 1);
    if (space >= pieceStart) {
      cut = space + 1;
    } else if (markdown.at(cut - 1).isHighSurrogate()) {
      --cut;
    }
    pieces.append(markdown.mid(pieceStart, cut - pieceStart));
    pieceStart = cut;
  }
}

}  // namespace

QStringList markdownPieces(const QString& markdown, qsizetype minimum) {
  if (hasReferenceDefinition(markdown)) return {markdown};
  const qsizetype longest = kLongestPieceFactor * minimum;
  QStringList pieces;
  qsizetype pieceStart = 0;
  qsizetype lineStart = 0;
  std::optional<Fence> fence;
  bool afterBlank = false;
  bool pieceHasTable = false;
  bool pieceHasFence = false;
  const auto cutBefore = [&](qsizetype at) {
    pieces.append(markdown.mid(pieceStart, at - pieceStart));
    pieceStart = at;
    pieceHasTable = false;
    pieceHasFence = false;
  };
  // The last line may still be arriving: only whole lines can take a cut.
  for (qsizetype end = markdown.indexOf(u'\n'); end >= 0; end = markdown.indexOf(u'\n', lineStart)) {
    const QStringView line = QStringView(markdown).mid(lineStart, end - lineStart);
    if (fence) {
      if (closesFence(line, *fence)) fence.reset();
      afterBlank = false;
    } else {
      const bool tableLine = isTableLine(line);
      const bool longEnough = lineStart - pieceStart >= minimum || tableLine || pieceHasTable;
      if (afterBlank && longEnough && startsFreeBlock(line)) cutBefore(lineStart);
      pieceHasTable = pieceHasTable || tableLine;
      fence = opensFence(line);
      pieceHasFence = pieceHasFence || fence.has_value();
      afterBlank = !fence && isBlank(line);
    }
    // Code and tables are never cut inside: that would change what they show.
    if (!pieceHasFence && !pieceHasTable) cutRunOn(markdown, end + 1, longest, pieceStart, pieces);
    lineStart = end + 1;
  }
  // A last line still arriving that already runs on past the longest piece is read as a whole one
  // would be: its start, which decides what it is, has arrived.
  const QStringView last = QStringView(markdown).mid(lineStart);
  if (!fence && last.size() > longest && !opensFence(last) && !isTableLine(last)) {
    if (afterBlank && (lineStart - pieceStart >= minimum || pieceHasTable) && startsFreeBlock(last)) {
      cutBefore(lineStart);
    }
    if (!pieceHasFence && !pieceHasTable) cutRunOn(markdown, markdown.size(), longest, pieceStart, pieces);
  }
  pieces.append(markdown.mid(pieceStart));
  return pieces;
}

}  // namespace varnel::browser
