#include "varnel/pages/library_page_support.h"

#include "foundation/async/spawn.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_design/kit/page_stack.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace varnel::pages {

namespace {

QCoro::Task<void> reportFailure(QCoro::Task<void> change, QPointer<design::MessageBar> messages) {
  try {
    co_await std::move(change);
  } catch (const std::exception& error) {
    qWarning() << "A library change was not stored:" << error.what();
    if (messages) messages->queue().show(kChangeNotSaved, design::MessageQueue::kLong);
  }
}

}  // namespace

void closeLibraryPage(QWidget* page, std::optional<QString> result) {
  if (design::PageStack* stack = design::PageStack::of(page)) stack->close(page, std::move(result));
}

void saveOrTell(QCoro::Task<void> change, QPointer<design::MessageBar> messages, const QString& context) {
  foundation::spawn(reportFailure(std::move(change), std::move(messages)), context);
}

QScrollArea* scrollingColumn(QVBoxLayout*& column, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget(scroll);
  column = new QVBoxLayout(inner);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  scroll->setWidget(inner);
  return scroll;
}

}  // namespace varnel::pages
