/*
 * Builds and paints the menu's rows and its round quick buttons as plain widgets that handle their
 * own input. Each constructor fixes the look from the data it is given, and whether an action is
 * set decides the enabled state and the cursor. Mouse release, and for rows also a key press, runs
 * a local copy of that action. The paint handlers read the stored data together with the current
 * enabled state, and rows add hover and focus.
 */
#include "varnel/browser/widgets/browser_menu_row.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/plain_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>

namespace varnel::browser {

namespace {

QColor withAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

}  // namespace

BrowserMenuRow::BrowserMenuRow(MenuRowContent content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)) {
  setObjectName(QStringLiteral("browser-menu-row"));
  setAccessibleName(content_.label);
  // Set before the colours are chosen, because isEnabled() below picks between the full and the
  // faint ones.
  setEnabled(static_cast<bool>(content_.onTap));
  setFocusPolicy(content_.onTap ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(content_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setMinimumHeight(content_.emphasized ? 54 : 44);

  const QColor onSurface = palette().color(QPalette::WindowText);
  const QColor text = isEnabled() ? onSurface : withAlpha(onSurface, 0.38);
  const QColor accent = page_kit::primary(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 12, 0);
  row->setSpacing(14);
  QWidget* leading = content_.leading
                         ? content_.leading
                         : new PaintedIcon(content_.icon, 23, content_.emphasized ? accent : text, this);
  // The row takes ownership of a leading widget handed in; the PaintedIcon made instead already
  // has the row as its parent.
  if (content_.leading) content_.leading->setParent(this);
  row->addWidget(leading);
  auto* label = page_kit::plainLabel(content_.label, 14, content_.emphasized ? 700 : 400, this);
  page_kit::setTextColor(label, text);
  row->addWidget(label, 1);

  // An element of its own takes the whole end of the row: the return skips count, hint and
  // chevron, and trailingLabel_ stays null, so trailingText() is empty.
  if (content_.trailing) {
    content_.trailing->setParent(this);
    row->addWidget(content_.trailing);
    return;
  }
  // The optionals are tested for presence, not value, so a count of 0 is shown as "0"; a count of
  // 3 with a hint shows "3".
  std::optional<QString> small;
  if (content_.count) {
    small = QString::number(*content_.count);
  } else if (content_.hint) {
    small = content_.hint;
  }
  if (small) {
    trailingLabel_ = page_kit::plainLabel(*small, 11.5, 400, this);
    trailingLabel_->setObjectName(QStringLiteral("browser-menu-row-trailing"));
    const QColor mutedColor = withAlpha(page_kit::muted(this), isEnabled() ? 0.75 : 0.40);
    page_kit::setTextColor(trailingLabel_, mutedColor);
    row->addWidget(trailingLabel_);
  }
  if (content_.showChevron) {
    const QColor chevron = content_.emphasized ? accent : page_kit::muted(this);
    row->addWidget(new PaintedIcon(
        [](QPainter& p, const QRectF& box, const QColor& color) {
          design::paintChromeGlyph(p, design::ChromeGlyph::chevronRight, box, color);
        },
        19, chevron, this));
  }
}

QString BrowserMenuRow::trailingText() const { return trailingLabel_ ? trailingLabel_->text() : QString(); }

void BrowserMenuRow::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the row runs nothing, so dragging off the row cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && content_.onTap) {
    // The action may close the menu and delete this row: it runs last.
    const auto tap = content_.onTap;
    // Called through the local copy, since the function held in content_ would be destroyed with
    // the row while it is still running.
    tap();
  }
}

void BrowserMenuRow::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      content_.onTap) {
    // Copied for the same reason as in the mouse handler, and the return keeps the handler from
    // touching the row after the call.
    const auto tap = content_.onTap;
    tap();
    return;
  }
  // Other keys go to the base class, so that the widgets around the row can still act on them.
  QWidget::keyPressEvent(event);
}

void BrowserMenuRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The layers are painted bottom up: the emphasis tint, the hover tint over it, and the focus
  // ring last.
  if (content_.emphasized) painter.fillRect(rect(), withAlpha(page_kit::primary(this), 0.10));
  if (underMouse() && isEnabled())
    painter.fillRect(rect(), withAlpha(palette().color(QPalette::WindowText), 0.05));
  // Tab reaches the rows: the one with the keys is ringed, as a button is.
  if (hasFocus()) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(page_kit::primary(this), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The inset keeps the whole stroke inside the widget: a 1.5 wide line centred 2 from the edge
    // reaches out to 1.25 from it.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 6, 6);
  }
}

MenuQuickAction::MenuQuickAction(IconPainter icon, QString label, std::function<void()> onPressed,
                                 bool selected, QWidget* parent)
    : QWidget(parent),
      icon_(std::move(icon)),
      label_(std::move(label)),
      onPressed_(std::move(onPressed)),
      selected_(selected) {
  setObjectName(QStringLiteral("browser-menu-quick-action"));
  setAccessibleName(label_);
  setToolTip(design::plainToolTip(label_));
  setEnabled(static_cast<bool>(onPressed_));
  setCursor(onPressed_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setMinimumSize(44, 44);
}

void MenuQuickAction::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPressed_) {
    // A local copy again, so the running function survives if the press deletes this button.
    const auto press = onPressed_;
    press();
  }
}

void MenuQuickAction::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor onSurface = palette().color(QPalette::WindowText);
  const double side = std::min(width(), height());
  // The largest circle that fits, centred: a 60 by 44 widget gives side 44 with its corner at (8,
  // 0).
  const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(onSurface, isEnabled() ? 0.055 : 0.035));
  painter.drawEllipse(circle);
  QColor glyph = selected_ ? page_kit::primary(this) : onSurface;
  // Disabled overrides selected, so a selected button without an action loses the accent colour.
  if (!isEnabled()) glyph = withAlpha(onSurface, 0.26);
  // The 24 by 24 glyph box is centred on the circle: with the centre at (30, 22) it starts at (18,
  // 10).
  if (icon_) icon_(painter, QRectF(circle.center() - QPointF(12, 12), QSizeF(24, 24)), glyph);
}

}  // namespace varnel::browser
