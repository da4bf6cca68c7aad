#pragma once

#include <QList>
#include <QString>

namespace varnel::pages {

struct HelpEntry {
  QString heading;
  QString text;
};

// The answers of the help page's two expandable tiles.
struct HelpTexts {
  static QList<HelpEntry> howTo();
  static QList<HelpEntry> questions();
};

}  // namespace varnel::pages
