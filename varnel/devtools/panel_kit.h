#pragma once

#include "varnel/devtools/devtools_glyphs.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QScrollArea;
class QWidget;

namespace varnel::design {
class IconButton;
}

namespace varnel::devtools::kit {

// The look the panels share, read from the theme's palette.
bool isDark(const QWidget* widget);
QColor accent(const QWidget* widget);
QColor muted(const QWidget* widget);
QColor errorColor(const QWidget* widget);
QColor outline(const QWidget* widget);
// `color` at the given opacity.
QColor tint(QColor color, double opacity);

// A monospace font of the size in logical px, scaled with the user's text scale.
QFont mono(const QWidget* widget, double pixelSize, int weight = QFont::Normal);
// A plain-text label: page text is never taken as markup.
QLabel* label(const QString& text, double pixelSize, int weight, QWidget* parent);
QLabel* mutedLabel(const QString& text, double pixelSize, QWidget* parent);
// Plain text the user can select and copy.
QLabel* selectableLabel(const QString& text, const QFont& font, QWidget* parent);
// Selectable plain text that breaks inside a word too long for its line (a token, serialised data); what
// the user copies of it is the text itself, without the invisible marks where it may break.
QLabel* breakableSelectableLabel(const QString& text, const QFont& font, QWidget* parent);

// A square glyph button with a tooltip.
design::IconButton* glyphButton(DevToolsGlyph glyph, const QString& tooltip, std::function<void()> onPressed,
                                QWidget* parent, int size = 32, double glyphSize = 18);
// A painted glyph in a size x size box; without a colour it takes the ambient icon colour.
QWidget* glyphIcon(DevToolsGlyph glyph, int size, QWidget* parent, QColor color = QColor());

// The maker's AI mark, announced as "Olvek AI".
QWidget* aiMark(int size, QWidget* parent);

// The text centred, muted, inside a scrolling area.
QWidget* centredNote(const QString& text, QWidget* parent);
// A glyph above centred muted text, centred in its area.
QWidget* message(DevToolsGlyph glyph, const QString& text, QWidget* parent);
// A turning ring centred in its area.
QWidget* progress(QWidget* parent);
QFrame* divider(Qt::Orientation orientation, QWidget* parent);
// A strip of tabs `height` high. Where its tabs do not fit side by side, it scrolls sideways under a scroll
// bar that adds to its height, so a tab past its end is never cut off out of reach.
void scrollSideways(QScrollArea* strip, int height);

}  // namespace varnel::devtools::kit
