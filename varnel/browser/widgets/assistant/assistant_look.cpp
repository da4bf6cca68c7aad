/*
 * Tells a dark theme from a light one by the widget's window colour.
 */
#include "varnel/browser/widgets/assistant/assistant_look.h"

#include <QWidget>

namespace varnel::browser::assistant_look {

bool isDark(const QWidget* widget) { return widget->palette().color(QPalette::Window).lightness() < 128; }

}  // namespace varnel::browser::assistant_look
