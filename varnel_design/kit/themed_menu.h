#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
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

// Where a menu of `size` opens by `anchor` so that it stays inside `bounds`, its window (all in screen
// coordinates): under the anchor with its left edge at the anchor's, or with its right edge at the anchor's
// where it would pass the right edge; above the anchor where there is no room below but there is above;
// within the bounds otherwise, as far as it fits.
QPoint menuPlace(QSize size, QRect anchor, QRect bounds);
// Opens `menu` under `anchor`, a button, inside the anchor's window (menuPlace).
void popUpBeside(QMenu* menu, const QWidget* anchor);
// Opens `menu` at `at` of `area`, where the pointer is, inside the area's window (menuPlace).
void popUpAt(QMenu* menu, const QWidget* area, QPoint at);

// Gives a text field's right-click menu (Qt's own entries: undo, cut, copy, paste, select all) the kit's
// look.
void useKitTextMenu(QLineEdit* field);
void useKitTextMenu(QPlainTextEdit* field);

}  // namespace varnel::design
