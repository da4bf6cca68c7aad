#pragma once

#include <QFont>

class QWidget;

namespace varnel::design {

// The user's text scale applied to every font of a widget tree. Each font a widget set itself is scaled
// from its size at the factor 1, remembered the first time, so a new factor never compounds the previous
// one; fonts inherited from the root follow the root's, which the theme sizes. Widgets made later take
// the factor in effect when they build their fonts through font(); those under a style sheet and windows
// of their own take the application's font, which follows the factor too.
class TextScale {
 public:
  static void apply(QWidget* root, double factor);
  // The factor last applied to `widget` or an ancestor; for a widget not yet placed under such a root,
  // the factor of the root it was last applied to, while that root lives; else 1.
  static double factorFor(const QWidget* widget);
  // A font of `pixelSize` logical px and `weight`, scaled by the factor in effect for `widget`.
  static QFont font(const QWidget* widget, double pixelSize, int weight = QFont::Normal);
  // Marks a widget whose text must keep its size whatever the user's scale (counters in tight boxes).
  static void exempt(QWidget* widget);
};

}  // namespace varnel::design
