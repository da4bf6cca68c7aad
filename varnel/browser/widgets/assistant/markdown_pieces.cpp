#include "varnel/browser/widgets/assistant/markdown_pieces.h"

#include "varnel/browser/widgets/assistant/markdown_inline_spans.h"

#include <QStringView>

#include <algorithm>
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

bool isThematicBreak(QStringView text) {
  const QChar mark = text.front();
  if (mark != u'*' && mark != u'-' && mark != u'_') return false;
  qsizetype marks = 0;
  for (const QChar c : text) {
    if (c == mark) {
      ++marks;
    } else if (c != u' ' && c != u'\t') {
      return false;
    }
  }
  return marks >= 3;
}

// A line of "=", "-", "|" and ":" under a paragraph's line makes that paragraph a heading or the head of a
// table.
bool isUnderline(QStringView line) {
  const QStringView text = withoutIndent(line);
  bool dash = false;
  for (const QChar c : text) {
    if (c == u'-' || c == u'=') {
      dash = true;
    } else if (c != u'|' && c != u':' && c != u' ' && c != u'\t') {
      return false;
    }
  }
  return dash;
}

// Text that starts no block of its own at the start of a line: not a heading, quote, list item, fence,
// thematic break, table row or markup.
bool isParagraphText(QStringView text) {
  if (text.isEmpty() || QStringView(u"\t#>|<=").contains(text.front())) return false;
  return !startsListItem(text) && !opensFence(text) && !isThematicBreak(text);
}

bool opensParagraph(QStringView line) { return startsFreeBlock(line) && isParagraphText(line); }

bool isAtxHeading(QStringView text) {
  const qsizetype marks = runOf(text, u'#');
  return marks >= 1 && marks <= 6 &&
         (marks == text.size() || text.at(marks) == u' ' || text.at(marks) == u'\t');
}

// What a line does to the paragraph right above it.
enum class Under {
  // It is more of the paragraph's text.
  continues,
  // It is blank, or starts a block that ends the paragraph and leaves it as it is.
  ends,
  // It takes the paragraph into the block it starts (an underline makes it a heading or a table's head),
  // or may do so: the reader makes the block before some list items part of the list.
  takesIn,
};

// A line still `arriving` takes the paragraph in when it may yet become such a line; whatever else it
// becomes leaves the paragraph before it as it is.
Under underParagraph(QStringView line, bool arriving) {
  if (isBlank(line)) return Under::ends;
  const QStringView text = withoutIndent(line);
  if (arriving) {
    const bool underlineSoFar = std::all_of(text.begin(), text.end(), [](QChar c) {
      return c == u'-' || c == u'=' || c == u'|' || c == u':' || c == u' ' || c == u'\t';
    });
    const bool numberSoFar = text.size() <= 9 && std::all_of(text.begin(), text.end(),
                                                             [](QChar c) { return c >= u'0' && c <= u'9'; });
    return underlineSoFar || numberSoFar || startsListItem(text) ? Under::takesIn : Under::ends;
  }
  // Indented as far as code would be, a line under a paragraph is more of it.
  if (text.front() == u' ' || text.front() == u'\t') return Under::continues;
  if (isUnderline(line)) return Under::takesIn;
  if (isAtxHeading(text) || text.front() == u'>' || opensFence(text) || isThematicBreak(text))
    return Under::ends;
  if (startsListItem(text)) return Under::takesIn;
  return Under::continues;
}

// Chinese and Japanese, which wrap between any two of their characters.
bool isWrittenWithoutSpaces(QChar c) {
  switch (c.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
      return true;
    default:
      return false;
  }
}

// Where a line may wrap, so that a cut there reads as a wrap: after a space or a line end, and between
// two characters of scripts written without spaces.
bool wrapsBefore(const QString& markdown, qsizetype at) {
  const QChar before = markdown.at(at - 1);
  return before == u' ' || before == u'\n' ||
         (isWrittenWithoutSpaces(before) && isWrittenWithoutSpaces(markdown.at(at)));
}

