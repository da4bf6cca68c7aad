#pragma once

#include <QColor>
#include <QString>

class QLineEdit;
class QMenu;
class QPalette;
class QPlainTextEdit;
class QWidget;

namespace varnel::design {

// The colours a menu draws with, taken from the palette a theme gives (light or dark).
struct MenuColours {
  QColor surface;
  QColor text;
  QColor outline;
  QColor disabledText;
  // The row under the pointer: the text colour, faint.
  QColor hover;
};

MenuColours menuColours(const QPalette& palette);

// The kit's menu: the surface colour edged by the outline colour with rounded corners, rows tall enough
// to press with a finger, the row under the pointer tinted, unavailable rows in the muted colour.
QString menuStyleSheet(const MenuColours& colours);

// Gives `menu` the kit's look in the theme's colours of `opener`'s window, now and each time it opens. A
// popup is a window of its own and does not take its opener's palette, so the colours come along in the
// style sheet. They are the window's, because a widget styled by a sheet of its own (a see-through text
// field) reports that sheet's colours instead of the theme's.
void applyMenuLook(QMenu* menu, const QWidget* opener);

// Gives a text field's right-click menu (Qt's own entries: undo, cut, copy, paste, select all) the kit's
// look.
void useKitTextMenu(QLineEdit* field);
void useKitTextMenu(QPlainTextEdit* field);

}  // namespace varnel::design
