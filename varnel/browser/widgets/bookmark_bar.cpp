/*
 * Fills a one-line bar with link buttons from a bookmark list and hands the url of a clicked one
 * to the callback given at construction. setBookmarks compares the list's url and title pairs with
 * shown_, and only on a difference empties the row and builds it again. The lookups keep no
 * pointers: they search the direct children by object name, so a replaced button must stop being a
 * child at once.
 */
#include "varnel/browser/widgets/bookmark_bar.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/kit/plain_text.h"
#include "varnel_design/kit/text_scale.h"
#include "varnel_design/kit/themed_menu.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace varnel::browser {

namespace {

// The bookmark outline symbol, 14 pixels.
QIcon bookmarkIcon(const QColor& color) {
  // 28 device pixels at a ratio of 2 give a drawing area of 14 by 14, the units of the path below.
  QPixmap pixmap(28, 28);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color, 1.3));
  QPainterPath path;
  path.moveTo(3.5, 1.5);
  path.lineTo(10.5, 1.5);
  path.lineTo(10.5, 12.5);
  path.lineTo(7, 9.5);
  path.lineTo(3.5, 12.5);
  path.closeSubpath();
  painter.drawPath(path);
  return QIcon(pixmap);
}

}  // namespace

BookmarkBar::BookmarkBar(std::function<void(const QString& url)> onOpenUrl, QWidget* parent)
    : QWidget(parent), onOpenUrl_(std::move(onOpenUrl)), row_(new QHBoxLayout(this)) {
  setObjectName(QStringLiteral("bookmark-bar"));
  setFixedHeight(32);
  // The bottom pixel is left free for the line that paintEvent draws.
  row_->setContentsMargins(8, 0, 8, 1);
  row_->setSpacing(2);
}

void BookmarkBar::setBookmarks(const QList<Bookmark>& bookmarks) {
  QList<QPair<QString, QString>> shown;
  for (const Bookmark& bookmark : bookmarks) shown.append({bookmark.url, bookmark.title});
  // Done before the early return: shown_ starts empty, so a first call without bookmarks matches
  // it and would otherwise leave the bar's visibility untouched.
  setVisible(!bookmarks.isEmpty());
  if (shown == shown_) return;
  shown_ = shown;
  // A button may be the one whose click led here: it goes once its signal has returned.
  while (QLayoutItem* item = row_->takeAt(0)) {
    // The stretch at the row's end is an item without a widget.
    if (QWidget* old = item->widget()) {
      old->hide();
      // Takes the button out of the direct children now, so buttons() and overflowButton() can't
      // find it while it waits for deletion.
      old->setParent(nullptr);
      old->deleteLater();
    }
    delete item;
  }
  const QIcon icon = bookmarkIcon(page_kit::muted(this));
  for (qsizetype i = 0; i < std::min<qsizetype>(bookmarks.size(), kShown); ++i) {
    const Bookmark& bookmark = bookmarks.at(i);
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("bookmark-bar-item"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setIconSize(QSize(14, 14));
    button->setMinimumHeight(24);
    button->setMaximumWidth(180);
    // The title is cut to 150 pixels in the button's own font, which leaves 30 of the 180 allowed
    // for icon and padding; the tool tip keeps it whole.
    const QFont font = design::TextScale::font(this, 12);
    button->setFont(font);
    button->setText(
        design::plainButtonText(QFontMetrics(font).elidedText(bookmark.title, Qt::ElideRight, 150)));
    button->setToolTip(design::plainToolTip(bookmark.title));
    // The url is copied, since the list is only borrowed for this call.
    connect(button, &QToolButton::clicked, this, [this, url = bookmark.url] { onOpenUrl_(url); });
    row_->addWidget(button);
  }
  // With 12 bookmarks the row holds indexes 0 to 9 and the menu 10 and 11.
  if (bookmarks.size() > kShown) {
    auto* more = new QToolButton(this);
    more->setObjectName(QStringLiteral("bookmark-bar-overflow"));
    more->setText(QStringLiteral("⋯"));
    more->setToolTip(QStringLiteral("Hidden bookmarks"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    // setMenu takes no ownership; as the button's child, the menu is deleted with it.
    auto* menu = new QMenu(more);
    design::applyMenuLook(menu, this);
    for (qsizetype i = kShown; i < bookmarks.size(); ++i) {
      QAction* entry = menu->addAction(design::plainButtonText(bookmarks.at(i).title));
      connect(entry, &QAction::triggered, this, [this, url = bookmarks.at(i).url] { onOpenUrl_(url); });
    }
    more->setMenu(menu);
    row_->addWidget(more);
  }
  row_->addStretch(1);
}

QList<QToolButton*> BookmarkBar::buttons() const {
  return findChildren<QToolButton*>(QStringLiteral("bookmark-bar-item"), Qt::FindDirectChildrenOnly);
}

QToolButton* BookmarkBar::overflowButton() const {
  return findChild<QToolButton*>(QStringLiteral("bookmark-bar-overflow"), Qt::FindDirectChildrenOnly);
}

void BookmarkBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QColor line = palette().color(QPalette::WindowText);
  line.setAlphaF(0.1);
  painter.fillRect(QRect(0, height() - 1, width(), 1), line);
}

}  // namespace varnel::browser
