/*
 * Builds a page's title bar once and settles on each show whether the back button belongs in it.
 * The constructor makes the button hidden, and showEvent looks up the page stack around the header
 * to set its visibility. A click looks the stack up again, so the header holds no pointer to it.
 */
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"
#include "varnel_design/icons/browser_glyphs.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/page_stack.h"

#include <QHBoxLayout>
#include <QLabel>

namespace varnel::browser {

VarnelPageHeader::VarnelPageHeader(const QString& title, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("varnel-page-header"));
  setFixedHeight(56);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(18, 0, 12, 0);
  row_->setSpacing(4);
  auto* back = new design::IconButton(
      [](QPainter& painter, const QRectF& box, const QColor& color) {
        design::paintBrowserSymbol(painter, design::BrowserSymbol::back, box, color);
      },
      QStringLiteral("Back"), {40, 40}, this);
  back->setObjectName(QStringLiteral("varnel-page-header-back"));
  back->hide();
  connect(back, &QAbstractButton::clicked, this, [this] {
    if (design::PageStack* stack = design::PageStack::of(this)) stack->back();
  });
  back_ = back;
  row_->addWidget(back_);
  title_ = page_kit::plainLabel(title, 17, QFont::Bold, this);
  title_->setObjectName(QStringLiteral("varnel-page-header-title"));
  QFont font = title_->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
  title_->setFont(font);
  row_->addWidget(title_, 1);
  for (QWidget* action : actions) {
    // The header becomes the parent and so the owner of the actions, which keep the order of the
    // list. An entry must not be null.
    action->setParent(this);
    row_->addWidget(action);
  }
}

void VarnelPageHeader::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Only a page above the stack's root has somewhere to go back to.
  const design::PageStack* stack = design::PageStack::of(this);
  // No stack, no root yet, a header inside the root page or a depth of 0 each hide the button. The
  // null checks come first because the later terms use both pointers.
  back_->setVisible(stack && stack->root() && !stack->root()->isAncestorOf(this) && stack->depth() > 0);
}

void VarnelPageHeader::setTitleCentred(bool centred) {
  // setAlignment replaces both axes at once, so the vertical centring has to be given again each
  // time.
  title_->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

}  // namespace varnel::browser
