/*
 * Lays a list page out as one column without margins: header, bars, a stack of alternative
 * contents, footers. The frame is no widget itself: it holds plain pointers to objects that belong
 * to the page, so it may be used only while that page lives. Content has to be added to the stack
 * before it can be shown.
 */
#include "varnel/browser/widgets/page_kit/list_page_frame.h"

#include "varnel/browser/widgets/page_kit/varnel_empty_state.h"
#include "varnel/browser/widgets/page_kit/varnel_page_header.h"
#include "varnel_design/kit/icon_button.h"
#include "varnel_design/kit/message_bar.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace varnel::browser {

ListPageFrame::ListPageFrame(QWidget* page, const QString& title, const Action& action)
    : page_(page), column_(new QVBoxLayout(page)), content_(new QStackedLayout) {
  page_->setAutoFillBackground(true);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  action_ = new design::IconButton(action.icon, action.tooltip, QSize(40, 40));
  action_->setObjectName(action.objectName);
  column_->addWidget(new VarnelPageHeader(title, {action_}, page_));
  // Index in the column where the next bar goes. It starts at 1, just behind the header; the first
  // addBar() inserts there and pushes the content to 2, so bars added late still land above it.
  barsEnd_ = column_->count();
  column_->addLayout(content_, 1);
  messages_ = new design::MessageBar(page_);
}

void ListPageFrame::addBar(QWidget* bar) { column_->insertWidget(barsEnd_++, bar); }

QWidget* ListPageFrame::addContent(QWidget* content) {
  content_->addWidget(content);
  return content;
}

QWidget* ListPageFrame::addEmptyState(IconPainter icon, const QString& title, const QString& message,
                                      const QString& objectName) {
  auto* state = new VarnelEmptyState(std::move(icon), title, message, page_);
  state->setObjectName(objectName);
  return addContent(state);
}

void ListPageFrame::showContent(QWidget* content) { content_->setCurrentWidget(content); }

QWidget* ListPageFrame::shownContent() const { return content_->currentWidget(); }

void ListPageFrame::addFooter(QWidget* footer) { column_->addWidget(footer); }

}  // namespace varnel::browser
