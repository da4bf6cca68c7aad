#pragma once

#include <QFont>
#include <QString>

#include <functional>

namespace varnel::design {

// Whether text drawn in `font` shows a character: the font draws it, or one of the fonts the system falls
// back on for it. Any other character would show as a box.
std::function<bool(char32_t)> drawableIn(const QFont& font);

// An address as people read it where it is drawn in `font` (foundation::readableAddress): every place that
// shows one keeps escaped what no installed font draws, as the address field does.
QString readableAddressIn(const QString& encoded, const QFont& font);

// An address as a person selects and copies it where it is drawn in `font` (foundation::editableAddress),
// what no installed font draws kept escaped.
QString editableAddressIn(const QString& encoded, const QFont& font);

}  // namespace varnel::design
