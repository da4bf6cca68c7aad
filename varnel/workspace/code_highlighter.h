#pragma once

#include "varnel/workspace/syntax_rules.h"

#include <QColor>
#include <QSyntaxHighlighter>

namespace varnel::workspace {

// Colours the code editor's text line by line with the rules of syntaxRuns; a /* */ comment carries
// over lines through the block state, so a keystroke recolours only the lines it changes.
class CodeHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit CodeHighlighter(QTextDocument* document);

  static QColor colourOf(SyntaxKind kind);

 protected:
  void highlightBlock(const QString& text) override;
};

}  // namespace varnel::workspace
