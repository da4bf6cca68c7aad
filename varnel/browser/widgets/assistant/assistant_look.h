#pragma once

#include <QColor>

class QWidget;

namespace varnel::browser::assistant_look {

// The assistant's own violet for links, bullets, badges, active plan steps and activity indicators,
// whatever accent the user chose.
inline const QColor kAccent = QColor::fromRgba(0xFF5748FF);

bool isDark(const QWidget* widget);

}  // namespace varnel::browser::assistant_look
