#pragma once

#include <QString>

namespace varnel::design {

// Outside text (page titles, bookmark and group names, file names, addresses) shown exactly as it is
// where Qt would read markup into it.

// A tooltip. Qt takes a tooltip that looks like a tag for rich text, so a page title such as
// "<h1 style=...>" would be drawn as a heading; the text goes out escaped, each of its lines a paragraph
// of its own, so the direction of one line's text never reorders another. The text is given as it is,
// never escaped beforehand.
QString plainToolTip(const QString& text);

// The text of a button or a menu entry. Qt takes "&" there as the mark of a shortcut letter, so
// "R&D" would show as "RD"; every "&" is doubled to stand for itself.
QString plainButtonText(const QString& text);

// The text of a wrapping label. A label breaks lines only between words, so a long file name or address
// ("screenshot_127.0.0.1_1797469880851.png") runs out of its box; in a word that long, a break is allowed
// after each of its punctuation marks and after every 8 characters between them. Shorter words ("42.9",
// "e.g.") stay whole.
QString breakableText(const QString& text);

}  // namespace varnel::design
