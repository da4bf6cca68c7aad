/*
 * Dresses menus in a style sheet built from a window's palette and places them on the screen. A
 * right-click on a text field builds Qt's standard menu, gives it the look through applyMenuLook,
 * and opens it through popUpAt, where menuPlace picks the corner from the menu's size hint. The
 * look has to come before the measuring, since padding and row height change that size.
 */
#include "varnel_design/kit/themed_menu.h"

#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace varnel::design {

namespace {

constexpr int kMenuRadius = 14;
constexpr int kMenuRowHeight = 44;
constexpr double kHoverAlpha = 0.08;

// Opens `menu` by `anchor`, in screen coordinates, inside the window of `opener`.
void popUpWithin(QMenu* menu, QRect anchor, const QWidget* opener) {
  // Its size as it will show, with the kit's look applied.
  menu->ensurePolished();
  const QRect window(opener->window()->mapToGlobal(QPoint()), opener->window()->size());
  menu->popup(menuPlace(menu->sizeHint(), anchor, window));
}

// `area` is the widget whose coordinates the request's point is given in.
template <typename Field>
void popUpKitTextMenu(Field* field, const QWidget* area, const QPoint& at) {
  QMenu* menu = field->createStandardContextMenu();
  menu->setObjectName(QStringLiteral("text-field-menu"));
  applyMenuLook(menu, field);
  // The caller owns the standard menu and a new one is made for each request, so each deletes
  // itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  popUpAt(menu, area, at);
}

}  // namespace

MenuColours menuColours(const QPalette& palette) {
  QColor hover = palette.color(QPalette::WindowText);
  hover.setAlphaF(kHoverAlpha);
  return {.surface = palette.color(QPalette::Button),
          .text = palette.color(QPalette::WindowText),
          .outline = palette.color(QPalette::Mid),
          .disabledText = palette.color(QPalette::PlaceholderText),
          .hover = hover};
}

QString menuStyleSheet(const MenuColours& colours) {
  // The first arg call fills %1 to %5 together, the next two fill %6 and then %7. Only the hover
  // colour is written with its alpha; the others are written opaque.
  return QStringLiteral(
             "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: %6px; padding: 4px 0; }"
             "QMenu::item { min-height: %7px; padding: 0 24px; background: transparent; }"
             "QMenu::item:disabled { color: %4; }"
             "QMenu::item:selected { background: %5; }"
             "QMenu::separator { height: 1px; background: %3; margin: 4px 0; }")
      .arg(colours.surface.name(), colours.text.name(), colours.outline.name(), colours.disabledText.name(),
           colours.hover.name(QColor::HexArgb))
      .arg(kMenuRadius)
      .arg(kMenuRowHeight);
}

void applyMenuLook(QMenu* menu, const QWidget* opener) {
  // The opener is held by a guarded pointer because the menu may outlive it; the menu then keeps
  // its last look.
  const auto follow = [menu, opener = QPointer<const QWidget>(opener)] {
    if (!opener) return;
    const QString sheet = menuStyleSheet(menuColours(opener->window()->palette()));
    if (menu->styleSheet() != sheet) menu->setStyleSheet(sheet);
  };
  follow();
  // A menu kept for later shows the look its opener has by then: the theme may have changed meanwhile.
  QObject::connect(menu, &QMenu::aboutToShow, menu, follow);
}

// QRect's right and bottom are the last pixels inside, hence the + 1s. In a 1000 by 800 window at
// the origin, a 200 by 300 menu for a 50 by 40 anchor at (900, 600) opens at (750, 300), right
// edges aligned and above the anchor.
QPoint menuPlace(QSize size, QRect anchor, QRect bounds) {
  int x = anchor.left();
  if (x + size.width() > bounds.right() + 1) x = anchor.right() + 1 - size.width();
  // For a menu wider than the bounds, the left edge wins.
  x = std::max(x, bounds.left());
  int y = anchor.bottom() + 1;
  if (y + size.height() > bounds.bottom() + 1) {
    const int above = anchor.top() - size.height();
    y = above >= bounds.top() ? above : std::max(bounds.top(), bounds.bottom() + 1 - size.height());
  }
  return {x, y};
}

void popUpBeside(QMenu* menu, const QWidget* anchor) {
  popUpWithin(menu, QRect(anchor->mapToGlobal(QPoint()), anchor->size()), anchor);
}

void popUpAt(QMenu* menu, const QWidget* area, QPoint at) {
  popUpWithin(menu, QRect(area->mapToGlobal(at), QSize(1, 1)), area);
}

void useKitTextMenu(QLineEdit* field) {
  // With this policy Qt emits the signal instead of opening the field's own menu.
  field->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(field, &QWidget::customContextMenuRequested, field,
                   [field](const QPoint& at) { popUpKitTextMenu(field, field, at); });
}

void useKitTextMenu(QPlainTextEdit* field) {
  field->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area hands on the viewport's request with the viewport's coordinates.
  QObject::connect(field, &QWidget::customContextMenuRequested, field,
                   [field](const QPoint& at) { popUpKitTextMenu(field, field->viewport(), at); });
}

}  // namespace varnel::design