// Whether a cut inside a paragraph leaves both sides reading as the paragraph's text. The text after
// it, starting a piece of its own, must start as plain text does: with a letter (no block marker, no
// markup, no indent, not the second half of a surrogate pair). What the cut leaves of its line before
// it (from `lineStart`) ends a piece, and must still read as text there: not as a thematic break,
// heading, list item or underline. A backslash that ends the line before breaks the line there, but
// ending a piece it would show.
bool leavesTextOnBothSides(const QString& markdown, qsizetype at, qsizetype lineStart) {
  if (!markdown.at(at).isLetter()) return false;
  const QStringView left = QStringView(markdown).mid(lineStart, at - lineStart);
  if (!left.isEmpty() && !left.front().isLetter() &&
      (!isParagraphText(withoutIndent(left)) || isUnderline(left))) {
    return false;
  }
  qsizetype before = at - 1;
  while (before > 0 && (markdown.at(before) == u' ' || markdown.at(before) == u'\t')) --before;
  return markdown.at(before) != u'\n' || before == 0 || markdown.at(before - 1) != u'\\';
}

class Cutter {
 public:
  Cutter(const QString& markdown, qsizetype minimum)
      : markdown_(markdown), minimum_(minimum), longest_(kLongestPieceFactor * minimum) {}

  QStringList cut() && {
    qsizetype lineStart = 0;
    // The last line may still be arriving: only whole lines, and a last line whose start tells what it
    // is, can take a cut.
    for (qsizetype end = markdown_.indexOf(u'\n'); end >= 0; end = markdown_.indexOf(u'\n', lineStart)) {
      takeLine(lineStart, end);
      lineStart = end + 1;
    }
    takeLastLine(lineStart);
    pieces_.append(markdown_.mid(pieceStart_));
    return std::move(pieces_);
  }

 private:
  void takeLine(qsizetype start, qsizetype end) {
    const QStringView line = QStringView(markdown_).mid(start, end - start);
    if (fence_) {
      if (closesFence(line, *fence_)) fence_.reset();
      afterBlank_ = false;
      restartSpans(end + 1);
      return;
    }
    takeBlockStart(start, line);
    pieceHasTable_ = pieceHasTable_ || isTableLine(line);
    fence_ = opensFence(line);
    afterBlank_ = !fence_ && isBlank(line);
    if (fence_ || afterBlank_) {
      restartSpans(end + 1);
    } else if (!paragraph_ && !pieceHasTable_) {
      cutWordsRunningOn(start, end);
    }
  }

  // A last line still arriving that already runs on past the longest piece is read as a whole one would
  // be: its start, which decides what it is, has arrived.
  void takeLastLine(qsizetype start) {
    if (fence_) return;
    const QStringView line = QStringView(markdown_).mid(start);
    if (line.size() <= longest_ || opensFence(line) || isTableLine(line)) {
      if (paragraph_) endParagraph(start, underParagraph(line, true) != Under::takesIn);
      return;
    }
    takeBlockStart(start, line);
    if (paragraph_) {
      endParagraph(markdown_.size(), true);
    } else if (!pieceHasTable_) {
      cutWordsRunningOn(start, markdown_.size());
    }
  }

  // What a line outside a fence does to the paragraph before it and to the pieces: a cut before a block
  // that nothing earlier can take in, and the start of a paragraph after a blank line.
  void takeBlockStart(qsizetype start, QStringView line) {
    if (paragraph_) {
      const Under under = underParagraph(line, false);
      if (under != Under::continues) endParagraph(start, under == Under::ends);
    }
    const bool tableLine = isTableLine(line);
    const bool longEnough = start - pieceStart_ >= minimum_ || tableLine || pieceHasTable_;
    if (afterBlank_ && longEnough && startsFreeBlock(line)) cutBefore(start);
    if (!paragraph_ && (start == 0 || afterBlank_) && opensParagraph(line)) paragraph_ = start;
  }

  void cutBefore(qsizetype at) {
    pieces_.append(markdown_.mid(pieceStart_, at - pieceStart_));
    pieceStart_ = at;
    pieceHasTable_ = false;
  }

