/*
 * Turns a theme into a Qt palette and font and sets them on the application or on a root widget.
 * Both take their palette from paletteFor, so they agree on every role. An overlay can instead
 * copy the finished look of another widget.
 */
#include "varnel_design/theme_applier.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace varnel::design {

// fromRgba keeps the alpha, which QColor's constructor from a QRgb would drop.
QColor toQColor(Argb color) { return QColor::fromRgba(color); }

QPalette paletteFor(const VarnelTheme& theme) {
  const ColorScheme& s = theme.scheme;
  QPalette palette;
  palette.setColor(QPalette::Window, toQColor(theme.scaffoldBackground));
  palette.setColor(QPalette::WindowText, toQColor(s.onSurface));
  palette.setColor(QPalette::Base, toQColor(theme.fieldFill));
  palette.setColor(QPalette::AlternateBase, toQColor(s.surfaceContainerHighest));
  palette.setColor(QPalette::Text, toQColor(s.onSurface));
  palette.setColor(QPalette::PlaceholderText, toQColor(theme.secondaryText));
  // Menus take their surface from this role.
  palette.setColor(QPalette::Button, toQColor(s.surface));
  palette.setColor(QPalette::ButtonText, toQColor(s.onSurface));
  palette.setColor(QPalette::Highlight, toQColor(s.primary));
  palette.setColor(QPalette::HighlightedText, toQColor(s.onPrimary));
  palette.setColor(QPalette::Link, toQColor(s.primary));
  palette.setColor(QPalette::ToolTipBase, toQColor(theme.controls.tooltipBackground));
  palette.setColor(QPalette::ToolTipText, toQColor(0xFFFFFFFF));
  // Menu outlines and the track of a switched-off toggle draw with this role.
  palette.setColor(QPalette::Mid, toQColor(theme.divider));
  // Qt has no error role: error texts and marks draw with BrightText.
  palette.setColor(QPalette::BrightText, toQColor(s.error));
  // The calls above set a role for all three colour groups, so these must follow them or the muted
  // colour would be overwritten.
  palette.setColor(QPalette::Disabled, QPalette::Text, toQColor(theme.secondaryText));
  palette.setColor(QPalette::Disabled, QPalette::WindowText, toQColor(theme.secondaryText));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, toQColor(theme.secondaryText));
  return palette;
}

QFont fontFor(const TextStyle& style) {
  QFont font;
  font.setFamilies({style.fontFamily, QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  // Qt refuses pixel sizes of 0 or less, so a size of 0.4, which rounds to 0, becomes 1; 14.5
  // becomes 15.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(style.size))));
  font.setWeight(static_cast<QFont::Weight>(style.weight));
  if (style.letterSpacing) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
  }
  return font;
}

void applyApplicationPalette(const VarnelTheme& theme) {
  const QPalette palette = paletteFor(theme);
  QApplication::setPalette(palette);
  // Tooltips have a palette of their own in Qt, so it is set separately.
  QToolTip::setPalette(palette);
}

void applyTheme(QWidget* root, const VarnelTheme& theme) {
  root->setPalette(paletteFor(theme));
  root->setFont(fontFor(theme.text.bodyMedium));
  // Makes the root paint its Window colour behind its children.
  root->setAutoFillBackground(true);
}

void adoptLook(QWidget* overlay, const QWidget* from) {
  // A palette read from a widget marks only its own roles as set; every role is copied one by one so
  // that all of them count as set on the overlay.
  const QPalette source = from->palette();
  QPalette palette;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto colorRole = static_cast<QPalette::ColorRole>(role);
      palette.setColor(group, colorRole, source.color(group, colorRole));
    }
  }
  overlay->setPalette(palette);
  QFont font = from->font();
  // Marks each font property as set, so that none is taken from the overlay's parent instead.
  font.setResolveMask(QFont::AllPropertiesResolved);
  overlay->setFont(font);
}

}  // namespace varnel::design
