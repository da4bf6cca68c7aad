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

}  // namespace

QStringList markdownPieces(const QString& markdown, qsizetype minimum) {
  if (hasReferenceDefinition(markdown)) return {markdown};
  QStringList pieces;
  qsizetype pieceStart = 0;
  qsizetype lineStart = 0;
  std::optional<Fence> fence;
  bool afterBlank = false;
  bool pieceHasTable = false;
  // The last line may still be arriving: only whole lines can take a cut.
  for (qsizetype end = markdown.indexOf(u'\n'); end >= 0; end = markdown.indexOf(u'\n', lineStart)) {
    const QStringView line = QStringView(markdown).mid(lineStart, end - lineStart);
    if (fence) {
      if (closesFence(line, *fence)) fence.reset();
      afterBlank = false;
    } else {
      const bool tableLine = isTableLine(line);
      const bool longEnough = lineStart - pieceStart >= minimum || tableLine || pieceHasTable;
      if (afterBlank && longEnough && startsFreeBlock(line)) {
        pieces.append(markdown.mid(pieceStart, lineStart - pieceStart));
        pieceStart = lineStart;
        pieceHasTable = false;
      }
      pieceHasTable = pieceHasTable || tableLine;
      fence = opensFence(line);
      afterBlank = !fence && isBlank(line);
    }
    lineStart = end + 1;
  }
  pieces.append(markdown.mid(pieceStart));
  return pieces;
}

}  // namespace varnel::browser
