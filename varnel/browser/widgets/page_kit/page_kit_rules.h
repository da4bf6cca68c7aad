#pragma once

#include "foundation/time.h"

#include <QMargins>
#include <QString>
#include <QStringList>

#include <optional>

namespace varnel::browser {

// What the shared page elements show, computed apart from the widgets.
struct PageKitRules {
  static constexpr int kWideFrom = 900;
  // Narrower pages show the compact bottom navigation, as the browser does.
  static constexpr int kCompactBelow = 700;
  static constexpr int kHeaderMinHeight = 300;
  static constexpr int kColumnMaxWidth = 1040;

  // The parts that are not blank, joined with "  ·  "; empty when none is left.
  static QString metaText(const QStringList& parts);
  // A page row's meta line: the address's subtitle, the note when not blank, the clock time when given.
  static QString pageRowMeta(const QString& url, const std::optional<QString>& note,
                             const std::optional<foundation::Time>& time);
  // The scaffold's header row shows only with room for it and something to say.
  static bool showsScaffoldHeader(int availableHeight, const QString& subtitle);
  static bool centresScaffoldTitle(int windowWidth) { return windowWidth < kWideFrom; }
  static QMargins scaffoldHeaderInsets(int availableWidth);
};

}  // namespace varnel::browser
