#include "varnel/browser/widgets/page_kit/varnel_page_header.h"

#include "varnel/browser/widgets/page_kit/page_kit_look.h"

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
  title_ = page_kit::plainLabel(title, 17, QFont::Bold, this);
  title_->setObjectName(QStringLiteral("varnel-page-header-title"));
  QFont font = title_->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
  title_->setFont(font);
  row_->addWidget(title_, 1);
  for (QWidget* action : actions) {
    action->setParent(this);
    row_->addWidget(action);
  }
}

void VarnelPageHeader::setTitleCentred(bool centred) {
  title_->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

}  // namespace varnel::browser
