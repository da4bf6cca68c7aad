/*
 * Builds a row from its content once and turns mouse and keyboard input into the content's
 * callbacks. A left press can start the long-press timer; either the timer fires and marks the
 * press as used, or the release stops it first and may count as a tap. The flags pressed_ and
 * longPressed_ carry that state from one handler to the next.
 */
#include "varnel/browser/widgets/page_kit/page_row.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel/browser/widgets/page_kit/page_kit_rules.h"
#include "varnel/browser/widgets/site_icon.h"
#include "varnel_design/kit/elided_label.h"
#include "varnel_design/kit/text_scale.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

namespace varnel::browser {

PageRow::PageRow(services::FaviconSource* icons, bool dark, Content content, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), longPress_(new QTimer(this)) {
  setObjectName(QStringLiteral("page-row"));
  // Without a tap handler the row takes no focus, as Return or Space would have nothing to run.
  setFocusPolicy(content_.onTap ? Qt::StrongFocus : Qt::NoFocus);
  if (content_.onTap) {
    setCursor(Qt::PointingHandCursor);
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 12, 8);
  row->setSpacing(14);
  row->addWidget(new SiteIcon(icons, content_.url, 26, dark, this), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new design::ElidedLabel(content_.title, 2, this);
  title_->setObjectName(QStringLiteral("page-row-title"));
  title_->setFont(design::TextScale::font(this, 14, QFont::Medium));
  texts->addWidget(title_);
  meta_ =
      new design::ElidedLabel(PageKitRules::pageRowMeta(content_.url, content_.note, content_.time), 1, this);
  meta_->setObjectName(QStringLiteral("page-row-meta"));
  meta_->setFont(design::TextScale::font(this, 12));
  page_kit::setMuted(meta_);
  texts->addWidget(meta_);
  row->addLayout(texts, 1);
  if (content_.trailing) {
    // The row becomes the parent and so the owner: the trailing widget is deleted with it.
    content_.trailing->setParent(this);
    row->addWidget(content_.trailing);
  }
  longPress_->setSingleShot(true);
  longPress_->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
  connect(longPress_, &QTimer::timeout, this, [this] {
    longPressed_ = true;
    if (content_.onLongPress) content_.onLongPress();
  });
}

QString PageRow::title() const { return title_->text(); }
QString PageRow::meta() const { return meta_->text(); }

void PageRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  longPressed_ = false;
  // Without a long-press handler the timer stays off, so a press held for long still ends as a
  // tap.
  if (content_.onLongPress) {
    longPress_->start();
  }
}

void PageRow::mouseReleaseEvent(QMouseEvent* event) {
  longPress_->stop();
  // A tap needs an earlier left press, no long press since, and a release inside the row, so
  // dragging off it cancels.
  const bool tap = pressed_ && !longPressed_ && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (tap && content_.onTap) {
    content_.onTap();
  }
}

void PageRow::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      content_.onTap) {
    content_.onTap();
    return;
  }
  // Other keys, and these too when there is no tap handler, go on to the base class.
  QWidget::keyPressEvent(event);
}

}  // namespace varnel::browser
