/*
 * Makes a whole settings row act as one button, and supplies the thin line that separates rows.
 * The link lays an ordinary SettingsRow over its full area and handles the mouse and keyboard
 * itself, running the stored callback on activation. Events it does not use go on to QWidget.
 */
#include "varnel/pages/settings/settings_link.h"

#include "varnel/browser/widgets/page_kit/browser_settings_card.h"
#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_glyphs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>

namespace varnel::pages {

SettingsLink::SettingsLink(browser::IconPainter icon, const QString& title, const QString& subtitle,
                           std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("settings-link"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(title);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* chevron = new browser::PaintedIcon(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintChromeGlyph(painter, design::ChromeGlyph::chevronRight, box, color);
      },
      18);
  auto* row =
      new browser::SettingsRow(new browser::PaintedIcon(std::move(icon), 22), title, subtitle, chevron, this);
  // The row covers the link completely, so it has to let mouse events through; otherwise they
  // would be delivered to the row or its children first.
  row->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(row);
}

void SettingsLink::mouseReleaseEvent(QMouseEvent* event) {
  // The position is tested on release, so a press that is dragged off the link before letting go
  // does not activate it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
    onTap_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void SettingsLink::keyPressEvent(QKeyEvent* event) {
  // Space activates the link as well as both Enter keys. With an empty callback the key is passed
  // on instead of being swallowed.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      onTap_) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

QWidget* settingsDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setObjectName(QStringLiteral("settings-divider"));
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  QPalette palette = line->palette();
  // A plain QFrame line is drawn in the WindowText colour, so that role is replaced. The colour is
  // taken once, when the line is made.
  palette.setColor(QPalette::WindowText, browser::page_kit::outline(line));
  line->setPalette(palette);
  return line;
}

}  // namespace varnel::pages
