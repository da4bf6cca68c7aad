/*
 * Applies the runs found by colourLine to each text block of the document and passes on, through
 * the block state, whether a comment is still open.
 */
#include "varnel/workspace/code_highlighter.h"

namespace varnel::workspace {

namespace {

// Qt reports -1 for a block without a state, as before the first line, so only this exact value
// may count as an open comment.
constexpr int kInComment = 1;

}  // namespace

CodeHighlighter::CodeHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

QColor CodeHighlighter::colourOf(SyntaxKind kind) {
  switch (kind) {
    case SyntaxKind::comment:
      return QColor(0x8a, 0x8a, 0x8a);
    case SyntaxKind::keyword:
      return QColor(0x35, 0x7a, 0xe8);
    case SyntaxKind::string:
      return QColor(0x3b, 0xa5, 0x5c);
    case SyntaxKind::number:
      return QColor(0xf0, 0x8c, 0x00);
  }
  return {};
}

void CodeHighlighter::highlightBlock(const QString& text) {
  const LineColouring colouring = colourLine(text, previousBlockState() == kInComment);
  for (const SyntaxRun& run : colouring.runs) {
    setFormat(static_cast<int>(run.start), static_cast<int>(run.length), colourOf(run.kind));
  }
  // Written for every line, including the 0: block states persist, and a changed one makes Qt
  // highlight the following block too. That is how opening or closing a comment reaches the lines
  // below.
  setCurrentBlockState(colouring.endsInComment ? kInComment : 0);
}

}  // namespace varnel::workspace
