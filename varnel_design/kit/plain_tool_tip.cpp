/*
 * Escapes text into rich text for a tooltip; empty text stays empty.
 */
#include "varnel_design/kit/plain_tool_tip.h"

#include <QTextDocument>

namespace varnel::design {

QString plainToolTip(const QString& text) {
  return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace varnel::design
