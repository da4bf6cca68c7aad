#include "varnel_design/kit/text_scale.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace varnel::design {
namespace {

constexpr char kFactor[] = "varnelTextScale";
constexpr char kBaseSize[] = "varnelBaseFontPx";
constexpr char kExempt[] = "varnelTextScaleExempt";

// The root the factor was last applied to. A widget built before it is placed in a tree (a panel, a
// sheet, a page's column) takes that root's factor, as it will be shown there.
QPointer<QWidget>& lastRoot() {
  static QPointer<QWidget> root;
  return root;
}

// The size a widget's font has at the factor 1. A font set while `previous` was in effect (built through
// TextScale::font) already carries that factor.
double basePixelSize(QWidget* widget, double previous) {
  const QVariant stored = widget->property(kBaseSize);
  if (stored.isValid()) return stored.toDouble();
  const QFont font = widget->font();
  const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
  const double base = size / previous;
  widget->setProperty(kBaseSize, base);
  return base;
}

// A widget under a style sheet keeps the font it inherited when the sheet was applied, as if it had set
// it itself: it no longer follows the root's.
bool holdsItsFont(const QWidget* widget) {
  return widget->testAttribute(Qt::WA_SetFont) || widget->style()->inherits("QStyleSheetStyle");
}

// Only fonts a widget holds itself: the others come from the root, whose font the theme already scales.
bool scales(const QWidget* widget) { return !widget->property(kExempt).toBool() && holdsItsFont(widget); }

// Widgets under a style sheet and windows of their own (menus, questions) take the application's font,
// not their parent's; it is scaled like the others from its size at the factor 1.
void scaleApplicationFont(double factor) {
  static const QFont base = QApplication::font();
  const double size = base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF() * 96.0 / 72.0;
  QFont font = base;
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size * factor))));
  if (QApplication::font() != font) QApplication::setFont(font);
}

void scaleOne(QWidget* widget, double base, double factor) {
  QFont font = widget->font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(base * factor))));
  widget->setFont(font);
}

}  // namespace

void TextScale::apply(QWidget* root, double factor) {
  if (!root || !(factor > 0)) return;
  const double previous = factorFor(root);
  root->setProperty(kFactor, factor);
  lastRoot() = root;
  // Every size is read before any is set: a widget's new font reaches the children that follow it, which
  // would otherwise take the new size as their own.
  QList<std::pair<QWidget*, double>> bases;
  for (QWidget* child : root->findChildren<QWidget*>()) {
    if (scales(child)) bases.append({child, basePixelSize(child, previous)});
  }
  scaleApplicationFont(factor);
  for (const auto& [child, base] : bases) scaleOne(child, base, factor);
}

double TextScale::factorFor(const QWidget* widget) {
  for (const QWidget* at = widget; at; at = at->parentWidget()) {
    const QVariant value = at->property(kFactor);
    if (value.isValid()) return value.toDouble();
  }
  const QWidget* root = lastRoot();
  return root ? root->property(kFactor).toDouble() : 1.0;
}

QFont TextScale::font(const QWidget* widget, double pixelSize, int weight) {
  QFont font = widget ? widget->font() : QFont();
  const double factor = widget && widget->property(kExempt).toBool() ? 1.0 : factorFor(widget);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize * factor))));
  font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

void TextScale::exempt(QWidget* widget) { widget->setProperty(kExempt, true); }

}  // namespace varnel::design
