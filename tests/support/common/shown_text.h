#pragma once

#include <QString>
#include <QTextDocument>

namespace test {

// What Qt draws for a button's or menu entry's text: "&&" is one "&", a single "&" marks the shortcut
// letter and is not drawn.
inline QString shownButtonText(const QString& text) {
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) == u'&' && i + 1 < text.size()) ++i;
    shown.append(text.at(i));
  }
  return shown;
}

// What a tooltip shows: its text as it is, or, when Qt takes it for rich text, the text of that markup.
inline QString shownToolTip(const QString& toolTip) {
  if (!Qt::mightBeRichText(toolTip)) return toolTip;
  QTextDocument document;
  document.setHtml(toolTip);
  return document.toPlainText();
}

}  // namespace test