  // Cuts the paragraph that ends at `end` where it runs on past the longest piece, where the cut changes
  // nothing in the rendering; a paragraph that the line after it takes in is cut only where a word runs on.
  void endParagraph(qsizetype end, bool cuttable) {
    const qsizetype start = *std::exchange(paragraph_, std::nullopt);
    if (!cuttable) {
      cutWordsRunningOn(start, end);
      return;
    }
    while (const std::optional<qsizetype> cut = paragraphCut(start, end)) cutBefore(*cut);
  }

  // Where the piece ends inside the paragraph from `start` to `end`, if the text so far tells: the last
  // wrap point within the longest piece where a cut changes nothing, else the first such point after it.
  // A word that runs on for the longest piece without one is cut inside, as the view wraps such a word
  // anywhere anyway, but only where a cut at a wrap point could fall: never inside a link, an image, an
  // address or any other span, however long it runs.
  std::optional<qsizetype> paragraphCut(qsizetype start, qsizetype end) const {
    const qsizetype from = std::max(pieceStart_, start);
    MarkdownInlineSpans spans(QStringView(markdown_).mid(from, end - from));
    std::optional<qsizetype> lastFit;
    qsizetype wordStart = from;
    qsizetype lineStart = from;
    for (qsizetype at = from + 1; at < end; ++at) {
      const bool wraps = wrapsBefore(markdown_, at);
      if (wraps) wordStart = at;
      if (markdown_.at(at - 1) == u'\n') lineStart = at;
      const bool runsOn = at - wordStart >= longest_;
      const bool cuttable =
          (wraps || runsOn) && leavesTextOnBothSides(markdown_, at, lineStart) && spans.closedAt(at - from);
      if (at - pieceStart_ > longest_) {
        if (lastFit) return lastFit;
        if (cuttable) return at;
      } else if (cuttable) {
        lastFit = at;
      }
    }
    return std::nullopt;
  }

  // Outside paragraphs a piece runs on as far as its blocks do, but a word that runs on for the
  // longest piece is cut inside, as the view breaks such a word anywhere anyway: before a letter, so that
  // the next piece starts as text, and never inside a link, an image, an address or any other span,
  // however long it runs.
  void cutWordsRunningOn(qsizetype start, qsizetype end) {
    qsizetype wordStart = std::max(start, pieceStart_);
    // A span that began on a line before may run on through this one.
    if (!closedAt(wordStart)) return;
    for (qsizetype at = wordStart + 1; at < end; ++at) {
      if (wrapsBefore(markdown_, at)) {
        wordStart = at;
      } else if (at - wordStart >= longest_ && markdown_.at(at).isLetter() && closedAt(at)) {
        cutBefore(at);
        wordStart = at;
      }
    }
  }

  // Spans never reach past a blank line or into a fence: the lines after one are read afresh.
  void restartSpans(qsizetype at) {
    spans_.reset();
    spansFrom_ = at;
  }

  // Whether no span of the lines since the last restart is open at `at`, which may only grow.
  bool closedAt(qsizetype at) {
    if (!spans_) spans_.emplace(QStringView(markdown_).mid(spansFrom_));
    return spans_->closedAt(at - spansFrom_);
  }

  const QString& markdown_;
  const qsizetype minimum_;
  const qsizetype longest_;
  QStringList pieces_;
  qsizetype pieceStart_ = 0;
  std::optional<Fence> fence_;
  bool afterBlank_ = false;
  bool pieceHasTable_ = false;
  // The start of the plain paragraph that the lines so far carry on.
  std::optional<qsizetype> paragraph_;
  // The spans of the lines since the last blank line or fence, from `spansFrom_`.
  std::optional<MarkdownInlineSpans> spans_;
  qsizetype spansFrom_ = 0;
};

}  // namespace

QStringList markdownPieces(const QString& markdown, qsizetype minimum) {
  if (hasReferenceDefinition(markdown)) return {markdown};
  return Cutter(markdown, minimum).cut();
}

}  // namespace varnel::browser
